// The sysop's hot keys: F3, F4, F5, F7, F8, F9, F10, Alt-X and Alt-N, taken
// from the local keyboard while their traps are enabled and handed here by the
// event dispatch at a poll point; and the handler of the carrier-loss event.
#pragma once

#include "platform/keyboard.h"

// Runs the handler of one trapped key. The dispatch never re-enters the
// handler of a key while it runs.
void HandleHotKey(HotKey key);

// Handler of the carrier-loss event raised by the serial layer: the same as
// CarrierLost, under the event handler's own position number.
[[noreturn]] void HandleCarrierEvent();

// F5: the sysop's shell on the door's terminal, the screen repainted after.
void SysopShell();
// The caller's carrier is gone: the notice on the local screen (with the
// local display on), then the exit without the closing messages.
[[noreturn]] void CarrierLost();

// Minutes a chat lasted from its start to its end minute of the day; a chat
// that ran past midnight counts the day's wrap.
int ChatMinutes(int startMinute, int endMinute);
