// The view: the console model drawn with ncursesw on the door's own terminal.
//
// Code page 437 bytes become the matching Unicode glyphs, the PC's colours
// become curses colour pairs (bright foregrounds as bold, the blink bit as
// blink), and the terminal cursor follows the model's cursor. Drawing happens
// only when the model changed, and then only the cells that differ from what
// was drawn last are handed to curses: an echoed key costs one cell, not the
// whole screen. The terminal may have any size (ViewLayoutFor): the console
// is drawn at its top left, on 24 rows without its top row, and a terminal
// too small says so instead. At the program's end the console's text is
// left on the terminal. Without a terminal the console is headless and
// nothing here does anything.
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif

#include "platform/view.h"

#include <curses.h>
#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/descriptors.h"
#include "platform/keyboard.h"
#include "platform/system_calls.h"
#include "platform/utf8.h"

namespace {

struct ViewState {
  SCREEN* screen = nullptr;
  bool colour = false;
  int pairs = 0;
  uint64_t drawnGeneration = 0;
  bool repaint = true;
  int beepsShown = 0;
  int cursorShown = -1;  // curs_set state last set, -1 unknown
  int lines = 0;
  int cols = 0;
  // The cells as last handed to curses; a repaint draws every cell anew.
  ConsoleCell shown[kConsoleRows][kConsoleCols];
};

ViewState view;

// Rows are compared whole with memcmp, so a cell must have no padding.
static_assert(sizeof(ConsoleCell) == 2);

// PC colour number (0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta,
// 6 brown, 7 white) to the curses colour.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Pair 0 is the terminal's fixed pair, white on black; numbering the pairs
// so that white on black lands on 0 lets 64 pairs cover all combinations.
short pairFor(int fg, int bg) { return static_cast<short>(bg * 8 + (7 - fg)); }

void setUpColours() {
  view.colour = has_colors() && start_color() != ERR;
  if (!view.colour) return;
  view.pairs = COLOR_PAIRS;
  for (int bg = 0; bg < 8; ++bg) {
    for (int fg = 0; fg < 8; ++fg) {
      short pair = pairFor(fg, bg);
      if (pair == 0 || pair >= view.pairs) continue;
      init_pair(pair, kCursesColour[fg], kCursesColour[bg]);
    }
  }
}

void chooseUtf8Locale() {
  setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  if (codeset == nullptr ||
      (std::strcmp(codeset, "UTF-8") != 0 && std::strcmp(codeset, "utf8") != 0)) {
    setlocale(LC_CTYPE, "C.UTF-8");
  }
}

void drawCell(int row, int col, ConsoleCell cell) {
  char32_t glyph = Cp437ToUnicode(cell.ch);
  wchar_t text[2] = {glyph == 0 ? L' ' : static_cast<wchar_t>(glyph), L'\0'};
  int fg = cell.attr & 7;
  int bg = (cell.attr >> 4) & 7;
  attr_t attrs = A_NORMAL;
  if (cell.attr & 8) attrs |= A_BOLD;
  if (cell.attr & 128) attrs |= A_BLINK;
  short pair = 0;
  if (view.colour) {
    pair = pairFor(fg, bg);
    if (pair >= view.pairs) pair = 0;
  } else if (bg != 0) {
    attrs |= A_REVERSE;
  }
  cchar_t cc;
  setcchar(&cc, text, attrs, pair, nullptr);
  // The bottom-right cell reports an error (the terminal would scroll) but is
  // drawn all the same.
  mvadd_wch(row - 1, col - 1, &cc);
}

void showCursor(bool visible) {
  const int want = visible ? 1 : 0;
  if (want != view.cursorShown) {
    curs_set(want);
    view.cursorShown = want;
  }
}

// A terminal too small for the console: the message alone, from the top.
void drawSizeMessage() {
  const std::vector<std::string> lines = ViewSizeMessage(LINES, COLS);
  for (size_t i = 0; i < lines.size() && static_cast<int>(i) < LINES; ++i) {
    mvaddnstr(static_cast<int>(i), 0, lines[i].c_str(), COLS);
  }
  showCursor(false);
}

void drawConsole(const ViewLayout& layout) {
  for (int r = layout.firstRow; r <= kConsoleRows; ++r) {
    const ConsoleCell* cells = ConsoleRowCells(r);
    ConsoleCell* shown = view.shown[r - 1];
    const size_t rowBytes = static_cast<size_t>(kConsoleCols) * sizeof(ConsoleCell);
    if (!view.repaint && std::memcmp(cells, shown, rowBytes) == 0) continue;
    const int line = r - layout.firstRow + 1;
    for (int c = 1; c <= kConsoleCols; ++c) {
      const ConsoleCell cell = cells[c - 1];
      if (!view.repaint && cell.ch == shown[c - 1].ch && cell.attr == shown[c - 1].attr) continue;
      drawCell(line, c, cell);
      shown[c - 1] = cell;
    }
  }
  // A cursor on the row that is not shown has no place to be shown.
  const int row = ConsoleCursorRow();
  const bool onView = row >= layout.firstRow;
  showCursor(ConsoleCursorVisible() && onView);
  if (onView) move(row - layout.firstRow, ConsoleCursorCol() - 1);
}

void draw() {
  if (LINES != view.lines || COLS != view.cols) {
    view.lines = LINES;
    view.cols = COLS;
    view.repaint = true;
  }
  if (view.repaint) {
    // A new size may leave old text (or the size message) beside the
    // console: everything is drawn afresh on a blank window.
    erase();
    clearok(curscr, TRUE);
  }
  const ViewLayout layout = ViewLayoutFor(LINES, COLS);
  if (layout.fits) {
    drawConsole(layout);
  } else {
    drawSizeMessage();
  }
  refresh();
  view.repaint = false;
  view.drawnGeneration = ConsoleGeneration();
}

// A terminfo string of the view's terminal, "" when it has none; with one
// parameter when asked.
std::string capability(const char* name) {
  const char* text = tigetstr(name);
  return text == nullptr || text == reinterpret_cast<const char*>(-1) ? std::string()
                                                                      : std::string(text);
}

std::string capability(const char* name, int parameter) {
  const std::string format = capability(name);
  if (format.empty()) return {};
  const char* text = tiparm(format.c_str(), parameter);
  return text == nullptr ? std::string() : std::string(text);
}

bool blankCell(ConsoleCell cell) {
  return (cell.ch == ' ' || cell.ch == 0) && ((cell.attr >> 4) & 7) == 0;
}

// The text area (rows 1 to 23) down to its last row that is not blank, as
// the view shows it: the glyphs in their colours (bright as bold, in the
// terminal's own terms, while curses still holds it), without the blank
// black cells at the end of a row. Blinking is left out: the copy stays on
// the terminal for good. The status rows are the door's, not part of what
// it leaves behind.
std::string textAreaCopy() {
  const bool colour = view.colour && !capability("setaf").empty() && !capability("setab").empty();
  const std::string reset = colour ? capability("sgr0") : std::string();
  const std::string bold = colour ? capability("bold") : std::string();
  const ConsoleCell* rows[kConsoleRows - 2];
  int last = 0;
  for (int r = 1; r <= kConsoleRows - 2; ++r) {
    rows[r - 1] = ConsoleRowCells(r);
    for (int c = 0; c < kConsoleCols; ++c) {
      if (!blankCell(rows[r - 1][c])) last = r;
    }
  }
  std::string out;
  for (int r = 1; r <= last; ++r) {
    const ConsoleCell* cells = rows[r - 1];
    int end = kConsoleCols;
    while (end > 0 && blankCell(cells[end - 1])) --end;
    int attr = -1;  // the colours in force on this row
    for (int c = 0; c < end; ++c) {
      const int cellAttr = cells[c].attr & 0x7F;
      if (colour && cellAttr != attr) {
        attr = cellAttr;
        out += reset;
        if (attr & 8) out += bold;
        out += capability("setaf", kCursesColour[attr & 7]) +
               capability("setab", kCursesColour[(attr >> 4) & 7]);
      }
      const char32_t glyph = Cp437ToUnicode(cells[c].ch);
      AppendUtf8(glyph == 0 ? U' ' : glyph, out);
    }
    if (attr >= 0) out += reset;
    out += "\r\n";
  }
  return out;
}

}  // namespace

