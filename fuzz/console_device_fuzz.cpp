// The console device "CONS:" fed the input whole, and fed it again in the
// pieces its first bytes choose.
//
// What must hold: no input takes the cursor off the screen, and the parser
// keeps its state between writes, so the pieces leave the very screen,
// cursor and colour the whole write left.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/console.h"

namespace {

struct Screen {
  std::vector<unsigned char> cells;
  int row = 0, col = 0;
  unsigned char attr = 0;
  bool operator==(const Screen&) const = default;
};

Screen take() {
  Screen s;
  for (int row = 1; row <= kConsoleRows; ++row) {
    for (int col = 1; col <= kConsoleCols; ++col) {
      const ConsoleCell cell = ConsoleReadCell(row, col);
      s.cells.push_back(cell.ch);
      s.cells.push_back(cell.attr);
    }
  }
  s.row = ConsoleCursorRow();
  s.col = ConsoleCursorCol();
  s.attr = ConsoleAttribute();
  return s;
}

void start() {
  ConsoleReset();
  ConsoleDeviceReset();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte: how many of the following bytes give the pieces' sizes.
  const size_t sizes = std::min<size_t>(data[0] % 16, size - 1);
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1 + sizes, size - 1 - sizes);

  start();
  ConsoleDeviceWrite(bytes);
  const Screen whole = take();
  fuzz::Check(
      whole.row >= 1 && whole.row <= kConsoleRows && whole.col >= 1 && whole.col <= kConsoleCols,
      "the cursor stays on the screen");

  start();
  size_t at = 0;
  for (size_t i = 0; at < bytes.size(); ++i) {
    const size_t piece =
        i < sizes ? std::min<size_t>(data[1 + i], bytes.size() - at) : bytes.size() - at;
    ConsoleDeviceWrite(bytes.substr(at, piece));
    at += piece;
    fuzz::Check(ConsoleCursorRow() >= 1 && ConsoleCursorRow() <= kConsoleRows &&
                    ConsoleCursorCol() >= 1 && ConsoleCursorCol() <= kConsoleCols,
                "the cursor stays on the screen");
  }
  fuzz::Check(take() == whole, "a write in pieces leaves what the whole write leaves");
  return 0;
}
