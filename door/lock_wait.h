// The door's side of the lock of the shared files: waiting for it is one of
// the door's waits, and what the lock and the journal have to tell the sysop
// goes to the sysop's log with the node.
#pragma once

// Installs both as the lock's hooks (DoorStartup, once the caller's line is
// open).
void InstallLockHooks();

// The wait between two tries: the poll point (a hang-up, a signal, the
// 30-second tick, the sysop's keys), a pause of the seconds given, and the
// caller's time and inactivity limits, which end the session here as they
// would at any other wait.
void WaitForLockAsDoor(double seconds);
