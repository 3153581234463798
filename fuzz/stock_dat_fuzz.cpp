// stock.dat: the text ParseMarketInto reads, and the text the save writes.
//
// What must hold: any input parses or returns an error number of the
// reader's (5, 6, 13 or 62). A market that parsed has shares issued in every
// stock and no more available than issued, and is written as text that
// parses again, and writing that gives the same text (the saved form is a
// fixed point: names with line ends, Ctrl-Z, commas or leading blanks and
// quotes are normalised once, and stay so).
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "game/market.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  MarketHeaderRecord header;
  StockTableRecord table;
  const int err = ParseMarketInto(bytes, header, table);
  if (err != 0) {
    fuzz::Check(err == 5 || err == 6 || err == 13 || err == 62, "the reader's error numbers");
    return 0;
  }
  for (int k = 1; k <= kStockCount; ++k) {
    fuzz::Check(table[k].issued > 0 && table[k].available <= table[k].issued,
                "every stock's shares are sound");
  }
  const std::string text = MarketFileTextOf(header, table);
  MarketHeaderRecord header2;
  StockTableRecord table2;
  fuzz::Check(ParseMarketInto(text, header2, table2) == 0, "the saved text parses");
  fuzz::Check(MarketFileTextOf(header2, table2) == text, "the saved text is a fixed point");
  return 0;
}
