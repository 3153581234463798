// The market's arithmetic on the records it is given. All quote arithmetic
// is 16-bit signed and values between the steps of a turn may leave 2..250;
// the clamping at the end of the turn brings them back.
#include "game/market_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "records/conversions.h"

namespace {

constexpr int kOverflow = 6;
constexpr int kMaxCompanies = 10;
constexpr int kLowestBuyQuote = 5;
constexpr long long kGoal = 30000;

bool fits16(long long value) {
  return value >= std::numeric_limits<int16_t>::min() &&
         value <= std::numeric_limits<int16_t>::max();
}

bool fits32(long long value) {
  return value >= std::numeric_limits<int32_t>::min() &&
         value <= std::numeric_limits<int32_t>::max();
}

// Stores a 16-bit result, or answers Overflow and leaves the field.
int set16(int16_t& field, long long value) {
  // The field changes only when the value fits, so a caller can chain several of these on working
  // copies and drop the copies at the first non-zero answer. Operands are widened to long long
  // before the arithmetic; otherwise the overflow would happen before this test sees it.
  if (!fits16(value)) return kOverflow;
  field = static_cast<int16_t>(value);
  return 0;
}

int set32(int32_t& field, long long value) {
  if (!fits32(value)) return kOverflow;
  field = static_cast<int32_t>(value);
  return 0;
}

// A full trade counter stays full: counting on must not end every later
// trade in the stock with an overflow. The cost field, which holds at most
// 32767, keeps a larger total there too.
int16_t saturated16(long long value) {
  return static_cast<int16_t>(std::clamp<long long>(value, 0, 32767));
}

}  // namespace

// With n = 5 a draw of 0.5 gives floor(3.5) = 3, and a draw of 0 gives 1. n must be at least 1,
// because std::clamp needs its bounds in order.
int WholeFrom(const DrawSource& draw, int n) {
  int value = static_cast<int>(std::floor(draw() * static_cast<float>(n) + 1.0f));
  // A float product can round up to n + 1 for a draw just below 1.
  return std::clamp(value, 1, n);
}

void StartSessionOn(MarketHeaderRecord& header, const DrawSource& draw) {
  // A full session counter stays full, or every later visit would end in an
  // overflow before anything could be saved.
  if (header.sessionNumber < 32767) ++header.sessionNumber;
  // Activity takes the first draw and news strength the second; swapping them would give another
  // market from the same draws. Both lie in 1..3, so the volatility below runs from 2 (1 and 1) to
  // 10 (3 and 3).
  header.activity = static_cast<int16_t>(WholeFrom(draw, 3));
  header.newsStrength = static_cast<int16_t>(WholeFrom(draw, 3));
  header.volatility = static_cast<int16_t>((header.newsStrength + header.activity) * 2 - 2);
  header.volatilityText = NumberText(header.volatility);
}

// The stock is drawn first, then its basic move of -2 to +2, then perhaps a scarcity rise. The
// number of draws depends on the branch taken, so a changed threshold also shifts every later draw
// of the turn.
int RandomPriceMoveOn(StockTableRecord& table, const TurnInput& turn) {
  StockEntry& stock = table[WholeFrom(turn.draw, kStockCount)];
  long long quote = stock.quote + (WholeFrom(turn.draw, 5) - 3);
  // Only a stock at or above both averages can earn the scarcity rise. The test for issued shares
  // keeps the division below from dividing by zero.
  if (stock.owners >= turn.averageOwners && stock.trades >= turn.averageTrades &&
      stock.issued != 0) {
    // r is the part of the issued shares still on offer. The scarcer the stock, the larger the
    // possible rise: 1 to 4 points below 0.25, 1 to 3 below 0.33.
    float r = static_cast<float>(stock.available) / static_cast<float>(stock.issued);
    if (r > 0.76f) {
      // plenty of shares on offer: no rise
    } else if (r < 0.25f) {
      quote += WholeFrom(turn.draw, 4);
    } else if (r < 0.33f) {
      quote += WholeFrom(turn.draw, 3);
    } else {
      // These two tests add up: with 400 of 1000 shares left, r is 0.4 and the rise is 1 or 2 plus
      // 1, so 2 or 3 points. From 0.5 up to 0.75 it is 1 point, and from there to 0.76 nothing.
      if (r < 0.5f) quote += WholeFrom(turn.draw, 2);
      if (r < 0.75f) quote += 1;
    }
  }
  // The moved quote is tested, not the old one: 99 moved up by 2 is 101 and ends at 100.
  if (quote > 100) quote -= 1;
  return set16(stock.quote, quote);
}

