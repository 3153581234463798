// The goal of $30,000, skill levels and account restarts.
#pragma once

#include <string>

constexpr int kGoalWorth = 30000;

// Recomputes the stock value; true when cash and stocks reach the goal.
bool CheckGoal();
// The congratulations, skill level + 1, a restart, committed as one.
void GoalReached();
// The "R" command: asks, then skill level - 1 and a restart on "C",
// committed as one.
void ResetAccount();
