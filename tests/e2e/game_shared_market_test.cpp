// One market for every node of the door directory, with the real tickora
// binaries: many nodes buying the last shares of a stock at the same moment
// sell exactly the shares issued and refuse the rest with the game's
// message; one account on two nodes selling the same shares sells them once;
// a caller's purchase shows on the next screen another caller draws; a
// quote that another node's turn moved while the caller typed refuses the
// trade, which is then made at the quote the caller sees.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "nodes_support.h"

namespace {

using namespace game_e2e;

// A refusal as the caller receives it at row 21: padded to be centred,
// blinking in its colour.
std::string MessageBytes(const std::string& text, const std::string& colour) {
  long pad = (70 - static_cast<long>(text.size())) / 2;
  if (pad < 0) pad = 0;
  const std::string blanks(static_cast<size_t>(pad), ' ');
  return "\x1b[5;" + colour + ";40m" + blanks + text + blanks + "\x1b[0m";
}

std::vector<std::unique_ptr<Node>> NewNodes(const std::string& name, int count) {
  std::vector<std::unique_ptr<Node>> nodes;
  for (int i = 1; i <= count; ++i) {
    auto node = std::make_unique<Node>();
    node->name = count == 1 ? name : name + " " + std::to_string(i);
    nodes.push_back(std::move(node));
  }
  return nodes;
}

// Starts every node and brings it to the menu, all at once.
void EnterAll(std::vector<std::unique_ptr<Node>>& nodes, const DoorSession& dir, bool returning) {
  for (auto& node : nodes) ASSERT_TRUE(StartNode(*node, dir.dir()));
  WaitForAll(nodes, [](const Node&) { return std::string("to Continue"); });
  AllAtOnce(nodes, [](const Node&) { return Step{"\r", "to Continue"}; });
  if (returning) AllAtOnce(nodes, [](const Node&) { return Step{"\r", "to Continue"}; });
  AllAtOnce(nodes, [](const Node&) { return Step{"\r", "<Q>uit"}; });
}

// Every node leaves: out of the dialogue, quit, no list.
void QuitAll(std::vector<std::unique_ptr<Node>>& nodes) {
  AllAtOnce(nodes, [](const Node&) { return Step{"0\r", "<Q>uit"}; });
  AllAtOnce(nodes, [](const Node&) {
    return Step{"q", "Would you like to see the Top Ten List?"};
  });
  AllAtOnce(nodes, [](const Node&) { return Step{"n", "reloads."}; });
  for (auto& node : nodes) EXPECT_EQ(node->door.waitForExit(30), 0) << node->name;
}

// Stock 3 has 20 shares, all available; every node buys all 20 at once.
// The first commit takes them; every other node's trade is refused with
// the game's message on its trade screen drawn again, which shows none left.
TEST(SharedMarket, NodesBuyingTheLastSharesAtOnceSellExactlyThoseIssued) {
  for (int count : {2, 16}) {
    SCOPED_TRACE(std::to_string(count) + " nodes");
    DoorSession shared;
    Market seed = FixtureSeed();
    seed.stocks[2].issued = 20;
    seed.stocks[2].available = 20;
    Market market = BuiltFromSeed(seed);
    market.sessionNumber = 4;
    market.lastPlayer = "Somebody";
    PrepareGameFiles(shared, SavedText(market));
    std::vector<std::unique_ptr<Node>> nodes = NewNodes("Buyer", count);
    EnterAll(nodes, shared, false);
    if (::testing::Test::HasFatalFailure()) return;
    AllAtOnce(nodes, [](const Node&) { return Step{"b", "Enter Stock Number To Buy (0 = Exit)"}; });
    AllAtOnce(nodes, [](const Node&) {
      return Step{"3\r", "Enter Number Shares Of ST3 To Purchase"};
    });
    AllAtOnce(nodes, [](const Node&) {
      return Step{"20\r", "Enter Stock Number To Buy (0 = Exit)"};
    });

    const std::string refusal = MessageBytes("ST3 Has No Shares Available!", "35");
    int refused = 0;
    for (auto& node : nodes) {
      const std::string since = node->door.callerSince(node->mark);
      const bool told = since.find(refusal) != std::string::npos;
      refused += told ? 1 : 0;
      // The screen drawn again: ST3 with nothing available.
      EXPECT_EQ(node->door.screenRow(9).substr(26, 3), " 0 ") << node->door.callerScreenDump();
      if (told) {
        EXPECT_NE(node->door.screenRow(21).find("ST3 Has No Shares Available!"), std::string::npos);
        EXPECT_LT(since.find("* Stock Purchase Screen *"), since.find(refusal));
      }
    }
    EXPECT_EQ(refused, count - 1);
    QuitAll(nodes);

    const std::vector<StoredRecord> records = ReadRecords(shared.readFile("Users.Dat"));
    ASSERT_EQ(records.size(), static_cast<size_t>(count));
    int buyers = 0;
    for (const StoredRecord& r : records) {
      EXPECT_TRUE(r.shares[2] == 0 || r.shares[2] == 20) << r.name;
      EXPECT_EQ(r.cash, r.shares[2] == 20 ? 10000 - 20 * QuoteOf(3) : 10000) << r.name;
      buyers += r.shares[2] == 20 ? 1 : 0;
    }
    EXPECT_EQ(buyers, 1);
    const std::vector<StoredStock> stocks = ReadStocks(shared.readFile("stock.dat"));
    ASSERT_EQ(stocks.size(), 24u);
    EXPECT_EQ(stocks[2].available, 0);
    EXPECT_EQ(stocks[2].trades, 1);
    ExpectMarketAgreesWithRecords(stocks, records);
    ExpectNothingLeftOver(shared);
    EXPECT_FALSE(shared.fileExists("VANTORY.ERR")) << shared.readFile("VANTORY.ERR");
  }
}

// A caller allowed on two lines sells his 20 shares on both at once: one
// sale is made, the other refused, the proceeds paid once.
TEST(SharedMarket, OneAccountOnTwoNodesSellsItsSharesOnce) {
  DoorSession shared;
  Market market = BuiltFromSeed(FixtureSeed());
  market.sessionNumber = 4;
  market.lastPlayer = "Somebody";
  market.stocks[2].owners = 1;
  market.stocks[2].trades = 1;
  market.stocks[2].available = 980;
  PrepareGameFiles(shared, SavedText(market));
  Account dana;
  dana.name = "Dana Double";
  dana.cash = 10000 - 20 * QuoteOf(3);
  dana.holdings[2] = {20, 20 * QuoteOf(3)};
  shared.writeFile("Users.Dat", RecordBytes(dana));
  std::vector<std::unique_ptr<Node>> nodes = NewNodes("Dana Double", 1);
  nodes.push_back(std::make_unique<Node>());
  nodes.back()->name = "Dana Double";
  EnterAll(nodes, shared, true);
  if (::testing::Test::HasFatalFailure()) return;
  AllAtOnce(nodes, [](const Node&) { return Step{"s", "Enter Stock Number To Sell (0 = Exit)"}; });
  AllAtOnce(nodes, [](const Node&) { return Step{"3\r", "Enter Number Shares Of ST3 To Sell"}; });
  AllAtOnce(nodes, [](const Node&) {
    return Step{"20\r", "Enter Stock Number To Sell (0 = Exit)"};
  });
  const std::string refusal = MessageBytes("You Don't Own Any of That Stock!", "35");
  int refused = 0;
  for (auto& node : nodes)
    refused += node->door.callerSince(node->mark).find(refusal) != std::string::npos;
  EXPECT_EQ(refused, 1);
  QuitAll(nodes);

  const std::vector<StoredRecord> records = ReadRecords(shared.readFile("Users.Dat"));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].shares[2], 0);
  EXPECT_EQ(records[0].cash, 10000);
  const std::vector<StoredStock> stocks = ReadStocks(shared.readFile("stock.dat"));
  ASSERT_EQ(stocks.size(), 24u);
  EXPECT_EQ(stocks[2].available, 1000);
  EXPECT_EQ(stocks[2].owners, 0);
  EXPECT_EQ(stocks[2].trades, 2);
  ExpectMarketAgreesWithRecords(stocks, records);
  EXPECT_FALSE(shared.fileExists("VANTORY.ERR")) << shared.readFile("VANTORY.ERR");
}

