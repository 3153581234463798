// The market file: seeds, saved markets read back byte for byte, the field
// rules of the reader, quoting of names, damaged files, and the figures of
// the statistics screen.
#include "game/market.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "caller_line.h"
#include "door/error_report.h"
#include "game/goal.h"
#include "game/session.h"
#include "game/trading.h"
#include "game_fixture.h"
#include "platform/keyboard.h"
#include "records/caller_info.h"

namespace {

// A seed: first value 0, then the header values of the file, then stock k
// named N<k> at quote k + 10, high quote + 1, low quote - 1, 100 * k shares.
std::vector<std::string> SeedLines(int activity = 3, int news = 2) {
  // Six header values and eight values per stock make 198 lines. Field f of stock k, both counts
  // as in the code below (k from 1, f from 0), is at index 6 + 8 * (k - 1) + f. The tests that
  // overwrite single lines rely on this layout.
  std::vector<std::string> lines = {
      "0", "777", "9", "Old Player", std::to_string(activity), std::to_string(news)};
  for (int k = 1; k <= 24; ++k) {
    int quote = k + 10;
    // The order is name, high, low, quote, two zero counters, shares issued, shares available.
    // Issued and available start equal, so no share of a seed is sold yet.
    lines.insert(lines.end(), {"N" + std::to_string(k), std::to_string(quote + 1),
                               std::to_string(quote - 1), std::to_string(quote), "0", "0",
                               std::to_string(100 * k), std::to_string(100 * k)});
  }
  return lines;
}

// Every line gets its CR LF, the last one too, and an empty list gives an empty text, which the
// damaged-file test uses as its empty file.
std::string Dos(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

TEST(StockFile, SeedBuildsANewMarket) {
  ASSERT_EQ(ParseMarketText(Dos(SeedLines(3, 2))), 0);
  long long base = 0;
  // The base value is the sum of quote times issued shares: stock 1 adds 11 * 100 = 1100, stock 2
  // adds 12 * 200 = 2400, and all 24 come to 790000.
  for (int k = 1; k <= 24; ++k) base += (k + 10) * 100LL * k;
  EXPECT_EQ(MarketHeader.baseValue, base);
  EXPECT_EQ(MarketHeader.totalShares, 100 * (24 * 25 / 2));
  // The seed's header holds 9, "Old Player", 3 and 2, yet the new market starts at session 0, with
  // player X and both strengths at 1: a seed's header values are not carried over.
  EXPECT_EQ(MarketHeader.sessionNumber, 0);
  EXPECT_EQ(MarketHeader.lastPlayer, "X");
  EXPECT_EQ(MarketHeader.activity, 1);
  EXPECT_EQ(MarketHeader.newsStrength, 1);
  // The volatility comes from the file's own values, before they are reset.
  EXPECT_EQ(MarketHeader.volatility, 8);
  EXPECT_EQ(MarketHeader.volatilityText, " 8");
  EXPECT_EQ(MarketHeader.averageOwners, 0.0f);
  EXPECT_EQ(MarketHeader.averageTrades, 0.0f);
  EXPECT_EQ(StockTable[24].name, "N24");
  EXPECT_EQ(StockTable[24].high, 35);
  EXPECT_EQ(StockTable[24].low, 33);
  EXPECT_EQ(StockTable[24].available, 2400);
  for (int k = 1; k <= 24; ++k) EXPECT_EQ(StockTable[k].openingQuote, StockTable[k].quote);
}

// Writing, reading and writing again must give the same bytes. The averages and opening quotes are
// checked apart, since they are worked out on loading.
TEST(StockFile, SavedMarketReadsBackByteForByte) {
  MakeMarket();
  StockTable[1].owners = 5;
  StockTable[2].trades = 7;
  StockTable[3].quote = 150;
  StockTable[4].available = 0;
  MarketHeader.activity = 3;
  MarketHeader.newsStrength = 2;
  std::string text = MarketFileText();
  std::vector<std::string> lines = Lines(text);
  ASSERT_EQ(lines.size(), 198u);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  // Numbers are written with a blank on each side, names without.
  EXPECT_EQ(lines[0], " " + std::to_string(MarketHeader.baseValue) + " ");
  EXPECT_EQ(lines[2], " 3 ");
  EXPECT_EQ(lines[3], "Somebody Else");
  EXPECT_EQ(lines[6], "S1");
  EXPECT_EQ(lines[6 + 16 + 3], " 150 ");  // quote of stock 3
  EXPECT_EQ(lines[6 + 24 + 7], " 0 ");    // available of stock 4

  ASSERT_EQ(ParseMarketText(text), 0);
  EXPECT_EQ(MarketFileText(), text);
  EXPECT_EQ(MarketHeader.volatility, 8);
  EXPECT_FLOAT_EQ(MarketHeader.averageOwners, 5.0f / 24);
  EXPECT_FLOAT_EQ(MarketHeader.averageTrades, 7.0f / 24);
  // Loading sets the opening quote from the saved quote, so the 150 given to stock 3 above becomes
  // its new starting point.
  EXPECT_EQ(StockTable[3].openingQuote, 150);
}

TEST(StockFile, SavedFileWithFirstValueZeroIsASeedAgain) {
  MakeMarket();
  StockTable[5].quote = 99;
  std::vector<std::string> lines = Lines(MarketFileText());
  // The first value alone decides: 0 makes the reader treat a full saved market as a seed, so the
  // base value is worked out anew and session and player are reset.
  lines[0] = " 0 ";
  ASSERT_EQ(ParseMarketText(Dos(lines)), 0);
  long long base = 0;
  // Stock 5 counts with its changed quote, 99 * 1000 instead of 50 * 1000, which makes the base
  // 3049000.
  for (int k = 1; k <= 24; ++k) base += (k == 5 ? 99 : 10 * k) * 1000LL;
  EXPECT_EQ(MarketHeader.baseValue, base);
  EXPECT_EQ(MarketHeader.sessionNumber, 0);
  EXPECT_EQ(MarketHeader.lastPlayer, "X");
  EXPECT_EQ(MarketHeader.totalShares, 24000);
}

TEST(StockFile, FieldsMayShareLinesAndBeQuoted) {
  // Header on two lines, then a hand-made layout with commas, quotes and
  // leading blanks.
  std::string text = "0, 0, 0\r\n\"X\", 1,1\r\n";
  for (int k = 1; k <= 24; ++k) {
    if (k == 1) {
      // The comma inside the quotes belongs to the name, and the blanks around the quoted field
      // are dropped.
      text += "  \"Big, Co\" , 20, 10, 15, 0, 0, 100, 100\r\n";
    } else if (k == 2) {
      // The comma after the last 200 ends that value and adds no empty one before the line end;
      // otherwise the name of stock 3 would be read as empty and all later fields would shift.
      text += "Plain\r\n 30 \r\n20,25\r\n0,0\r\n200\r\n200,\r\n";
    } else {
      text += "K" + std::to_string(k) + ",11,9,10,0,0,50,50\r\n";
    }
  }
  ASSERT_EQ(ParseMarketText(text), 0);
  EXPECT_EQ(StockTable[1].name, "Big, Co");
  EXPECT_EQ(StockTable[1].quote, 15);
  EXPECT_EQ(StockTable[1].issued, 100);
  EXPECT_EQ(StockTable[2].name, "Plain");
  EXPECT_EQ(StockTable[2].high, 30);
  EXPECT_EQ(StockTable[2].low, 20);
  EXPECT_EQ(StockTable[2].quote, 25);
  EXPECT_EQ(StockTable[2].available, 200);
  EXPECT_EQ(StockTable[3].name, "K3");
  EXPECT_EQ(StockTable[24].available, 50);
  EXPECT_EQ(MarketHeader.baseValue, 15 * 100 + 25 * 200 + 22 * 10 * 50);
}

// A comma, a quote mark in first place or a leading blank makes the writer quote a name, and quote
// marks inside then become apostrophes, as they would end the field early. Quote marks further in
// do no harm in an unquoted name and stay. CR, LF and 0x1A each become a blank, so a name cannot
// break its line.
TEST(StockFile, NamesThatWouldSplitAreWrittenQuoted) {
  struct Case {
    const char* name;
    const char* written;
    const char* readBack;
  } cases[] = {
      {"Smith, John", "\"Smith, John\"", "Smith, John"},
      {"\"Quoted\" Co", "\"'Quoted' Co\"", "'Quoted' Co"},
      {"O'Brien Smith-Jones", "O'Brien Smith-Jones", "O'Brien Smith-Jones"},
      {"Say \"hi\"", "Say \"hi\"", "Say \"hi\""},
      {" Leading Blank", "\" Leading Blank\"", " Leading Blank"},
      {"Line\r\nEnd\x1A", "Line  End ", "Line  End "},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeMarket();
    MarketHeader.lastPlayer = c.name;
    StockTable[7].name = c.name;
    std::vector<std::string> lines = Lines(MarketFileText());
    EXPECT_EQ(lines[3], c.written);
    // Index 54 is the name of stock 7, after the header and six stocks of eight lines.
    EXPECT_EQ(lines[6 + 6 * 8], c.written);
    ASSERT_EQ(ParseMarketText(MarketFileText()), 0);
    EXPECT_EQ(MarketHeader.lastPlayer, c.readBack);
    EXPECT_EQ(StockTable[7].name, c.readBack);
    // The next stock's name shows that the odd name took up exactly one field.
    EXPECT_EQ(StockTable[8].name, "S8");
  }
}

TEST(StockFile, DamagedFilesAreRefusedWithTheirErrorNumber) {
  struct Case {
    const char* what;
    int line;  // 1-based line to replace; 0 = drop the last line; -1 = empty file
    const char* text;
    int error;
  } cases[] = {
      {"one value short", 0, "", 62},
      {"empty file", -1, "", 62},
      {"letters in a quote", 10, "abc", 13},
      {"digits then letters", 10, "12x", 13},
      {"empty number line", 10, "", 13},
      {"16-bit field too big", 10, "40000", 6},
      {"16-bit field too small", 3, "-32769", 6},
      {"32-bit field too big", 13, "3000000000", 6},
      {"beyond any number", 10, "1E400", 6},
      {"beyond any negative number", 13, "-1D999", 6},
      {"seed value beyond 32 bits", 13, "300000000", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> lines = SeedLines();
    if (c.line == 0) lines.pop_back();
    if (c.line == -1) lines.clear();
    if (c.line > 0) lines[static_cast<size_t>(c.line - 1)] = c.text;
    EXPECT_EQ(ParseMarketText(Dos(lines)), c.error);
  }
}

// Halves round to the even neighbour, so 2.5 gives 2 and 3.5 gives 4; rounding halves up would
// give 3 for the first.
TEST(StockFile, NumbersInRangeAreRoundedAndMayUseAnExponent) {
  std::vector<std::string> lines = SeedLines();
  lines[9] = " 2.5 ";    // quote of stock 1: a half goes to the even neighbour
  lines[17] = "3.5";     // quote of stock 2
  lines[12] = "1E3";     // issued of stock 1
  lines[13] = "-32768";  // available of stock 1 (32-bit: fine)
  lines[7] = "32767";    // high of stock 1
  ASSERT_EQ(ParseMarketText(Dos(lines)), 0);
  EXPECT_EQ(StockTable[1].quote, 2);
  EXPECT_EQ(StockTable[2].quote, 4);
  EXPECT_EQ(StockTable[1].issued, 1000);
  EXPECT_EQ(StockTable[1].available, -32768);
  EXPECT_EQ(StockTable[1].high, 32767);
}

TEST(MarketFigures, StatisticsOfTheMarket) {
  MakeMarket();
  long long base = MarketHeader.baseValue;
  EXPECT_EQ(MarketValue(), base);
  EXPECT_EQ(TotalIssued(), 24000);
  EXPECT_DOUBLE_EQ(AverageSharePrice(), static_cast<double>(base) / 24000.0);
  EXPECT_EQ(MarketDirectionText(), "Up $");
  // An unchanged market counts as up, with a difference of 0.
  EXPECT_EQ(MarketDifference(), 0);

  StockTable[1].quote = 7;  // 3 dollars down on 1000 shares
  StockTable[2].trades = 4;
  StockTable[9].trades = 5;
  EXPECT_EQ(MarketDirectionText(), "Down $");
  // The difference carries no sign; only the direction text tells a loss from a gain.
  EXPECT_EQ(MarketDifference(), 3000);
  EXPECT_EQ(TotalTrades(), 9);

  StockTable[1].quote = 20;
  EXPECT_EQ(MarketDirectionText(), "Up $");
  // Stock 1 went from 10 to 20 on 1000 shares. The difference is taken from the base value, not
  // from the quote of 7 before.
  EXPECT_EQ(MarketDifference(), 10000);

  for (int k = 1; k <= 24; ++k) StockTable[k].issued = 0;
  // With no shares issued the average is 0, not a division by zero.
  EXPECT_EQ(AverageSharePrice(), 0.0);
}

class StockFileOnDisk : public GameDirTest {};

TEST_F(StockFileOnDisk, TheEndingWritesTheCallersNameAndLoadReadsItBack) {
  MakeMarket();
  const std::string before = MarketFileText();
  WriteFile("stock.dat", before);
  CallerInfo.FullName = "Jane Q Caller";
  LoadMarket();
  SaveEnding(false);
  std::string saved = ReadFile("stock.dat");
  EXPECT_EQ(Lines(saved)[3], "Jane Q Caller");
  // The test sets the name in memory so that the text it builds can be compared with the file.
  MarketHeader.lastPlayer = "Jane Q Caller";
  EXPECT_EQ(saved, MarketFileText());
  std::vector<std::string> lines = Lines(saved);
  lines[3] = "Somebody Else";
  // With the old name put back the file equals the one before, so the ending changed nothing else,
  // the session number included.
  EXPECT_EQ(Dos(lines), before);

  // An existing file keeps its name on disk, whatever its case.
  ASSERT_EQ(rename("stock.dat", "STOCK.DAT"), 0);
  // Clearing the header makes sure that the values checked next come from the file.
  MarketHeader = MarketHeaderRecord{};
  LoadMarket();
  EXPECT_EQ(MarketHeader.lastPlayer, "Jane Q Caller");
  EXPECT_EQ(MarketHeader.sessionNumber, 3);
  SaveEnding(false);
  EXPECT_EQ(ReadFile("STOCK.DAT"), saved);
  EXPECT_FALSE(std::ifstream("stock.dat").good());
}

// A failed load ends the program through the run-time failure path: exit
// code 0, one line in VANTORY.ERR, and the stock file left as it was.
TEST_F(StockFileOnDisk, FailedLoadEndsTheProgramAndLogs) {
  struct Case {
    const char* what;
    bool present;
    std::string bytes;
    const char* logged;
  };
  std::vector<std::string> shortSeed = SeedLines();
  shortSeed.pop_back();
  // The last two files are also too short, yet they log 13 and 6 and not 62: the reader stops at
  // the first bad value, before it runs out of them.
  const Case cases[] = {
      {"missing", false, "", "Vantory: ERROR #  53  in Line 0  ON "},
      {"short", true, Dos(shortSeed), "Vantory: ERROR #  62  in Line 0  ON "},
      {"not a number", true, "0\r\n0\r\n0\r\nX\r\none\r\n", "Vantory: ERROR #  13  in Line 0  ON "},
      {"too big", true, "0\r\n0\r\n99999\r\n", "Vantory: ERROR #  6  in Line 0  ON "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The log of the case before must go, because the check below looks at the very start of the
    // file.
    std::remove("VANTORY.ERR");
    std::remove("stock.dat");
    if (c.present) WriteFile("stock.dat", c.bytes);
    ResetDoorTerminal();
    ConsolePushKey("x");  // ends the report's pause at once
    EXPECT_TRUE(EndsProgram([] {
      TrapScope trap(Module::Tickora);
      LoadMarket();
    }));
    std::string log = ReadFile("VANTORY.ERR");
    // Searching backwards from position 0 can match only at the start, so this tests a prefix; the
    // text after "ON " is not compared.
    EXPECT_EQ(log.rfind(c.logged, 0), 0u) << log;
    EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
    if (c.present) {
      EXPECT_EQ(ReadFile("stock.dat"), c.bytes);
    }
  }
}

}  // namespace