int ApplyNewsDriftOn(const MarketHeaderRecord& header, StockTableRecord& table,
                     const TurnInput& turn) {
  // A stock number of 0 means no such news. A stock that is both negative and favorable loses and
  // regains a point in each pass and ends where it began.
  for (int i = 0; i < header.newsStrength; ++i) {
    if (turn.negativeStock != 0) {
      StockEntry& stock = table[turn.negativeStock];
      if (int err = set16(stock.quote, static_cast<long long>(stock.quote) - 1); err != 0)
        return err;
    }
    if (turn.favorableStock != 0) {
      StockEntry& stock = table[turn.favorableStock];
      if (int err = set16(stock.quote, static_cast<long long>(stock.quote) + 1); err != 0)
        return err;
    }
  }
  return 0;
}

void ClampQuotesOn(StockTableRecord& table) {
  for (int k = 1; k <= kStockCount; ++k) {
    StockEntry& stock = table[k];
    // The quote is brought into range before low and high look at it, so neither records a value
    // that existed only within the turn. A quote of 1 with a low of 3 becomes a quote of 2 and a
    // low of 2.
    if (stock.quote < 2) stock.quote = 2;
    if (stock.quote > 250) stock.quote = 250;
    if (stock.quote < stock.low) stock.low = stock.quote;
    if (stock.quote > stock.high) stock.high = stock.quote;
  }
}

// The same stock may be drawn more than once in a turn. An error returns before the clamping with
// the earlier moves already stored, so a caller who needs all or nothing must pass a copy of the
// table.
int MovePricesOn(const MarketHeaderRecord& header, StockTableRecord& table, const TurnInput& turn) {
  for (int i = 0; i < header.activity; ++i) {
    if (int err = RandomPriceMoveOn(table, turn); err != 0) return err;
  }
  if (int err = ApplyNewsDriftOn(header, table, turn); err != 0) return err;
  ClampQuotesOn(table);
  return 0;
}

TradeRefusal CheckBuyStockOn(const StockTableRecord& table, const PlayerAccountRecord& account,
                             int16_t n) {
  // This must come first: the table's index operator subtracts 1 and checks nothing.
  if (n < 1 || n > kStockCount) return {"Stock Numbers Are 1 Through 24!", 13};
  const StockEntry& stock = table[n];
  if (stock.available < 1) return {stock.name + " Has No Shares Available!", 13};
  // The limit stops only an eleventh company; a caller holding ten may still add to a stock he
  // owns.
  if (account.companyCount >= kMaxCompanies && account.holdings[n].shares <= 0) {
    return {"You Own Stock In 10 Companies and Must Sell One or More Before Adding", 13};
  }
  if (stock.quote < kLowestBuyQuote)
    return {"Purchases Are Temporarily Suspended For " + stock.name, 13};
  return {};
}

TradeRefusal CheckBuySharesOn(const StockTableRecord& table, const PlayerAccountRecord& account,
                              int16_t n, int32_t count) {
  if (count < 1) return {"If You Want to Exit - Hit Zeros!", 15};
  // The product needs 64 bits: 250 times a count of 20,000,000 is already beyond 32. A price equal
  // to the cash passes.
  long long price = static_cast<long long>(table[n].quote) * count;
  if (price > account.cash) return {"You Don't Have Enough Cash For This Purchase!", 15};
  if (count > table[n].available) return {"You Requested More Shares Than Are Available!", 15};
  return {};
}

