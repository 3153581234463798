// The door's process-wide records.
#include "door/state.h"

DoorConfigRecord DoorConfig;
SessionClockRecord SessionClock;
SessionModeRecord SessionMode;

int16_t CursorRow = 0;
int16_t CursorCol = 0;

std::string InputResult;
float LastActivity = 0;
bool ChatActive = false;

std::string BulletinBaseName;
std::string CommandLineText;
DoorOptionsRecord DoorOptions;
