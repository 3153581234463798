// The door layer as the game and the test door use it: one include for the
// output, input, prompts, text files, boxes, start-up and exit, the caller's
// clock, the error traps and events, and the door's and the caller's records.
#pragma once

#include "door/box.h"
#include "door/caller_clock.h"
#include "door/error_report.h"
#include "door/events.h"
#include "door/exit.h"
#include "door/input.h"
#include "door/output.h"
#include "door/prompts.h"
#include "door/startup.h"
#include "door/state.h"
#include "door/text_file.h"
#include "records/caller_info.h"
#include "records/conversions.h"
