// The top-ten viewer: offers the list to the caller before the game ends and
// shows the plain bulletin line by line in colours chosen by line.
#include <vector>

#include "bulletin/top_ten.h"
#include "door/door.h"
#include "platform/files.h"
#include "platform/journal.h"
#include "records/positions.h"

namespace {

constexpr int kBulletinLines = 14;
constexpr long long kDamagedBelow = 10;

// Title white, stamp green, rules yellow, place 1 red, places 2 to 10 cyan.
int lineColour(int line) {
  if (line == 1) return 15;
  if (line == 2) return 10;
  if (line == 3 || line == 14) return 14;
  if (line == 4) return 12;
  return 11;
}

void sorryNoList() {
  DoorNewLine(2);
  DoorPrint("Sorry, couldn't find the Top Ten List!",
            {.fg = 12, .beep = true, .newline = true, .centre = true});
  PressEnter();
}

// A damaged data file is removed under the lock of the shared files, and only
// when it is still damaged there: another node may just have replaced it
// with a whole list (or removed the damaged one). True when there is no list.
bool removedDamagedList(const std::string& dataName) {
  SharedFilesLock lock;
  int err = lock.Take();
  const bool present = FileExists(dataName);
  const bool damaged = present && DosFileLength(dataName) < kDamagedBelow;
  if (err == 0 && damaged) err = DeleteDosFile(dataName);
  lock.Release();
  CheckDos(err);
  return damaged || !present;
}

}  // namespace

void ShowTopTen(std::string_view ask) {
  // The viewer belongs to the door core's trap, as its position says.
  TrapScope trap(Module::Vantory, positions::kTopTenViewer);
  DoorClearScreen();
  if (UpperCase(ask) == "Y") {
    DoorPrint("                Would you like to see the Top Ten List? [Y/n] > ",
              {.fg = 14, .row = 11, .col = 1});
    DoorInput(1, 0, 10, 0);
    if (UpperCase(InputResult) == "N") return;
  }

  const std::string dataName = TopTenDataFileName();
  if (FileExists(dataName)) {
    if (DosFileLength(dataName) < kDamagedBelow && removedDamagedList(dataName)) {
      sorryNoList();
      return;
    }
    std::vector<std::string> data;
    CheckDos(ReadDosTextLines(dataName, data));
    TopTenBulletinName = data.empty() ? std::string() : data[0];
  } else if (TopTenBulletinName.empty()) {
    // No list was ever built and none was updated in this visit.
    sorryNoList();
    return;
  }

  DoorClearScreen();
  std::vector<std::string> lines;
  CheckDos(ReadDosTextLines(TopTenBulletinName, lines));
  if (lines.size() < kBulletinLines) RaiseRuntimeError(62);
  for (int line = 1; line <= kBulletinLines; ++line) {
    DoorPrint(lines[line - 1], {.fg = lineColour(line), .newline = true});
  }
  PressEnter();
}
