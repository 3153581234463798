// One realistic drop file of every format, as a BBS writes it (with the blanks,
// leading zeros and carried lines the readers have to cope with), and the
// byte builder the binary PCBoard records are made with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace drop_file_test {

// DOOR.SYS, with some blanks and leading zeros.
inline const std::vector<std::string> kDoorSysLines = {
    "COM2:",                // 1
    "14400 ",               // 2
    "8",                    // 3
    " 1",                   // 4
    "19200",                // 5
    "Y",                    // 6
    "N",                    // 7
    "Y",                    // 8
    "Y",                    // 9
    "  JOHN Q PUBLIC  ",    // 10
    "SPRINGFIELD, IL",      // 11
    "217-555-0142",         // 12
    "217-555-0199",         // 13
    "SECRET",               // 14
    "110",                  // 15
    " 0042",                // 16
    "07/04/93",             // 17
    "3600",                 // 18
    "45",                   // 19
    "GR",                   // 20
    "24",                   // 21
    "N",                    // 22
    "1,2,5",                // 23
    "5",                    // 24
    "12/31/99",             // 25
    "17",                   // 26
    "Z",                    // 27
    "12",                   // 28
    "34",                   // 29
    "150.5",                // 30
    "2048",                 // 31
    "01/15/60",             // 32
    "C:\\BBS\\MAIN",        // 33
    "C:\\BBS\\GEN",         // 34
    "Sysop Sam",            // 35
    "JQP",                  // 36
    "02:00",                // 37
    "Y",                    // 38
    "Y",                    // 39
    "N",                    // 40
    "7",                    // 41
    "0",                    // 42
    "07/01/93",             // 43
    "21:05",                // 44
    "18:30",                // 45
    "9999",                 // 46
    "3",                    // 47
    "1500",                 // 48
    "2750.25",              // 49
    "Likes stocks, a lot",  // 50
    "4",                    // 51
    "12",                   // 52
};

inline const std::vector<std::string> kUserinfoLines = {
    "Jane Doe",  // 1
    "LOCAL",     // 2
    "2400",      // 3
    "N",         // 4
    " Y ",       // 5
    "09:15:30",  // 6
    "x",         // 7
    "60",        // 8
    "9",        "10", "11", "12", "13", "14",
    "JD",  // 15
    "16",       "17", "18",
};

inline const std::vector<std::string> kDorinfoLines = {
    "CHALKBOARD BBS",    // 1 BBS name
    "SAM",               // 2 sysop's first name
    "SYSOP",             // 3 sysop's last name
    "COM2",              // 4 port
    "14400 BAUD,N,8,1",  // 5 speed and data format
    " 0",                // 6
    "JOHN",              // 7 first name
    "SMITH",             // 8 last name
    "SPRINGFIELD, IL",   // 9 city
    "1",                 // 10 graphics
    "100",               // 11 security level
    "45",                // 12 minutes left
    "-1",                // 13 optional
};

inline const std::vector<std::string> kCallinfoLines = {
    "JOHN SMITH",       // 1 full name
    "3",                // 2 speed code: 9600
    "SPRINGFIELD, IL",  // 3 city
    "100",              // 4 security level
    "45",               // 5 minutes left
    "COLOR",            // 6 graphics
    "SECRET",           // 7 password
    "17",               // 8 user record
    "5",                // 9 minutes used
    "0",                // 10
    "21:05  12-20-93",  // 11 logon time first
    "12-20-93",         // 12
    "3",                // 13 files today
    "2048",             // 14 daily limit K
    "150.5",            // 15 K today
    "0",                // 16
    "217-555-0142",     // 17 home phone
    "12/19/93",         // 18 last call
    "N",                // 19 expert
    "Z",                // 20 protocol
    "12/01/93",         // 21 last scan
    "42",               // 22 times on
    "24",               // 23 page length
    "0",                // 24
    "12",               // 25 uploads
    "34",               // 26 downloads
    "1",                // 27
    "REMOTE",           // 28
    "COM2:",            // 29 port
    "01/15/60",         // 30 birth date
    "19200",            // 31 port speed
    "0",                // 32
    "V.42BIS/MNP",      // 33 modem link
    "0",                // 34
    "2",                // 35 node
    "0",                // 36
};

inline const std::vector<std::string> kChainLines = {
    "5",                  // 1 user number
    "Moneybags",          // 2 alias
    "  John Smith  ",     // 3 name
    "KC9XYZ",             // 4 callsign
    "34",                 // 5 age
    "M",                  // 6 sex
    "1200",               // 7 gold
    "12/19/93",           // 8 last call
    "80",                 // 9 screen width
    "25",                 // 10 screen lines
    "100",                // 11 security level
    "0",                  // 12 co-sysop
    "0",                  // 13 sysop
    "1",                  // 14 ANSI
    "1",                  // 15 remote
    "3600",               // 16 seconds left
    "C:\\BBS\\GFILES\\",  // 17
    "C:\\BBS\\DATA\\",    // 18
    "931220.LOG",         // 19
    "14400",              // 20 speed
    "1",                  // 21 port
    "Chalkboard BBS",     // 22
    "The Sysop",          // 23
    "75600",              // 24 logon at 21:00:00
    "300",                // 25 seconds on
    "1500",               // 26 K uploaded
    "12",                 // 27 uploads
    "2750.5",             // 28 K downloaded
    "34",                 // 29 downloads
    "14400,N,8,1",        // 30 data format
};

