// The goal, skill levels and account restarts: reaching a net worth of
// $30,000 raises the skill level and restarts the account; the caller may
// also restart by choice at the cost of one skill level.
#include "game/goal.h"

#include "door/door.h"
#include "game/accounts.h"
#include "game/market.h"

std::string GoalFlag = "NO";

void CheckGoal() {
  GoalFlag = "NO";
  long long value = 0;
  for (int k = 1; k <= kStockCount; ++k) {
    const Holding& holding = PlayerAccount.holdings[k];
    if (holding.shares > 0) value += static_cast<long long>(holding.shares) * StockTable[k].quote;
  }
  PlayerAccount.stockValue = Checked32(value);
  if (static_cast<long long>(PlayerAccount.stockValue) + PlayerAccount.cash >= kGoalWorth) GoalFlag = "YES";
}

void RestartAccount() {
  PlayerAccount.cash = kStartingCash;
  PlayerAccount.companyCount = 0;
  for (int k = 1; k <= kStockCount; ++k) {
    Holding& holding = PlayerAccount.holdings[k];
    if (holding.shares > 0) {
      StockEntry& stock = StockTable[k];
      stock.available = Checked32(static_cast<long long>(stock.available) + holding.shares);
      stock.owners = Checked16(static_cast<long long>(stock.owners) - 1);
      holding.cost = 0;
      holding.shares = 0;
    }
  }
}

void RestartHighsAndLows() {
  for (int k = 1; k <= kStockCount; ++k) {
    StockTable[k].low = StockTable[k].quote;
    StockTable[k].high = StockTable[k].quote;
  }
}

void GoalReached() {
  DoorClearScreen();
  PlayerAccount.skillLevel = Checked16(static_cast<long long>(PlayerAccount.skillLevel) + 1);
  DoorPrint("Congratulations!. You Have Reached $ 30,000!", 14, 0, 1, 0, 15, 0, 0, 1, 0);
  DoorPrint("Your New Tickora Skill Level Is " + NumberText(PlayerAccount.skillLevel), 14, 0, 1, 0, 17, 0, 0,
            1, 0);
  RestartAccount();
  DoorPrint("You Will Now Be Returned To Tickora At Your New Skill Level.", 10, 0, 0, 0, 20, 0, 0, 1, 0);
  PressEnter();
  RestartHighsAndLows();
}

void ResetAccount() {
  DoorClearScreen();
  DoorPrint("You Have Selected The Account Reset Feature", 14, 0, 0, 0, 8, 0, 0, 1, 0);
  DoorPrint("Your Skill Level Will Be Reduced By 1 and Your Account Will Be Re-Started", 10, 0, 0, 0, 10, 5, 0,
            0, 0);
  DoorPrint("To $10,000 Cash and No Stocks", 11, 0, 0, 0, 12, 0, 0, 1, 0);
  DoorPrint("(A)bort The Reset Process or (C)ontinue With Reset?", 14, 0, 0, 0, 14, 0, 0, 1, 0);
  DoorInput(1, 180, 0, 0);
  if (UpperCase(InputResult) != "C") return;
  PlayerAccount.skillLevel = Checked16(static_cast<long long>(PlayerAccount.skillLevel) - 1);
  DoorPrint("Your Tickora Mart Skill Level Is " + NumberText(PlayerAccount.skillLevel), 12, 0, 0, 0, 16, 0, 0,
            1, 0);
  RestartAccount();
  DoorPrint("You Will Now Be Returned To Tickora At Your New Skill Level.", 14, 0, 0, 0, 18, 0, 0, 1, 0);
  PressEnter();
  RestartHighsAndLows();
}