// Two callers in the door at once: what one buys is on the other's next
// trade screen and quotes, while both stay.
TEST(SharedMarket, OneCallersPurchaseIsOnTheOthersNextScreen) {
  DoorSession shared;
  PrepareGameFiles(shared, SavedText(BuiltFromSeed(FixtureSeed())));
  std::vector<std::unique_ptr<Node>> nodes = NewNodes("Caller", 2);
  EnterAll(nodes, shared, false);
  if (::testing::Test::HasFatalFailure()) return;
  DoorSession& a = nodes[0]->door;
  DoorSession& b = nodes[1]->door;
  ASSERT_TRUE(Send(b, "b", "Enter Stock Number To Buy (0 = Exit)"));
  EXPECT_EQ(b.screenRow(9).substr(26, 5), " 1000") << b.callerScreenDump();
  ASSERT_TRUE(Send(b, "0\r", "<Q>uit"));

  ASSERT_TRUE(Send(a, "b", "Enter Stock Number To Buy (0 = Exit)"));
  ASSERT_TRUE(Send(a, "3\r", "Enter Number Shares Of ST3 To Purchase"));
  ASSERT_TRUE(Send(a, "100\r", "Enter Stock Number To Buy (0 = Exit)"));

  ASSERT_TRUE(Send(b, "b", "Enter Stock Number To Buy (0 = Exit)"));
  EXPECT_EQ(b.screenRow(9).substr(26, 5), " 900 ") << b.callerScreenDump();
  ASSERT_TRUE(Send(b, "0\r", "<Q>uit"));
  // The quotes: ST3 with one owner and 900 available.
  const std::string row = "ST3     " + std::string(" 19    ") + " 19    " + " 19" +
                          std::string(24, ' ') + " 1" + std::string(8, ' ') + " 900";
  EXPECT_TRUE(b.waitForCallerText(row, 5)) << b.callerScreenDump();
  ASSERT_TRUE(Send(a, "0\r", "<Q>uit"));
  for (auto& node : nodes) QuitDecliningTopTen(node->door);
}

