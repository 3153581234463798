// Drop files for the end-to-end tests and the bytes a session ends with.
#include "support/door_files.h"

#include <gtest/gtest.h>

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
  if (lines[16] == "07/04/93") lines[16] = "07-04-93";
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
      "9",           "10", "11", "12", "13", "14",
      "Molly",  // 15 alias
      "16",          "17", "18",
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

void WriteDoorConfig(DoorSession& session, const std::string& dropFileName,
                     const std::string& boardName) {
  session.writeFile("door.cfg",
                    DosText({session.path(dropFileName), boardName, "unused", "unused"}));
}

std::string ClosingBytesAnsi(int row) {
  const std::string thanks =
      std::string(26, ' ') + "Thank you for using \x1b[1;31;40mTickora\x1b[0m\x1b[1;33;40m";
  const std::string wait =
      std::string(22, ' ') + "Please wait while \x1b[1;35;40mTest BBS\x1b[0m\x1b[1;36;40m reloads.";
  switch (row) {
    case 12:
      return "\r\n\r\n\x1b[14;1f\x1b[1;33;40m" + thanks + "\r\n\r\n\x1b[16;1f\x1b[1;36;40m" + wait +
             "\x1b[16;60f\x1b[1;37;40m \r\n\r\n\r\n\x1b[0m";
    case 13:
      return "\r\n\r\n\x1b[15;1f\x1b[1;33;40m" + thanks + "\r\n\r\n\x1b[17;1f\x1b[1;36;40m" + wait +
             "\x1b[17;60f\x1b[1;37;40m \r\n\r\n\r\n\x1b[0m";
    case 14:
      return "\r\n\r\n\x1b[16;1f\x1b[1;33;40m" + thanks + "\r\n\r\n\x1b[18;1f\x1b[1;36;40m" + wait +
             "\x1b[18;60f\x1b[1;37;40m \r\n\r\n\r\n\x1b[0m";
    case 16:
      return "\r\n\r\n\x1b[18;1f\x1b[1;33;40m" + thanks + "\r\n\r\n\x1b[20;1f\x1b[1;36;40m" + wait +
             "\x1b[20;60f\x1b[1;37;40m \r\n\r\n\r\n\x1b[0m";
    case 23:
      // Every line end on the last row scrolls the caller's 24-line screen
      // with a second one.
      return "\r\n\r\n\r\n\r\n\x1b[23;1f\x1b[1;33;40m" + thanks +
             "\r\n\r\n\r\n\r\n\x1b[23;1f\x1b[1;36;40m" + wait +
             "\x1b[23;60f\x1b[1;37;40m \r\n\r\n\r\n\r\n\r\n\r\n\x1b[0m";
    default: ADD_FAILURE() << "no closing bytes written down for row " << row; return "";
  }
}

std::string ClosingBytesPlain(int row) {
  const std::string messages = "\r\n\r\n" + std::string(26, ' ') +
                               "Thank you for using Tickora\r\n\r\n" + std::string(22, ' ') +
                               "Please wait while Test BBS reloads. \r\n\r\n\r\n";
  switch (row) {
    case 12:
    case 13: return messages;
    case 17:
      // The last line end passes row 23 and scrolls the screen once more.
      return messages + "\r\n";
    default: ADD_FAILURE() << "no closing bytes written down for row " << row; return "";
  }
}