inline const std::vector<std::string> kSfdoorsLines = {
    "17",               // 1 user number
    " Jane Doe ",       // 2 full name
    "SECRET",           // 3 password
    "Jane",             // 4 first name
    "2400",             // 5 speed
    "2",                // 6 port
    "45",               // 7 minutes left
    "100",              // 8
    "C:\\BBS\\",        // 9
    "TRUE",             // 10 ANSI
    "50",               // 11 security level
    "3",                // 12 uploads
    "7",                // 13 downloads
    "0",                // 14
    "75600",            // 15 logon, seconds
    "999",              // 16
    "FALSE",            // 17
    "FALSE",            // 18
    "1",                // 19
    "C:\\BBS\\FILES",   // 20
    "TRUE",             // 21 error-correcting
    "FALSE",            // 22
    "0",                // 23
    "2",                // 24 node
    "1",                // 25
    "60",               // 26
    "0",                // 27
    "150.5",            // 28 K downloaded today
    "1500",             // 29 K uploaded
    "2750.25",          // 30 K downloaded
    "217-555-0142",     // 31 phone
    "Springfield, IL",  // 32 city
};

// A caller on a telnet socket, descriptor 7; blanks around some lines, which
// are read trimmed and written back as they were.
inline const std::vector<std::string> kDoor32Lines = {
    "2",                    // 1 comm type: telnet
    " 7",                   // 2 socket handle
    "38400",                // 3 baud rate
    "Chalkboard BBS 2.10",  // 4 BBS software and version
    "17",                   // 5 user record
    "  John Smith ",        // 6 real name
    "Moneybags",            // 7 alias
    "100",                  // 8 security level
    "45",                   // 9 minutes left
    "1",                    // 10 emulation: ANSI
    "3",                    // 11 node
};

// A record built by offset, with a recognisable filler in the bytes nobody
// names so that a writer touching them shows.
struct Bytes {
  std::string b;
  explicit Bytes(size_t size) : b(size, '\0') {
    for (size_t i = 0; i < size; ++i) b[i] = static_cast<char>(0xA0 + i % 37);
  }
  Bytes& text(size_t at, std::string_view t) {
    b.replace(at, t.size(), t);
    return *this;
  }
  Bytes& int16(size_t at, int value) {
    b[at] = static_cast<char>(value & 0xFF);
    b[at + 1] = static_cast<char>((value >> 8) & 0xFF);
    return *this;
  }
  Bytes& int32(size_t at, int64_t value) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return *this;
  }
  Bytes& byte(size_t at, int value) {
    b[at] = static_cast<char>(value);
    return *this;
  }
  // A text field padded with blanks to its width.
  Bytes& padded(size_t at, size_t width, std::string_view t) {
    return text(at, std::string(t) + std::string(width - t.size(), ' '));
  }
  // A zero-ended text field.
  Bytes& zeroEnded(size_t at, size_t width, std::string_view t) {
    return text(at, std::string(t) + std::string(width - t.size(), '\0'));
  }
};

// PCBOARD.SYS of a caller on COM2 at 14400 (user record 17).
inline Bytes pcboardSys() {
  Bytes r(128);
  r.text(0, "-1").text(2, " 0").text(4, "-1").text(6, " 0");  // display, printer, bell, alarm
  r.text(8, " ").text(9, "-1").text(11, "Y").text(12, "A");   // sysop flag, EC, graphics, chat
  r.text(13, "19200").text(18, "14400").int16(23, 17);
  r.padded(25, 15, "JOHN").padded(40, 12, "SECRET");
  r.int16(52, 21 * 60 + 5).int16(54, 0).text(56, "21:05").int16(63, 100);
  r.padded(84, 25, "JOHN SMITH").int16(109, 45).byte(111, 3).text(125, "2");
  return r;
}

// The caller's record (number 17) of PCBoard's users file.
inline Bytes usersFileRecord() {
  Bytes r(400);
  r.padded(25, 24, "SPRINGFIELD, IL").padded(61, 13, "217-555-0199").padded(74, 13, "217-555-0142");
  r.text(87, "931219").text(98, "Y").text(99, "Z").text(101, "931201");
  r.byte(107, 110).int16(108, 42).byte(110, 24).int16(111, 12).int16(113, 34);
  r.padded(123, 30, "Likes stocks").text(185, "991231");
  return r;
}

inline Bytes usersSys() {
  Bytes r(258);
  r.byte(39, 0);
  r.zeroEnded(40, 26, "GEORGINA ");  // eight letters and a blank, zeros to offset 65
  r.zeroEnded(66, 25, "SHELBYVILLE").zeroEnded(91, 13, "HUSH");
  r.padded(104, 14, "217-555-0111").padded(118, 14, "217-555-0122");
  r.byte(140, 1).text(141, "G").int16(145, 90).int16(147, 7).byte(149, 23);
  r.int16(150, 5).int16(152, 6).int32(154, 123456);
  r.zeroEnded(158, 31, "Plays the market");
  r.int16(220, 30).int16(226, 4).int32(228, 7654321).int32(232, 1234567).byte(236, 0);
  r.int32(250, 65536 + 7).int32(254, 65537);
  return r;
}

// PCBOARD.DAT: 95 lines, line 29 naming the users file at usersPath.
inline std::string pcboardDat(const std::string& usersPath) {
  std::string text;
  for (int i = 1; i <= 95; ++i) {
    text += (i == 29 ? usersPath : "line " + std::to_string(i)) + "\r\n";
  }
  return text;
}

// The users file: 20 records, the caller's the 17th.
inline std::string usersFile() {
  std::string records;
  for (int n = 1; n <= 20; ++n) records += n == 17 ? usersFileRecord().b : Bytes(400).b;
  return records;
}

}  // namespace drop_file_test
