// Door output: DoorPrint, DoorNewLine and DoorClearScreen.
//
// Every piece of text goes to the caller's line (unless the session is local)
// and is mirrored on the local console model in the same colours. The door
// keeps its own cursor bookkeeping (CursorRow, CursorCol) and positions ANSI
// callers absolutely before every piece, so both screens stay in step. Texts
// may carry one pair of highlight markers that colours the text between them.
#include "door/output.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

#include "door/error_report.h"
#include "door/events.h"
#include "door/state.h"
#include "door/status_line.h"
#include "platform/console.h"
#include "platform/serial.h"
#include "records/caller_info.h"
#include "records/conversions.h"
#include "records/positions.h"

namespace {

// Foreground n: the opening of the select-graphic-rendition sequence
// (intensity and colour), left open for the background.
constexpr const char* kForegroundSeq[16] = {
    "[0;30;", "[0;34;", "[0;32;", "[0;36;", "[0;31;", "[0;35;", "[0;33;", "[0;37;",
    "[1;30;", "[1;34;", "[1;32;", "[1;36;", "[1;31;", "[1;35;", "[1;33;", "[1;37;",
};
constexpr const char* kBackgroundSeq[8] = {"40m", "44m", "42m", "46m", "41m", "45m", "43m", "47m"};

struct HighlightMarker {
  char marker;
  int bright;
  int normal;  // with "*" in front of the opening marker
};
// In the order they are searched: the first marker with a pair wins.
constexpr HighlightMarker kMarkers[] = {
    {'@', 11, 3}, {'^', 12, 4}, {'|', 13, 5}, {'~', 9, 1}, {'`', 10, 2}, {'{', 14, 6}, {'}', 15, 7},
};

// A colour pair as the caller's sequence names it: the foreground's entry,
// whose intensity digit (its second character) becomes "5" to blink, and
// the background's.
struct Colours {
  int fg;
  int bg;
  bool blink = false;
};

// Out-of-range colours fall back to bright white on black; a caller without
// colour (and the sysop watching) sees bright white on black only.
Colours buildColours(int fg, int bg) {
  if (fg < 0 || fg > 15) fg = 15;
  if (bg < 0 || bg > 7) bg = 0;
  if (CallerInfo.ColourGraphics == 0) {
    fg = 15;
    bg = 0;
  }
  return {fg, bg};
}

void appendColours(std::string& out, const Colours& colours) {
  const std::string_view fg = kForegroundSeq[colours.fg];
  out += EscChar;
  out += fg[0];
  out += colours.blink ? '5' : fg[1];
  out += fg.substr(2);
  out += kBackgroundSeq[colours.bg];
}

void appendNumber(std::string& out, int value) {
  char digits[8];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

struct MarkerPair {
  bool found = false;
  size_t p1 = 0;
  size_t p2 = 0;
  const HighlightMarker* marker = nullptr;
};

MarkerPair findMarkerPair(std::string_view text) {
  MarkerPair pair;
  for (const HighlightMarker& m : kMarkers) {
    size_t p1 = text.find(m.marker);
    if (p1 == std::string_view::npos) continue;
    size_t p2 = text.find(m.marker, p1 + 1);
    if (p2 == std::string_view::npos) continue;
    pair.found = true;
    pair.p1 = p1;
    pair.p2 = p2;
    pair.marker = &m;
    return pair;
  }
  return pair;
}

bool remote() { return SessionMode.LocalMode == 0; }
bool localDisplay() { return CallerInfo.LocalDisplay != 0; }

// A text split by its highlight pair: the pieces the local screen prints in
// their colours and the caller receives with theirs (views of the text).
struct StyledText {
  bool paired = false;
  std::string_view prefix, middle, suffix;  // with a pair; the text alone is the prefix
  Colours base{15, 0};
  Colours highlight{15, 0};
  // The local colours (+16 blinking).
  int fg() const { return base.fg + (base.blink ? 16 : 0); }
  int highlightFg() const { return highlight.fg + (highlight.blink ? 16 : 0); }
};

StyledText styled(std::string_view text, const PrintOptions& options) {
  StyledText out;
  out.base = buildColours(options.fg, options.bg);
  const MarkerPair pair = options.markers ? findMarkerPair(text) : MarkerPair{};
  if (!pair.found) {
    out.prefix = text;
    out.base.blink = options.blink;
    return out;
  }
  out.paired = true;
  const bool dimmed = pair.p1 > 0 && text[pair.p1 - 1] == '*';
  out.prefix = text.substr(0, dimmed ? pair.p1 - 1 : pair.p1);
  out.middle = text.substr(pair.p1 + 1, pair.p2 - pair.p1 - 1);
  out.suffix = text.substr(pair.p2 + 1);
  // Only the middle blinks; on the caller's side it loses its bright
  // intensity to the blink.
  out.highlight = buildColours(dimmed ? pair.marker->normal : pair.marker->bright, options.bg);
  out.highlight.blink = options.blink;
  return out;
}

// The caller's colour sequences and text.
void appendColoured(std::string& bytes, const StyledText& text) {
  if (!text.paired) {
    appendColours(bytes, text.base);
    bytes += text.prefix;
    return;
  }
  if (!text.prefix.empty()) {
    appendColours(bytes, text.base);
    bytes += text.prefix;
  }
  appendColours(bytes, text.highlight);
  bytes += text.middle;
  bytes += EscChar;
  bytes += "[0m";
  appendColours(bytes, text.base);
  bytes += text.suffix;
}

// What the caller receives for the text at the door's cursor: ANSI callers
// are positioned first, and get colours when they have them. The bytes are
// built in one buffer that keeps its storage from piece to piece (an echo
// costs no allocation); it is filled and sent before anything else can run.
std::string_view callerBytes(const StyledText& text, bool beep) {
  static std::string bytes;
  bytes.clear();
  if (CallerInfo.AnsiTerminal != 0) {
    bytes += EscChar;
    bytes += '[';
    appendNumber(bytes, CursorRow);
    bytes += ';';
    appendNumber(bytes, CursorCol);
    bytes += 'f';
  }
  if (CallerInfo.AnsiTerminal != 0 && CallerInfo.ColourGraphics != 0) {
    appendColoured(bytes, text);
  } else {
    bytes += text.prefix;
    bytes += text.middle;
    bytes += text.suffix;
  }
  if (beep) bytes += '\x07';
  return bytes;
}

void mirror(const StyledText& text) {
  ConsoleColor(text.fg(), text.base.bg);
  ConsoleLocate(CursorRow, CursorCol);
  ConsolePrint(text.prefix);
  if (!text.paired) return;
  ConsoleColor(text.highlightFg(), text.base.bg);
  ConsolePrint(text.middle);
  ConsoleColor(text.fg(), text.base.bg);
  ConsolePrint(text.suffix);
}

}  // namespace

void DoorPrint(std::string_view text, int fg, int bg, int blink, int beep, int row, int col,
               int newline, int centre, int textCase) {
  DoorPrint(text, {.fg = fg,
                   .bg = bg,
                   .blink = blink != 0,
                   .beep = beep != 0,
                   .row = row,
                   .col = col,
                   .newline = newline != 0,
                   .centre = centre == 1,
                   .textCase = textCase});
}

void DoorPrint(std::string_view textIn, const PrintOptions& options) {
  // A handler run here may print too, with options of its own.
  PollEvents();
  TrapScope trap(Module::Display, positions::kPrint);
  if (options.row != 0) CursorRow = static_cast<int16_t>(std::clamp(options.row, -32768, 32767));
  if (options.col != 0) CursorCol = static_cast<int16_t>(std::clamp(options.col, -32768, 32767));

  PlacePosition(Module::Display, positions::kPrintCase);
  std::string converted;
  std::string_view text = textIn;
  if (options.textCase == 1 || options.textCase == -1) {
    converted = options.textCase == 1 ? UpperCase(textIn) : LowerCase(textIn);
    text = converted;
  }
  const int length = static_cast<int>(std::min<size_t>(text.size(), 32767));
  if (options.centre) CursorCol = static_cast<int16_t>((80 - length) / 2);

  PlacePosition(Module::Display, positions::kPrintStyle);
  const StyledText pieces = styled(text, options);

  PlacePosition(Module::Display, positions::kPrintCursor);
  CursorRow = std::clamp<int16_t>(CursorRow, 1, 23);
  CursorCol = std::clamp<int16_t>(CursorCol, 1, 80);

  PlacePosition(Module::Display, positions::kPrintSend);
  if (remote()) SerialSendString(callerBytes(pieces, options.beep));
  if (localDisplay()) mirror(pieces);

  PlacePosition(Module::Display, positions::kPrintLineEnd);
  if (options.newline)
    DoorNewLine(1);
  else
    CursorCol = static_cast<int16_t>(std::min(CursorCol + length, 80));

  if (options.blink && remote()) SerialSendString(EscChar + "[0m");

  PlacePosition(Module::Display, positions::kPrintDone);
  ConsoleColor(15, 0);
}

void DoorNewLine(int count) {
  PollEvents();
  TrapScope trap(Module::Display, positions::kNewLine);
  for (int i = 0; i < count; ++i) {
    if (remote()) SerialSendString(CrLf);
    if (localDisplay()) ConsoleNewLine();
    CursorRow = static_cast<int16_t>(CursorRow + 1);
    if (CursorRow > 23) {
      // The extra line end scrolls a 24-line terminal with the local text area.
      if (remote()) SerialSendString(CrLf);
      CursorRow = 23;
    }
    CursorCol = 1;
  }
}

void DoorClearScreen() {
  PollEvents();
  TrapScope trap(Module::Display, positions::kClearScreen);
  CursorRow = 1;
  CursorCol = 1;
  if (remote()) {
    if (CallerInfo.AnsiTerminal == 0) {
      SerialSendString("\x0c");
    } else {
      SerialSendString(CallerClearScreenSeq);
    }
  }
  if (localDisplay()) {
    ConsoleViewPrint(1, 25);
    ConsoleColor(7, 0);
    ConsoleCls();
    // The status rows are painted cell by cell: printing a full row on the
    // last screen row would scroll it.
    const unsigned char statusAttr = ConsoleMakeAttribute(0, 7);
    for (int r = 24; r <= 25; ++r)
      for (int c = 1; c <= kConsoleCols; ++c) ConsoleWriteCell(r, c, ' ', statusAttr);
    ConsoleColor(7, 0);
    ConsoleViewPrint(1, 23);
    ConsoleLocate(1, 1);
    ConsoleShowCursor(true);
    RefreshStatusLine();
  }
}