bool ViewOpen() {
  if (view.screen != nullptr) return true;
  if (!Sys().isatty(0) || !Sys().isatty(1)) return false;
  chooseUtf8Locale();
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) return false;
  view = ViewState{};
  view.screen = screen;
  set_term(screen);
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  set_escdelay(25);
  // The door reads its keys itself at every poll point, so curses need not
  // look for typed-ahead keys during an update (two polls of the terminal
  // per refresh) nor cut an update short because of one.
  typeahead(-1);
  setUpColours();
  view.beepsShown = ConsoleBeepCount();
  // The first drawing is left to the first refresh (the door refreshes
  // before it ever waits): a start-up then reaches the caller's line sooner.
  return true;
}

void ViewClose() {
  if (view.screen == nullptr) return;
  curs_set(1);
  endwin();
  delscreen(view.screen);
  view = ViewState{};
}

void ViewEnd() {
  if (view.screen == nullptr) return;
  // A terminal without an alternate screen would keep the drawing, status
  // rows and all, and the copy below would scroll it: it is wiped first (on
  // one with an alternate screen the wipe is never seen). endwin leaves the
  // cursor where the text is to go.
  const std::string copy = textAreaCopy();
  erase();
  refresh();
  ViewClose();
  std::fflush(stdout);
  WriteAll(STDOUT_FILENO, copy);
}