TradeRefusal CheckSellStockOn(const PlayerAccountRecord& account, int16_t n) {
  if (n < 1 || n > kStockCount) return {"Stock Numbers Are 1 Through 24!", 13};
  if (account.holdings[n].shares <= 0) return {"You Don't Own Any of That Stock!", 13};
  return {};
}

TradeRefusal CheckSellSharesOn(const PlayerAccountRecord& account, int16_t n, int32_t count) {
  if (count < 1) return {"If You Want Out Hit Zeros! ", 15};
  if (count > account.holdings[n].shares) return {"That's More Than You Own!", 15};
  return {};
}

int BuySharesOn(StockTableRecord& table, PlayerAccountRecord& account, int16_t n, int32_t count) {
  StockEntry& stock = table[n];
  Holding& holding = account.holdings[n];
  const long long price = static_cast<long long>(stock.quote) * count;
  // Every field is computed before any is stored, so an overflow changes
  // nothing.
  StockEntry newStock = stock;
  Holding newHolding = holding;
  int16_t companies = account.companyCount;
  int32_t cash = account.cash;
  int err = 0;
  // Owners and companies count holdings, not purchases, so they rise only when the caller held
  // none of this stock.
  if (holding.shares <= 0) {
    err = set16(newStock.owners, static_cast<long long>(stock.owners) + 1);
    if (err == 0) err = set16(companies, static_cast<long long>(companies) + 1);
  }
  // A holding has 16 bits: 30000 shares plus 3000 answers Overflow, and the trade leaves no trace.
  if (err == 0) err = set16(newHolding.shares, static_cast<long long>(holding.shares) + count);
  if (err == 0) err = set32(cash, account.cash - price);
  if (err == 0) err = set32(newStock.available, static_cast<long long>(stock.available) - count);
  if (err != 0) return err;
  newHolding.cost = saturated16(static_cast<long long>(holding.cost) + price);
  newStock.trades = saturated16(static_cast<long long>(stock.trades) + 1);
  stock = newStock;
  holding = newHolding;
  account.companyCount = companies;
  account.cash = cash;
  return 0;
}

int SellSharesOn(StockTableRecord& table, PlayerAccountRecord& account, int16_t n, int32_t count) {
  StockEntry& stock = table[n];
  Holding& holding = account.holdings[n];
  StockEntry newStock = stock;
  Holding newHolding = holding;
  int16_t companies = account.companyCount;
  int32_t cash = account.cash;
  int32_t proceeds = 0;
  int err = set16(newHolding.shares, static_cast<long long>(holding.shares) - count);
  // Only a sale down to exactly zero gives up the ownership. The count must have passed
  // CheckSellSharesOn, since a larger one would leave a negative holding here without lowering the
  // counts.
  if (err == 0 && newHolding.shares == 0) {
    err = set16(newStock.owners, static_cast<long long>(stock.owners) - 1);
    if (err == 0) err = set16(companies, static_cast<long long>(companies) - 1);
  }
  if (err == 0) err = set32(proceeds, static_cast<long long>(stock.quote) * count);
  if (err == 0) err = set32(cash, static_cast<long long>(account.cash) + proceeds);
  if (err == 0) err = set32(newStock.available, static_cast<long long>(stock.available) + count);
  if (err != 0) return err;
  // The cost falls by what the sale brought in, not by the sold shares' part of it, and stops at
  // 0. With a cost of 5000, selling everything for 4000 leaves 1000, which a later purchase of the
  // stock adds to.
  const long long cost = static_cast<long long>(holding.cost) - proceeds;
  newHolding.cost = cost < 1 ? 0 : static_cast<int16_t>(cost);
  newStock.trades = saturated16(static_cast<long long>(stock.trades) + 1);
  stock = newStock;
  holding = newHolding;
  account.companyCount = companies;
  account.cash = cash;
  return 0;
}

