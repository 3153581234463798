// Drop files for the end-to-end tests and the bytes a session ends with.
#include "support/door_files.h"

#include "support/door_session.h"

std::vector<std::string> SampleDoorSys(const std::string& logonTime) {
  return {
      "COM1:",          // 1 port
      "38400",          // 2 connect speed
      "8",              // 3 data bits
      "1",              // 4 node
      "38400",          // 5 locked port speed
      "Y",              // 6 local screen
      "N",              // 7 printer
      "N",              // 8 page bell
      "Y",              // 9 caller alarm
      "John Tester",    // 10 full name
      "Springfield",    // 11 city
      "555-1234",       // 12 home phone
      "555-5678",       // 13 data phone
      "SECRET",         // 14 password
      "100",            // 15 security level
      "42",             // 16 times on
      "07/04/93",       // 17 last call date
      "3600",           // 18 seconds left
      "60",             // 19 minutes left
      "GR",             // 20 graphics
      "24",             // 21 screen length
      "N",              // 22 expert mode
      "1,2,3",          // 23 conferences joined
      "1",              // 24 current conference
      "12/31/99",       // 25 expiration date
      "5",              // 26 user record
      "Z",              // 27 protocol
      "3",              // 28 uploads
      "7",              // 29 downloads
      "0",              // 30 kilobytes downloaded today
      "1000",           // 31 daily download limit
      "01/01/70",       // 32 birth date
      "C:\\BBS\\MAIN",  // 33 main directory
      "C:\\BBS\\GEN",   // 34 GEN directory
      "Sysop Name",     // 35 sysop name
      "Johnny",         // 36 alias
      "00:00",          // 37 event time
      "Y",              // 38 error-correcting
      "N",              // 39 ANSI in NG mode
      "N",              // 40 record locking
      "7",              // 41 default colour
      "0",              // 42 time credits
      "07/01/93",       // 43 last new-files scan
      logonTime,        // 44 time of this call
      "10:00",          // 45 time of last call
      "100",            // 46 maximum daily files
      "0",              // 47 files today
      "123",            // 48 kilobytes uploaded
      "456",            // 49 kilobytes downloaded
      "A comment",      // 50 comment
      "3",              // 51 doors opened
      "2",              // 52 messages left
  };
}

std::vector<std::string> DoorSysWrittenBack(std::vector<std::string> lines, int minutesLeft) {
  lines.resize(52);
  std::string& date = lines[16];
  if (date.size() >= 8) date = date.substr(0, 2) + "-" + date.substr(3, 2) + "-" + date.substr(date.size() - 2);
  lines[8] = "N";
  lines[18] = std::to_string(minutesLeft);
  return lines;
}

std::vector<std::string> SampleUserinfoDat() {
  return {
      "Mary Caller",  // 1 full name
      "LOCAL",        // 2 connect speed
      "unused",       // 3
      "Y",            // 4 ANSI in NG mode
      "N",            // 5 error-correcting
      "11:45",        // 6 logon time
      "unused",       // 7
      "30",           // 8 minutes left
      "9",  "10", "11", "12", "13", "14",
      "Molly",  // 15 alias
      "16", "17", "18",
  };
}

std::string DosText(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) out += line + "\r\n";
  return out;
}

std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

void WriteDoorConfig(DoorSession& session, const std::string& dropFileName, const std::string& boardName) {
  session.writeFile("door.cfg", DosText({session.path(dropFileName), boardName, "unused", "unused"}));
}

std::string LineEnds(int& row, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    out += "\r\n";
    if (++row > 23) {
      out += "\r\n";
      row = 23;
    }
  }
  return out;
}

namespace {

// Indent of a centred closing line: (80 - length) / 2, a half to the even
// neighbour.
int closingIndent(size_t measured) {
  if (measured > 78) measured = 78;
  int twice = 80 - static_cast<int>(measured);
  int indent = twice / 2;
  if (twice % 2 != 0 && indent % 2 != 0) ++indent;
  return indent;
}

std::string position(int row, int col) { return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "f"; }

}  // namespace

std::string ClosingBytesAnsi(int row, const std::string& boardName) {
  const std::string door = "Tickora";
  std::string out = LineEnds(row, 2);
  std::string thanks(static_cast<size_t>(closingIndent(20 + door.size())), ' ');
  out += position(row, 1) + "\x1b[1;33;40m" + thanks + "Thank you for using " + "\x1b[1;31;40m" + door + "\x1b[0m" +
         "\x1b[1;33;40m";
  out += LineEnds(row, 1);
  out += LineEnds(row, 1);
  size_t indent = static_cast<size_t>(closingIndent(18 + boardName.size() + 9));
  std::string wait = std::string(indent, ' ') + "Please wait while ";
  out += position(row, 1) + "\x1b[1;36;40m" + wait + "\x1b[1;35;40m" + boardName + "\x1b[0m" + "\x1b[1;36;40m" +
         " reloads.";
  int col = 1 + static_cast<int>(wait.size() + 2 + boardName.size() + 9);
  if (col > 80) col = 80;
  out += position(row, col) + "\x1b[1;37;40m ";
  out += LineEnds(row, 1);
  out += LineEnds(row, 2);
  return out;
}

std::string ClosingBytesPlain(int row, const std::string& boardName) {
  const std::string door = "Tickora";
  std::string out = LineEnds(row, 2);
  out += std::string(static_cast<size_t>(closingIndent(20 + door.size())), ' ') + "Thank you for using " + door;
  out += LineEnds(row, 1);
  out += LineEnds(row, 1);
  out += std::string(static_cast<size_t>(closingIndent(18 + boardName.size() + 9)), ' ') + "Please wait while " +
         boardName + " reloads." + " ";
  out += LineEnds(row, 1);
  out += LineEnds(row, 2);
  return out;
}
