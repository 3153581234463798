// The goal, skill levels and account restarts: reaching a net worth of
// $30,000 raises the skill level and restarts the account; the caller may
// also restart by choice at the cost of one skill level. A restart changes
// the shared market too (the shares go back, highs and lows start again),
// so it is one commit of the market store with the new skill level.
#include "game/goal.h"

#include "door/door.h"
#include "game/accounts.h"
#include "game/market.h"
#include "game/market_view.h"
#include "game/trading.h"

bool CheckGoal() {
  long long value = 0;
  for (int k = 1; k <= kStockCount; ++k) {
    const Holding& holding = PlayerAccount.holdings[k];
    if (holding.shares > 0) value += static_cast<long long>(holding.shares) * StockTable[k].quote;
  }
  PlayerAccount.stockValue = Checked32(value);
  return static_cast<long long>(PlayerAccount.stockValue) + PlayerAccount.cash >= kGoalWorth;
}

void GoalReached() {
  const CommitResult result = Market().CommitRestart(RestartKind::Goal);
  LogMarketFault(result);
  // Another node's turn took the account back below the goal.
  if (result.outcome == CommitOutcome::Refused) return;
  DoorClearScreen();
  if (!result.Made()) {
    ShowMessage(NotMadeMessage(result));
    PressEnter();
    return;
  }
  DoorPrint("Congratulations!. You Have Reached $ 30,000!",
            {.fg = 14, .blink = true, .row = 15, .centre = true});
  DoorPrint("Your New Tickora Skill Level Is " + NumberText(PlayerAccount.skillLevel),
            {.fg = 14, .blink = true, .row = 17, .centre = true});
  DoorPrint("You Will Now Be Returned To Tickora At Your New Skill Level.",
            {.fg = 10, .row = 20, .centre = true});
  PressEnter();
}

void ResetAccount() {
  DoorClearScreen();
  DoorPrint("You Have Selected The Account Reset Feature", {.fg = 14, .row = 8, .centre = true});
  DoorPrint("Your Skill Level Will Be Reduced By 1 and Your Account Will Be Re-Started",
            {.fg = 10, .row = 10, .col = 5});
  DoorPrint("To $10,000 Cash and No Stocks", {.fg = 11, .row = 12, .centre = true});
  DoorPrint("(A)bort The Reset Process or (C)ontinue With Reset?",
            {.fg = 14, .row = 14, .centre = true});
  DoorInput(1, 180, 0, 0);
  if (UpperCase(InputResult) != "C") return;
  const CommitResult result = Market().CommitRestart(RestartKind::Reset);
  LogMarketFault(result);
  if (!result.Made()) {
    ShowMessage(NotMadeMessage(result));
    PressEnter();
    return;
  }
  DoorPrint("Your Tickora Mart Skill Level Is " + NumberText(PlayerAccount.skillLevel),
            {.fg = 12, .row = 16, .centre = true});
  DoorPrint("You Will Now Be Returned To Tickora At Your New Skill Level.",
            {.fg = 14, .row = 18, .centre = true});
  PressEnter();
}