void ViewAvoidDevice(int fd) {
  if (view.screen == nullptr) return;
  if (SameFile(0, fd) || SameFile(1, fd)) ViewClose();
}

bool ViewIsOpen() { return view.screen != nullptr; }

void ViewRefresh() {
  if (view.screen == nullptr) return;
  if (ConsoleBeepCount() != view.beepsShown) {
    view.beepsShown = ConsoleBeepCount();
    beep();
  }
  // Curses takes in a window resize at the start of every update (the door
  // asks it for keys only when the terminal has some, so this is where a
  // resize is noticed): with nothing to draw, an empty update still looks,
  // and a new size is drawn at once, before the door waits.
  if (!view.repaint && view.drawnGeneration == ConsoleGeneration() && LINES == view.lines &&
      COLS == view.cols) {
    doupdate();
    if (LINES == view.lines && COLS == view.cols) return;
  }
  draw();
  if (LINES != view.lines || COLS != view.cols) draw();
}

void ViewSuspend() {
  if (view.screen == nullptr) return;
  endwin();
  std::fflush(stdout);
}

void ViewResume() {
  if (view.screen == nullptr) return;
  reset_prog_mode();
  view.repaint = true;
  view.cursorShown = -1;
  draw();
}

int ViewKeyboardFd() { return view.screen != nullptr ? 0 : -1; }

ViewLayout ViewLayoutFor(int lines, int cols) {
  if (cols < kViewMinCols || lines < kViewMinRows) return ViewLayout{false, 1};
  return ViewLayout{true, lines >= kConsoleRows ? 1 : kConsoleRows - lines + 1};
}

std::vector<std::string> ViewSizeMessage(int lines, int cols) {
  const std::string text = "The sysop's console needs a terminal of at least " +
                           std::to_string(kViewMinCols) + " columns and " +
                           std::to_string(kViewMinRows) + " rows; this one has " +
                           std::to_string(cols) + " columns and " + std::to_string(lines) +
                           " rows. The door goes on: a larger window shows it again.";
  const size_t width = cols > 0 ? static_cast<size_t>(cols) : 1;
  std::vector<std::string> out;
  std::string line;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(at, end - at);
    at = end + 1;
    while (word.size() > width) {
      if (!line.empty()) out.push_back(std::move(line));
      line.clear();
      out.push_back(word.substr(0, width));
      word.erase(0, width);
    }
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      out.push_back(std::move(line));
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  if (!line.empty()) out.push_back(std::move(line));
  return out;
}