// Another node's turn moves stock 3 while this caller types his count: the
// trade is refused with the quote now, on the trade screen drawn again, and
// made at that quote when he chooses again. His cash pays the quote he saw.
TEST(SharedMarket, AQuoteMovedWhileTheCallerTypedRefusesTheTrade) {
  DoorSession shared;
  PrepareGameFiles(shared, SavedText(BuiltFromSeed(FixtureSeed())));
  // The mover's draws: no news, every random move on stock 3 by -2.
  Node mover;
  mover.name = "Mover";
  ASSERT_TRUE(StartNode(mover, shared.dir(), kNodeClock,
                        std::string(TICKORA_BINARY_DIR) + "/tickora",
                        {{"TICKORA_RANDOM_SEQUENCE", "0.1"}}));
  EnterAsNewInvestor(mover.door);
  Node buyer;
  buyer.name = "Buyer";
  ASSERT_TRUE(StartNode(buyer, shared.dir()));
  EnterAsNewInvestor(buyer.door);
  if (::testing::Test::HasFatalFailure()) return;

  ASSERT_TRUE(Send(buyer.door, "b", "Enter Stock Number To Buy (0 = Exit)"));
  const std::string seen = buyer.door.screenRow(9).substr(12, 4);
  ASSERT_TRUE(Send(buyer.door, "3\r", "Enter Number Shares Of ST3 To Purchase"));
  ASSERT_TRUE(Send(mover.door, "g", "<Q>uit"));
  // The mover's turns: its first at its own session's activity 1, then one
  // at the buyer's session's activity 2.
  const long now = QuoteOf(3) - 2 - 2 * 2;
  const std::vector<std::string> lines = SplitCrLf(shared.readFile("stock.dat"));
  ASSERT_EQ(lines.size(), 198u);
  ASSERT_EQ(std::stol(lines[6 + 8 * 2 + 3]), now);
  EXPECT_NE(seen, " " + std::to_string(now) + " ");

  const size_t mark = buyer.door.callerMark();
  buyer.door.sendToCaller("10\r");
  const std::string refusal =
      MessageBytes("The Quote Of ST3 Has Moved To " + std::to_string(now) + "!", "37");
  ASSERT_TRUE(buyer.door.waitForCallerBytes(refusal, 15, mark))
      << Printable(buyer.door.callerSince(mark));
  const std::string since = buyer.door.callerSince(mark);
  EXPECT_LT(since.find("* Stock Purchase Screen *"), since.find(refusal));
  EXPECT_EQ(buyer.door.screenRow(9).substr(12, 4), " " + std::to_string(now) + " ");
  EXPECT_TRUE(buyer.door.waitForCallerText("Your Cash: $ 10000 ", 5));
  ASSERT_TRUE(Send(buyer.door, "3\r", "Enter Number Shares Of ST3 To Purchase"));
  ASSERT_TRUE(Send(buyer.door, "10\r", "Enter Stock Number To Buy (0 = Exit)"));
  EXPECT_TRUE(
      buyer.door.waitForCallerText("Your Cash: $ " + std::to_string(10000 - 10 * now) + " ", 5))
      << buyer.door.callerScreenDump();
  ASSERT_TRUE(Send(buyer.door, "0\r", "<Q>uit"));
  QuitDecliningTopTen(buyer.door);
  QuitDecliningTopTen(mover.door);
  const std::vector<StoredRecord> records = ReadRecords(shared.readFile("Users.Dat"));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].cash, 10000 - 10 * now);
  EXPECT_EQ(records[1].shares[2], 10);
}

}  // namespace
