// The caller's clock and the status rows: the time arithmetic around
// midnight, the inactivity limit and its message, the number formats of the
// rows, the rows and the key help as the sysop sees them in the console
// model, and the two ways a session ends from here.
#include "door/status_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "caller_line.h"
#include "door/caller_clock.h"
#include "door/door.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/serial.h"
#include "support/fake_clock.h"

namespace {

TEST(SessionTimes, MinutesAcrossMidnightAndTheFloor) {
  struct Case {
    const char* name;
    int now, start, logon, limit, adjustment;
    int elapsed, used, left;
  };
  const std::vector<Case> cases = {
      {"same day", 620, 600, 590, 60, 0, 20, 30, 40},
      {"door from 23:50 with 30 minutes, at 00:05", 5, 1430, 1430, 30, 0, 15, 15, 15},
      {"logon 23:58, door 23:59, at 00:03", 3, 1439, 1438, 60, 0, 4, 5, 56},
      {"logon 23:58, door after midnight, at 00:03", 3, 1, 1438, 60, 0, 2, 5, 58},
      {"two minutes left", 608, 600, 600, 10, 0, 8, 8, 2},
      {"one minute left", 609, 600, 600, 10, 0, 9, 9, 1},
      {"used up exactly", 610, 600, 600, 10, 0, 10, 10, 0},
      {"overdrawn stays 0", 615, 600, 600, 10, 0, 15, 15, 0},
      {"sysop gave 5 minutes", 615, 600, 600, 10, -5, 15, 15, 0},
      {"sysop gave 10 minutes", 615, 600, 600, 10, -10, 15, 15, 5},
      {"sysop took 20 minutes", 600, 600, 600, 30, 20, 0, 0, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SessionTimes t = ComputeSessionTimes(c.now, c.start, c.logon, c.limit, c.adjustment);
    EXPECT_EQ(t.elapsedMinutes, c.elapsed);
    EXPECT_EQ(t.minutesUsed, c.used);
    EXPECT_EQ(t.timeLeft, c.left);
  }
}

TEST(SessionTimes, IdleSecondsCountThePassOfMidnight) {
  EXPECT_DOUBLE_EQ(IdleSeconds(20, 86390), 30);          // 23:59:50 to 00:00:20
  EXPECT_DOUBLE_EQ(IdleSeconds(36240.5, 36000), 240.5);  // same day
  EXPECT_DOUBLE_EQ(IdleSeconds(100, 100), 0);
}

TEST(Inactivity, LimitBelowAMinuteCountsAsFive) {
  EXPECT_EQ(EffectiveInactivityLimit(59), 300);
  EXPECT_EQ(EffectiveInactivityLimit(0), 300);
  EXPECT_EQ(EffectiveInactivityLimit(60), 60);
  EXPECT_EQ(EffectiveInactivityLimit(240), 240);
}

TEST(Inactivity, MessageNamesMinutesAndHundredths) {
  EXPECT_EQ(InactivityMessage(240), "Keyboard timeout after 4.0 minutes . . .");
  struct Case {
    int limit;
    const char* number;
  };
  // Hundredths below 10 are written without a leading zero.
  const std::vector<Case> cases = {{90, " 1.50"},  {63, " 1.5"},  {60, " 1.0"},
                                   {119, " 1.98"}, {300, " 5.0"}, {3600, " 60.0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    EXPECT_EQ(InactivityMessage(c.limit),
              std::string("Keyboard timeout after") + c.number + " minutes . . .");
  }
}

TEST(StatusNumbers, TimesOnFormats) {
  struct Case {
    int value;
    const char* text;
  };
  const std::vector<Case> cases = {
      {5, " 5 "},      {0, " 0 "},        {10, "10"},        {99, "99"},
      {100, "100"},    {999, "999"},      {1000, "1,000"},   {1234, "1,234"},
      {9999, "9,999"}, {10000, "10,000"}, {12345, "12,345"}, {32767, "32,767"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(TimesOnText(c.value), c.text);
  }
}

TEST(StatusNumbers, RightAlignedFieldsMarkOverflow) {
  EXPECT_EQ(FormatRightAligned(5, 3, false), "  5");
  EXPECT_EQ(FormatRightAligned(15, 3, false), " 15");
  EXPECT_EQ(FormatRightAligned(999, 3, false), "999");
  EXPECT_EQ(FormatRightAligned(1415, 3, false), "%1415");
  EXPECT_EQ(FormatRightAligned(-5, 3, false), " -5");
  EXPECT_EQ(FormatRightAligned(123456, 6, true), "%123,456");
}

// The rows as a string of 80 columns with texts placed at their columns.
class Row {
 public:
  Row& At(int col, const std::string& text) {
    text_.replace(static_cast<size_t>(col - 1), text.size(), text);
    return *this;
  }
  const std::string& Text() const { return text_; }

 private:
  std::string text_ = std::string(80, ' ');
};

// A caller 15 minutes into a 60-minute visit: logon 14:05, door at 14:10.
class StatusRows : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDoorTerminal();
    CallerInfo = CallerInfoRecord{};
    CallerInfo.LocalDisplay = -1;
    CallerInfo.AnsiTerminal = -1;
    CallerInfo.Node = 7;
    CallerInfo.ConnectSpeed = "2400";
    CallerInfo.ErrorCorrected = -1;
    CallerInfo.FullName = "John Smith";
    CallerInfo.DoorName = "Tickora";
    CallerInfo.DoorVersion = " V1.1";
    CallerInfo.LogonTimeText = "14:05";
    CallerInfo.LogonMinute = 845;
    CallerInfo.TimeLimit = 60;
    CallerInfo.LastCallDate = "12-19-26";
    CallerInfo.SecurityLevel = 110;
    CallerInfo.TimesOn = 5;
    CallerInfo.Uploads = 3;
    CallerInfo.Downloads = 12;
    CallerInfo.DropFileKind = DropKind::DoorSys;
    DoorOptions = DoorOptionsRecord{};
    SessionClock = SessionClockRecord{};
    SessionClock.startMinute = 850;
    SessionClock.inactivityLimit = 240;
    CursorRow = 12;
    CursorCol = 30;
  }

  // 14:20: 15 minutes used, 50 left.
  static void Refresh() { RefreshStatusLineAt(860, "14:20"); }

  static std::string Row25(const std::string& letter, const std::string& sec,
                           const std::string& left) {
    return Row()
        .At(1, letter)
        .At(3, "(12-19-26)  ")
        .At(15, sec)
        .At(27, "Times On= 5   Up:Dn=3:12")
        .At(60, "HOME=Help")
        .At(71, left)
        .At(75, "14:20")
        .Text();
  }

  static void ExpectNormalStateRestored() {
    EXPECT_EQ(ConsoleAttribute(), ConsoleMakeAttribute(7, 0));
    EXPECT_EQ(ConsoleCursorRow(), CursorRow);
    EXPECT_EQ(ConsoleCursorCol(), CursorCol);
    EXPECT_TRUE(ScrollingRegionIs(1, 23));
  }
};

TEST_F(StatusRows, DrawsEveryFieldAtItsColumn) {
  Refresh();
  EXPECT_EQ(ConsoleRowText(24), Row()
                                    .At(1, "7 (2400E) John Smith")
                                    .At(33, "Tickora V1.1")
                                    .At(71, " 15")
                                    .At(75, "14:05")
                                    .Text());
  EXPECT_EQ(ConsoleRowText(25), Row25("G", "Sec(0)=110", " 50"));

  const unsigned char nodeColour = ConsoleMakeAttribute(14, 4);
  const unsigned char rowColour = ConsoleMakeAttribute(0, 7);
  EXPECT_EQ(ConsoleReadCell(24, 1).attr, nodeColour);
  EXPECT_EQ(ConsoleReadCell(24, 2).attr, nodeColour);
  EXPECT_EQ(ConsoleReadCell(24, 3).attr, rowColour);
  EXPECT_EQ(ConsoleReadCell(24, 33).attr, rowColour);
  EXPECT_EQ(ConsoleReadCell(25, 79).attr, rowColour);
  // Nothing is printed at column 74 outside a PCBoard session.
  EXPECT_EQ(ConsoleReadCell(24, 74).attr, ConsoleMakeAttribute(7, 0));
  ExpectNormalStateRestored();
}

TEST_F(StatusRows, FieldVariants) {
  struct Case {
    const char* name;
    void (*setUp)();
    std::string row24;
    std::string row25;
  };
  const std::vector<Case> cases = {
      {"two-digit node", [] { CallerInfo.Node = 12; },
       Row()
           .At(1, "12(2400E) John Smith")
           .At(33, "Tickora V1.1")
           .At(71, " 15")
           .At(75, "14:05")
           .Text(),
       Row25("G", "Sec(0)=110", " 50")},
      {"local session shows no E",
       [] {
         SessionMode.LocalMode = 1;
         CallerInfo.ConnectSpeed = "LOCAL";
       },
       Row()
           .At(1, "7 (LOCAL) John Smith")
           .At(33, "Tickora V1.1")
           .At(71, " 15")
           .At(75, "14:05")
           .Text(),
       Row25("G", "Sec(0)=110", " 50")},
      {"a socket over a local drop file names the line",
       [] {
         DoorOptions.line = CallerLineKind::Socket;
         CallerInfo.ConnectSpeed = "LOCAL";
       },
       Row()
           .At(1, "7 (TELNET) John Smith")
           .At(33, "Tickora V1.1")
           .At(71, " 15")
           .At(75, "14:05")
           .Text(),
       Row25("G", "Sec(0)=110", " 50")},
      {"no error correction", [] { CallerInfo.ErrorCorrected = 0; },
       Row()
           .At(1, "7 (2400) John Smith")
           .At(33, "Tickora V1.1")
           .At(71, " 15")
           .At(75, "14:05")
           .Text(),
       Row25("G", "Sec(0)=110", " 50")},
      {"long name pushes the door name",
       [] { CallerInfo.FullName = "Bartholomew Fitzgerald-Vanderbilt"; },
       Row()
           .At(1, "7 (2400E) Bartholomew Fitzgerald-Vanderbilt")
           .At(46, "Tickora V1.1")
           .At(71, " 15")
           .At(75, "14:05")
           .Text(),
       Row25("G", "Sec(0)=110", " 50")},
      {"name leaving the cursor on the door column",
       [] { CallerInfo.FullName = "Anna Maria Jones-Lopez"; },
       Row()
           .At(1, "7 (2400E) Anna Maria Jones-Lopez")
           .At(33, "Tickora V1.1")
           .At(71, " 15")
           .At(75, "14:05")
           .Text(),
       Row25("G", "Sec(0)=110", " 50")},
      {"name leaving the cursor one past the door column",
       [] { CallerInfo.FullName = "Annie Maria Jones-Lopez"; },
       Row()
           .At(1, "7 (2400E) Annie Maria Jones-Lopez")
           .At(36, "Tickora V1.1")
           .At(71, " 15")
           .At(75, "14:05")
           .Text(),
       Row25("G", "Sec(0)=110", " 50")},
      {"plain terminal, negative level, time given",
       [] {
         CallerInfo.AnsiTerminal = 0;
         CallerInfo.SecurityLevel = -3;
         SessionClock.timeAdjustment = -100;
       },
       Row()
           .At(1, "7 (2400E) John Smith")
           .At(33, "Tickora V1.1")
           .At(71, " 15")
           .At(75, "14:05")
           .Text(),
       Row25("A", "Sec(0)=-3", "150")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.setUp();
    Refresh();
    EXPECT_EQ(ConsoleRowText(24), c.row24);
    EXPECT_EQ(ConsoleRowText(25), c.row25);
  }
}

TEST_F(StatusRows, PcbSessionShowsTheBlinkingSysopFlag) {
  CallerInfo.DropFileKind = DropKind::PcboardSys;
  CallerInfo.PcbSysopFlag = "X";
  Refresh();
  EXPECT_EQ(ScreenText(24, 71, 9), " 15X14:05");
  EXPECT_EQ(ConsoleReadCell(24, 74).attr, ConsoleMakeAttribute(16, 7));
  EXPECT_EQ(ConsoleReadCell(24, 75).attr, ConsoleMakeAttribute(0, 7));
}

// The minutes come from the clock and the records, drawn or not.
TEST_F(StatusRows, DisplayOffDrawsNothingAndTheMinutesStillCount) {
  CallerInfo.LocalDisplay = 0;
  Refresh();
  const SessionTimes times = SessionTimesAt(860);
  EXPECT_EQ(times.elapsedMinutes, 10);
  EXPECT_EQ(times.minutesUsed, 15);
  EXPECT_EQ(times.timeLeft, 50);
  FakeClock clock(14, 20);
  EXPECT_EQ(CurrentSessionTimes().timeLeft, 50);
  EXPECT_EQ(ConsoleRowText(24), std::string(80, ' '));
  EXPECT_EQ(ConsoleRowText(25), std::string(80, ' '));
}

TEST_F(StatusRows, AdjustmentsRedrawTheRows) {
  FakeClock clock(14, 20);
  AdjustTime(5);
  EXPECT_EQ(SessionClock.timeAdjustment, -5);
  EXPECT_EQ(ScreenText(25, 71, 3), " 55");
  AdjustTime(-20);
  EXPECT_EQ(SessionClock.timeAdjustment, 15);
  AdjustLevel(-1);
  EXPECT_EQ(CallerInfo.SecurityLevel, 109);
  // 60 minutes, 10 of them in the door, 15 taken by the sysop.
  EXPECT_EQ(CurrentSessionTimes().timeLeft, 35);
  EXPECT_EQ(ScreenText(25, 15, 10), "Sec(0)=109");
  EXPECT_EQ(ScreenText(25, 71, 9), " 35 14:20");
  ExpectNormalStateRestored();
}

struct HelpVariant {
  const char* name;
  DropKind kind;
  std::string row24;
};

TEST_F(StatusRows, KeyHelpFillsSeventyNineColumns) {
  const std::string fKeys =
      "  F3=Print[N]  F4=Page[Y]  F5=Shell  F7=Alarm[N]  F8=Dump  F9=Display  F10=Chat";
  const std::vector<HelpVariant> variants = {
      {"PCBoard", DropKind::PcboardSys,
       "7 ALT-N = NEXT   ALT-X = DOS    \x18 = Time+   \x19 = Time-   \x1a = Level+   \x1b = "
       "Level-"},
      {"other BBS", DropKind::DoorSys,
       "7  \x18 = Add Time     \x19 = Subtract Time     \x1a = Add Level     \x1b = Subtract "
       "Level "},
  };
  for (const HelpVariant& v : variants) {
    SCOPED_TRACE(v.name);
    SetUp();
    CallerInfo.DropFileKind = v.kind;
    CallerInfo.PageBell = -1;
    Refresh();
    ToggleSysopHelp();
    EXPECT_TRUE(SessionClock.sysopHelpShown);
    ASSERT_EQ(v.row24.size(), 79u);
    EXPECT_EQ(ConsoleRowText(24), v.row24 + " ");
    EXPECT_EQ(ConsoleRowText(25), fKeys + " ");
    EXPECT_EQ(ConsoleReadCell(24, 1).attr, ConsoleMakeAttribute(14, 4));
    EXPECT_EQ(ConsoleReadCell(24, 80).attr, ConsoleMakeAttribute(0, 7));
    EXPECT_EQ(ConsoleReadCell(25, 80).attr, ConsoleMakeAttribute(0, 7));
    ExpectNormalStateRestored();
    EXPECT_TRUE(ConsoleCursorVisible());

    // HOME again brings the status display back.
    ToggleSysopHelp();
    EXPECT_FALSE(SessionClock.sysopHelpShown);
    EXPECT_EQ(ScreenText(25, 60, 9), "HOME=Help");
    EXPECT_EQ(ScreenText(24, 33, 12), "Tickora V1.1");
    EXPECT_EQ(ConsoleReadCell(25, 80).attr, ConsoleMakeAttribute(0, 7));
    ExpectNormalStateRestored();
  }
}

TEST_F(StatusRows, RefreshReplacesTheKeyHelp) {
  ToggleSysopHelp();
  Refresh();
  EXPECT_FALSE(SessionClock.sysopHelpShown);
  EXPECT_EQ(ConsoleRowText(25), Row25("G", "Sec(0)=110", " 50"));
  // The blanks between the fields are the fill, black on white.
  EXPECT_EQ(ConsoleReadCell(24, 60).ch, ' ');
  EXPECT_EQ(ConsoleReadCell(24, 60).attr, ConsoleMakeAttribute(0, 7));
}

TEST_F(StatusRows, KeyHelpKeepsTheCursorInTheTextArea) {
  CursorRow = 25;
  CursorCol = 4;
  ToggleSysopHelp();
  EXPECT_EQ(CursorRow, 23);
  EXPECT_EQ(ConsoleCursorRow(), 23);
  EXPECT_EQ(ConsoleCursorCol(), 4);
}

TEST_F(StatusRows, HomeWithDisplayOffOnlyFlips) {
  CallerInfo.LocalDisplay = 0;
  ToggleSysopHelp();
  EXPECT_TRUE(SessionClock.sysopHelpShown);
  ToggleSysopHelp();
  EXPECT_FALSE(SessionClock.sysopHelpShown);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(ConsoleRowText(row), std::string(80, ' '));
}

// A local session where only the clock matters (no port refresh).
class Idle : public StatusRows {
 protected:
  void SetUp() override {
    StatusRows::SetUp();
    SessionMode.LocalMode = 1;
    CallerInfo.ConnectSpeed = "LOCAL";
  }
};

TEST_F(Idle, ExactlyTheLimitGoesOn) {
  CheckInactivityAt(36000, 36240);
  CheckInactivityAt(86390, 230);  // across midnight
  SessionClock.inactivityLimit = 30;
  CheckInactivityAt(36000, 36200);
  EXPECT_EQ(SessionClock.inactivityLimit, 300);
}

TEST_F(Idle, LocalSessionNeverRefreshesThePort) {
  CheckInactivityAt(36000, 36052);
  EXPECT_FALSE(SerialIsOpen());
  EXPECT_EQ(SessionMode.LocalMode, 1);
}

TEST_F(Idle, OneSecondPastTheLimitEndsTheSession) {
  CallerLine line;
  ASSERT_TRUE(line.Opened());
  SessionMode.LocalMode = 0;
  CallerInfo.ConnectSpeed = "2400";
  CallerInfo.AnsiTerminal = 0;
  CallerInfo.ColourGraphics = 0;
  CallerInfo.DropFileKind = DropKind::None;
  const double start = MonotonicSeconds();
  EXPECT_TRUE(EndsProgram([] { CheckInactivityAt(36000, 36241); }));
  // The message stays up three seconds before the exit.
  EXPECT_GE(MonotonicSeconds() - start, 3.0);
  const std::string sent = line.Received();
  const std::string expected = "\r\n\r\nKeyboard timeout after 4.0 minutes . . .\x07\r\n";
  EXPECT_EQ(sent.substr(0, expected.size()), expected);
  // The session ends through the exit with its closing messages.
  EXPECT_NE(sent.find("Thank you for using"), std::string::npos);
}

TEST_F(Idle, RefreshWindowMakesAFallenBackSessionRemoteAgain) {
  CallerLine line;
  ASSERT_TRUE(line.Opened());
  // The port had failed and the session fell back to local mode.
  SessionMode.LocalMode = 1;
  CallerInfo.ConnectSpeed = "2400";
  CallerInfo.ComPort = 1;
  SerialArmCarrierEvent(false);
  CheckInactivityAt(36000, 36052);
  EXPECT_EQ(SessionMode.LocalMode, 0);
  EXPECT_TRUE(SerialIsOpen());
  EXPECT_TRUE(CarrierEventArmed());
  SerialArmCarrierEvent(false);
}

// The windows include their bounds; each refreshes the line once per idle
// spell (a working line is left open as it is).
TEST_F(Idle, RefreshWindowsIncludeTheirBoundsAndRefreshOnce) {
  CallerLine line;
  ASSERT_TRUE(line.Opened());
  CallerInfo.ConnectSpeed = "2400";
  struct Case {
    double idle;
    bool refreshed;
  } cases[] = {{50.0, true},   {52.5, true},  {55.0, true},  {110.0, true},
               {115.0, true},  {49.9, false}, {55.1, false}, {109.9, false},
               {115.1, false}, {0.0, false},  {240.0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.idle);
    CallerClockReset();
    SessionMode.LocalMode = 1;
    CheckInactivityAt(36000, 36000 + c.idle);
    EXPECT_EQ(SessionMode.LocalMode, c.refreshed ? 0 : 1);
    SessionMode.LocalMode = 1;
    CheckInactivityAt(36000, 36000 + c.idle);
    EXPECT_EQ(SessionMode.LocalMode, 1) << "a second refresh in the same window";
  }
  // The working line was looked at, never closed and opened again.
  EXPECT_FALSE(line.State().closed);
  EXPECT_TRUE(SerialIsOpen());
  SerialArmCarrierEvent(false);
}

TEST_F(Idle, OutsideTheWindowsThePortIsLeftAlone) {
  CallerLine line;
  ASSERT_TRUE(line.Opened());
  SessionMode.LocalMode = 0;
  CallerInfo.ConnectSpeed = "2400";
  CallerInfo.ComPort = 1;
  SerialArmCarrierEvent(true);
  CheckInactivityAt(36000, 36056);
  CheckInactivityAt(36000, 36109);
  EXPECT_TRUE(SerialIsOpen());
  EXPECT_TRUE(CarrierEventArmed());
  SerialArmCarrierEvent(false);
}

TEST_F(StatusRows, TickWithTwoMinutesLeftGoesOn) {
  FakeClock clock(14, 20);
  CallerInfo.TimeLimit = 12;  // 10 minutes in the door, 2 left
  TimeTick();
  EXPECT_EQ(ScreenText(25, 71, 9), "  2 14:20");
  ExpectNormalStateRestored();
}

TEST_F(StatusRows, TickWithOneMinuteLeftEndsTheSession) {
  CallerLine line;
  ASSERT_TRUE(line.Opened());
  CallerInfo.AnsiTerminal = 0;
  CallerInfo.ColourGraphics = 0;
  CallerInfo.DropFileKind = DropKind::None;
  FakeClock clock(14, 20);
  CallerInfo.TimeLimit = 11;  // 10 minutes in the door, 1 left
  EXPECT_TRUE(EndsProgram(TimeTick));
  const std::string sent = line.Received();
  const std::string expected = "\r\nSorry, but your time has expired!\x07\r\n";
  EXPECT_EQ(sent.substr(0, expected.size()), expected);
  EXPECT_NE(sent.find("Thank you for using"), std::string::npos);
}

}  // namespace