int RestartAccountOn(StockTableRecord& table, PlayerAccountRecord& account) {
  // The work is done on copies because an overflow at a later stock must not leave the earlier
  // ones already handed back.
  StockTableRecord newTable = table;
  HoldingTable newHoldings = account.holdings;
  for (int k = 1; k <= kStockCount; ++k) {
    Holding& holding = newHoldings[k];
    if (holding.shares <= 0) continue;
    StockEntry& stock = newTable[k];
    int err = set32(stock.available, static_cast<long long>(stock.available) + holding.shares);
    if (err == 0) err = set16(stock.owners, static_cast<long long>(stock.owners) - 1);
    if (err != 0) return err;
    holding.cost = 0;
    holding.shares = 0;
  }
  table = newTable;
  account.holdings = newHoldings;
  account.cash = kStartingCash;
  account.companyCount = 0;
  return 0;
}

void RestartHighsAndLowsOn(StockTableRecord& table) {
  for (int k = 1; k <= kStockCount; ++k) {
    table[k].low = table[k].quote;
    table[k].high = table[k].quote;
  }
}

TradeRefusal QuoteMovedRefusal(const StockEntry& stock) {
  return {"The Quote Of " + stock.name + " Has Moved To" + NumberText(stock.quote) + "!", 15};
}

TradeRefusal CheckTradeOn(const StockTableRecord& table, const PlayerAccountRecord& account,
                          const TradeOrder& order) {
  const bool buy = order.side == TradeSide::Buy;
  TradeRefusal refusal =
      buy ? CheckBuyStockOn(table, account, order.stock) : CheckSellStockOn(account, order.stock);
  // An empty message means passed. Returning here also guarantees a stock number in range for the
  // table lookups that follow.
  if (!refusal.message.empty()) return refusal;
  // Any difference refuses the trade, even one in the caller's favour.
  if (table[order.stock].quote != order.quote) return QuoteMovedRefusal(table[order.stock]);
  return buy ? CheckBuySharesOn(table, account, order.stock, order.count)
             : CheckSellSharesOn(account, order.stock, order.count);
}

int MakeTradeOn(StockTableRecord& table, PlayerAccountRecord& account, const TradeOrder& order) {
  return order.side == TradeSide::Buy ? BuySharesOn(table, account, order.stock, order.count)
                                      : SellSharesOn(table, account, order.stock, order.count);
}

int16_t CompaniesHeldOn(const PlayerAccountRecord& account) {
  int16_t companies = 0;
  for (int k = 1; k <= kStockCount; ++k) companies += account.holdings[k].shares > 0 ? 1 : 0;
  return companies;
}

int StockValueOn(const StockTableRecord& table, const PlayerAccountRecord& account,
                 int32_t& value) {
  // Summed in 64 bits, so only the final total is tested; on Overflow the caller's value stays as
  // it was.
  long long sum = 0;
  for (int k = 1; k <= kStockCount; ++k) {
    const Holding& holding = account.holdings[k];
    if (holding.shares > 0) sum += static_cast<long long>(holding.shares) * table[k].quote;
  }
  return set32(value, sum);
}

bool GoalReachedOn(const StockTableRecord& table, const PlayerAccountRecord& account) {
  int32_t value = 0;
  if (StockValueOn(table, account, value) != 0) return false;
  // Reaching the goal exactly counts: 300 shares at 70 are 21000, and with 9000 cash that makes
  // 30000. The sum is widened because both parts may be large 32-bit values.
  return static_cast<long long>(value) + account.cash >= kGoal;
}

int RestartWithSkillOn(StockTableRecord& table, PlayerAccountRecord& account, int skillChange) {
  int16_t skill = account.skillLevel;
  if (int err = set16(skill, static_cast<long long>(skill) + skillChange); err != 0) return err;
  // Account and table change together or not at all, so both are prepared as copies and assigned
  // only after the last step that can fail. The new highs and lows cover all stocks, not just
  // those this account held.
  StockTableRecord newTable = table;
  PlayerAccountRecord newAccount = account;
  if (int err = RestartAccountOn(newTable, newAccount); err != 0) return err;
  RestartHighsAndLowsOn(newTable);
  newAccount.skillLevel = skill;
  table = newTable;
  account = newAccount;
  return 0;
}
