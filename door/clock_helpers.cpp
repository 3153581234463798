// The door's reading of the minute of the day (hours * 60 + minutes).
#include "door/door.h"
#include "platform/clock.h"

int MinuteOfDay() { return ReadClock().minuteOfDay; }
