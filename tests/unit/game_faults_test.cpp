// The game under faults: whole scripted visits (a new investor, a returning
// player, a market file that is missing) in which each open, read, write,
// fsync, rename and close of stock.dat, Users.Dat, the drop file, the
// top-ten data file and bulletins, the journal, the lock file and
// VANTORY.ERR fails in turn, each in a run of its own, with ENOSPC, with
// EIO, with a short write and with EINTR; and in which the caller hangs up
// before each write to the line in turn.
//
// After every run, and again once the next node's start has completed what
// the run left (its journal, its temporaries): the door ended with code 0;
// no file is torn; the market and the player's record are what some of the
// visit's trades leave, each made once or not at all, and a trade the visit
// went on without was told to the caller; the ending's files (the list, the
// last player, the record's date and stock value) are all saved or none; a
// visit that came out other than without the fault is reported in
// VANTORY.ERR (or, when that log is what failed, in the system log and on
// standard error) and, once the caller's line is open, an ending not saved
// is told to the caller with the drop file written back; an EINTR is retried
// and leaves the very visit the fault-free run had.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "door/state.h"
#include "drop_file_samples.h"
#include "game/accounts.h"
#include "game/file_market.h"
#include "game/market.h"
#include "game/market_rules.h"
#include "platform/journal.h"
#include "support/scripted_game.h"

namespace {

using namespace scripted;
using Files = std::map<std::string, std::string>;

std::string dosText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string recordBytes(const PlayerRecord& record) {
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

std::string today() {
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%m-%d-%Y", &local);
  return text;
}

// The market every visit starts from: ST1..ST24, 1000 shares each, Ed
// holding 100 of ST1 and 50 of ST2.
std::string startingMarket() {
  MarketHeaderRecord header;
  header.sessionNumber = 3;
  header.lastPlayer = "Somebody Else";
  StockTableRecord table;
  long long base = 0;
  for (int k = 1; k <= kStockCount; ++k) {
    StockEntry& s = table[k];
    s.name = "ST" + std::to_string(k);
    s.quote = s.high = s.low = static_cast<int16_t>(10 + 3 * k);
    s.issued = 1000;
    s.available = 1000 - (k == 1 ? 100 : k == 2 ? 50 : 0);
    s.owners = k <= 2 ? 1 : 0;
    base += static_cast<long long>(s.quote) * s.issued;
  }
  header.baseValue = static_cast<int32_t>(base);
  header.totalShares = 24000;
  return MarketFileTextOf(header, table);
}

PlayerRecord edsRecord() {
  PlayerRecord ed = NewPlayerRecord("Ed Returning", "12-01-2026");
  ed.skillLevel = 120;
  ed.cash = 7000;
  ed.holdings[0] = {100, 1300};
  ed.holdings[1] = {50, 800};
  return ed;
}

std::string doorSys(const std::string& caller) {
  std::vector<std::string> lines = drop_file_test::kDoorSysLines;
  lines[0] = "COM1:";
  lines[9] = caller;
  return dosText(lines);
}

std::vector<Step> trade(const std::string& command, int stock, int count) {
  const std::string prompt = command == "b" ? "Enter Stock Number To Buy (0 = Exit)"
                                            : "Enter Stock Number To Sell (0 = Exit)";
  return {{"<Q>uit", command},
          {prompt, std::to_string(stock) + "\r"},
          {"Enter Number Shares Of ", std::to_string(count) + "\r"},
          {prompt, "0\r"}};
}

struct Scenario {
  const char* name;
  std::string player;  // empty: no visit gets that far
  bool newInvestor = false;
  Files start;
  std::string dropFile;
  std::vector<Step> script;
  std::vector<TradeOrder> trades;  // the script's, at the quotes it sees
};

Scenario newInvestor() {
  Scenario s{"a new investor", "Nina Newcomer", true, {}, doorSys("Nina Newcomer"), {}, {}};
  s.start = {{"stock.dat", startingMarket()},
             {"Users.Dat", recordBytes(edsRecord())},
             {"Tickora.BUL", dosText({"Tickora.BLT", " 130 ,Ann", " 110 ,Flo", " 90 ,Gus",
                                      " 0 ,NO NAME", " 0 ,NO NAME", " 0 ,NO NAME", " 0 ,NO NAME",
                                      " 0 ,NO NAME", " 0 ,NO NAME", " 0 ,NO NAME"})},
             {"TICKORA.CLR", "Welcome to the market.\r\n"}};
  s.script = {{"to Continue", "\r"}, {"to Continue", "\r"}};
  for (const auto& steps : {trade("b", 1, 10), trade("s", 1, 4), trade("b", 3, 5)}) {
    s.script.insert(s.script.end(), steps.begin(), steps.end());
  }
  s.trades = {{TradeSide::Buy, 1, 10, 13}, {TradeSide::Sell, 1, 4, 13}, {TradeSide::Buy, 3, 5, 19}};
  s.script.push_back({"<Q>uit", "q"});
  s.script.push_back({"Would you like to see the Top Ten List?", "y"});
  s.script.push_back({"to Continue", "\r"});
  return s;
}

Scenario returningPlayer() {
  Scenario s = newInvestor();
  s.name = "a returning player";
  s.player = "Ed Returning";
  s.newInvestor = false;
  s.dropFile = doorSys("Ed Returning");
  s.script = {{"to Continue", "\r"}, {"to Continue", "\r"}, {"to Continue", "\r"}};
  for (const auto& steps : {trade("b", 2, 3), trade("s", 1, 20)})
    s.script.insert(s.script.end(), steps.begin(), steps.end());
  s.trades = {{TradeSide::Buy, 2, 3, 16}, {TradeSide::Sell, 1, 20, 13}};
  s.script.push_back({"<Q>uit", "q"});
  s.script.push_back({"Would you like to see the Top Ten List?", "n"});
  return s;
}

// No stock.dat: the visit fails at the market's loading and is logged.
Scenario missingMarket() {
  Scenario s = newInvestor();
  s.name = "a missing market";
  s.start.erase("stock.dat");
  s.script.clear();
  s.trades.clear();
  return s;
}

// What the fault-free run of a scenario left.
struct Baseline {
  RunResult run;
  Files files;
  std::string dropFile;
};

bool isLogLine(const std::string& line) {
  return line.rfind("Vantory: ERROR # ", 0) == 0 && line.find(" ON ") != std::string::npos &&
         line.find(" AT ") != std::string::npos;
}

// The counts of what the runs of a test came to, printed at its end.
struct Tally {
  int runs = 0;
  std::map<std::string, int> outcomes;
  void Print(const char* kind) const {
    std::cout << "[ faults   ] " << kind << ": " << runs << " runs;";
    for (const auto& [outcome, count] : outcomes)
      std::cout << " " << count << " " << outcome << ";";
    std::cout << "\n";
  }
};

class GameFaults : public ::testing::Test {
 protected:
  Baseline RunFaultFree(const Scenario& s) {
    dir_.Lay(s.start, s.dropFile);
    Baseline b;
    b.run = RunSession(dir_, s.script, {});
    b.files = dir_.DoorFiles();
    b.dropFile = ReadAll(dir_.node() + "/DOOR.SYS");
    return b;
  }

  // One run of a test: the scenario, its fault-free run, the fault.
  struct Job {
    const Scenario* scenario;
    const Baseline* baseline;
    FaultSpec fault;
    std::string what;
  };

  // Runs the jobs a few at a time, each in a directory of its own, and
  // checks what each left.
  void RunAll(const std::vector<Job>& jobs, Tally& tally) {
    constexpr size_t kAtOnce = 3;
    struct Slot {
      std::unique_ptr<RunDirectory> dir = std::make_unique<RunDirectory>();
      PendingRun run;
      const Job* job = nullptr;
    };
    std::vector<Slot> slots(kAtOnce);
    size_t next = 0;
    size_t running = 0;
    while (next < jobs.size() || running > 0) {
      for (Slot& slot : slots) {
        if (slot.job != nullptr || next >= jobs.size()) continue;
        slot.job = &jobs[next++];
        slot.dir->Lay(slot.job->scenario->start, slot.job->scenario->dropFile);
        slot.run = StartSession(*slot.dir, slot.job->scenario->script, slot.job->fault);
        ++running;
      }
      int status = 0;
      const pid_t pid = waitpid(-1, &status, 0);
      for (Slot& slot : slots) {
        if (slot.job == nullptr || slot.run.pid != pid) continue;
        const RunResult run = FinishSession(slot.run, &status);
        ++tally.runs;
        const std::string problem = Examine(*slot.job, run, *slot.dir, tally);
        EXPECT_EQ(problem, "") << slot.job->what;
        slot.job = nullptr;
        --running;
      }
    }
  }

  // What a run left, as the next node finds it before its start does
  // anything; then what the next start makes of it. "" when all holds.
  std::string Examine(const Job& job, const RunResult& run, const RunDirectory& dir, Tally& tally) {
    const Scenario& s = *job.scenario;
    const Baseline& b = *job.baseline;
    if (!run.EndedWithZero())
      return "did not end with code 0 (status " + std::to_string(run.status) + ")";
    const Files raw = dir.DoorFiles();
    const std::string drop = ReadAll(dir.node() + "/DOOR.SYS");
    const bool journalLeft = raw.count(kSharedJournalFile) != 0;
    std::string problem;
    if (!journalLeft) {
      problem = Check(s, b, job.fault, run, raw, drop, tally, false);
      if (!problem.empty()) return "as left: " + problem;
    }
    const Files recovered = Recover(dir);
    problem = Check(s, b, job.fault, run, recovered, drop, tally, true);
    return problem.empty() ? ""
                           : std::string(journalLeft ? "journal left; " : "") +
                                 "after the next start: " + problem;
  }

  // Whether the market and the player's record are what some of the visit's
  // trades leave, each made once or not at all in the script's order (each
  // checked on what the ones made before it left), and nobody else's record
  // changed: "" when they are, else what is wrong.
  static std::string CheckTrades(const Scenario& s, const Files& files, bool ended, int& missing) {
    MarketHeaderRecord startHeader, header;
    StockTableRecord startTable, table;
    if (ParseMarketInto(s.start.at("stock.dat"), startHeader, startTable) != 0)
      return "the starting market";
    if (files.count("stock.dat") == 0) return "stock.dat is gone";
    if (ParseMarketInto(files.at("stock.dat"), header, table) != 0)
      return "stock.dat does not read";
    // The market's own fields: a session started or not, the last player
    // taken by the ending alone; no turn of these visits moves a quote.
    const bool started = header.sessionNumber == startHeader.sessionNumber + 1;
    if (!started && header.sessionNumber != startHeader.sessionNumber) return "the session number";
    if (started && (header.activity != 2 || header.newsStrength != 2))
      return "the new session's moods";
    if (header.lastPlayer != (ended ? s.player : startHeader.lastPlayer)) return "the last player";
    for (int k = 1; k <= kStockCount; ++k) {
      if (table[k].quote != startTable[k].quote || table[k].issued != startTable[k].issued)
        return "a quote";
    }
    // Ed's record is the first, a new investor's the second; no other.
    const std::string users = files.count("Users.Dat") ? files.at("Users.Dat") : "";
    const PlayerRecord startRecord =
        s.newInvestor ? NewPlayerRecord(s.player, today()) : edsRecord();
    const int16_t number = s.newInvestor ? 2 : 1;
    if (s.newInvestor && users.compare(0, kPlayerRecordSize, recordBytes(edsRecord())) != 0) {
      return "another player's record changed";
    }
    PlayerRecord record = startRecord;
    if (users.size() == static_cast<size_t>(number) * kPlayerRecordSize) {
      std::memcpy(&record, users.data() + PlayerRecordOffset(number), sizeof record);
    } else if (!s.newInvestor || users.size() != kPlayerRecordSize) {
      return "Users.Dat torn: " + std::to_string(users.size()) + " bytes";
    } else if (started || ended) {
      return "a visit without its record";
    }
    // The record's own fields: the ending's, or as they were.
    PlayerRecord fields = record;
    if (ended) {
      std::memcpy(fields.lastVisit, today().data(), 10);
    } else if (std::memcmp(record.lastVisit, startRecord.lastVisit, 10) != 0 ||
               std::memcmp(record.name, startRecord.name, kPlayerNameWidth) != 0) {
      return "the record's date or name without the ending";
    }
    for (unsigned mask = 0; mask < (1u << s.trades.size()); ++mask) {
      StockTableRecord t = startTable;
      PlayerAccountRecord account = AccountOfRecord(startRecord, number);
      missing = 0;
      for (size_t i = 0; i < s.trades.size(); ++i) {
        if ((mask & (1u << i)) == 0 || !CheckTradeOn(t, account, s.trades[i]).message.empty()) {
          ++missing;
          continue;
        }
        if (MakeTradeOn(t, account, s.trades[i]) != 0) return "a trade of the script overflows";
      }
      bool same = true;
      for (int k = 1; k <= kStockCount && same; ++k) {
        same = t[k].available == table[k].available && t[k].owners == table[k].owners &&
               t[k].trades == table[k].trades;
      }
      PlayerRecord expected = RecordWithAccount(startRecord, account);
      std::memcpy(expected.name, fields.name, kPlayerNameWidth);
      std::memcpy(expected.lastVisit, fields.lastVisit, 10);
      int32_t value = startRecord.stockValue;
      if (ended && StockValueOn(t, account, value) != 0) return "a stock value overflows";
      expected.stockValue = value;
      if (same && std::memcmp(&expected, &record, sizeof record) == 0) return "";
    }
    return "the market and the record are not what any of the visit's trades leave";
  }

  std::string Check(const Scenario& s, const Baseline& b, const FaultSpec& fault,
                    const RunResult& run, const Files& files, const std::string& drop, Tally& tally,
                    bool count) {
    // Names: the starting ones and the saved ones; no temporary, no journal.
    for (const auto& [name, bytes] : files) {
      if (s.start.count(name) == 0 && b.files.count(name) == 0 && name != "VANTORY.ERR" &&
          name != "VANTORY.LCK") {
        return "left " + name;
      }
    }
    auto stateOf = [&](const std::string& name) -> std::string {
      const auto now = files.find(name);
      const auto was = s.start.find(name);
      const auto saved = b.files.find(name);
      const bool present = now != files.end();
      if (present == (saved != b.files.end()) && (!present || now->second == saved->second))
        return "saved";
      if (present == (was != s.start.end()) && (!present || now->second == was->second))
        return "as it was";
      return "neither";
    };
    // The ending's files go together, all saved or none: the top-ten files
    // and the market's last player.
    std::vector<std::string> ending = {"Tickora.BUL", "Tickora.BLT", "TickoraG.BLT"};
    std::string endingState;
    for (const std::string& name : ending) {
      const std::string state = stateOf(name);
      if (state == "neither") return name + " is neither as it was nor as saved";
      if (s.start.count(name) != 0 && b.files.count(name) != 0 &&
          s.start.at(name) == b.files.at(name))
        continue;
      if (endingState.empty()) endingState = state;
      if (state != endingState)
        return name + " " + state + " while another of the ending's files is " + endingState;
    }
    const bool saved = endingState == "saved";
    int missing = 0;  // trades of the script not made
    if (s.start.count("stock.dat") == 0) {
      // No market: nothing of the visit can be anywhere.
      if (files.count("stock.dat") != 0) return "a market from nowhere";
      if (files.count("Users.Dat") != 0 && files.at("Users.Dat") != s.start.at("Users.Dat"))
        return "Users.Dat changed";
    } else if (files.count("stock.dat") != 0 || s.start.count("stock.dat") != 0) {
      // Every trade made once or not at all, with the ending's part of the
      // record and the market when the list was saved.
      const std::string trades = CheckTrades(s, files, saved, missing);
      if (!trades.empty()) return trades;
    }
    // A trade the visit went on without was told to the caller, in the one
    // line of a failure.
    const bool reachedMenu = run.received.find("<Q>uit") != std::string::npos;
    if (fault.fault != Fault::HangUp && missing > 0 && reachedMenu &&
        run.received.find("The Market Could Not Be ") == std::string::npos) {
      return std::to_string(missing) + " trades not made and the caller not told";
    }

    // The drop file: written back whole, or as the BBS left it. A visit
    // that went on after a failed commit took its own time, which the
    // minutes written back tell.
    const bool dropSaved = drop == b.dropFile;
    const bool visitChanged = files != b.files;
    if (fault.fault == Fault::HangUp || visitChanged) {
      if (drop != s.dropFile && std::count(drop.begin(), drop.end(), '\n') != 52) {
        return "the drop file is not a whole DOOR.SYS";
      }
    } else if (!dropSaved && drop != s.dropFile) {
      return "the drop file is neither as it was nor as written back";
    }

    // The error log: whole lines only; and a visit that came out other than
    // without the fault is told there, or on standard error when the log
    // itself failed.
    const std::string log = files.count("VANTORY.ERR") ? files.at("VANTORY.ERR") : "";
    for (const std::string& line : SplitDosText(log)) {
      if (!isLogLine(line)) return "VANTORY.ERR holds a torn line: " + line;
    }
    const bool logged = !log.empty();
    const bool toldOnStderr = run.standardError.find("Vantory: ERROR # ") != std::string::npos &&
                              run.systemLog.find("Vantory: ERROR # ") != std::string::npos;
    const bool callerTold = run.received.find("\x1b[1;31;40mSorry, ") != std::string::npos;
    const bool dropFileFault =
        fault.file >= 0 && kFiles[static_cast<size_t>(fault.file)] == "DOOR.SYS";
    // Written back at all (its minutes are the visit's own, which a visit
    // that went on after a failed commit may have taken more of).
    const bool dropBack = drop != s.dropFile;
    const bool wholeVisit = files == b.files && dropSaved;
    std::string outcome;
    if (fault.fault == Fault::HangUp) {
      if (logged || toldOnStderr) return "a hang-up was logged as a failure";
      outcome = saved ? "hung up after the ending" : "hung up before the ending";
    } else if (wholeVisit) {
      outcome = "the visit as without the fault";
    } else if (logged) {
      // The line names the failure: a full disk (a write cut short is one
      // too) or a device error.
      const char* number = fault.fault == Fault::Io ? "ERROR #  57 " : "ERROR #  61 ";
      if (fault.fault != Fault::Interrupted && log.find(number) == std::string::npos) {
        return "VANTORY.ERR does not name the failure: " + log;
      }
      outcome = std::string("failure logged, ") +
                (saved ? "the ending saved" : "the ending not saved") +
                (callerTold ? ", caller told" : "") + (dropBack ? ", drop file back" : "");
      // Once the caller's line is open, an ending that is not saved is told
      // to the caller and the BBS gets its drop file: only a drop file that
      // cannot be read (the line is not open yet) or written stays silent.
      if (!saved && !dropFileFault && !(callerTold && dropBack)) {
        return "an ending not saved left the caller untold or the drop file not written back: " +
               outcome;
      }
    } else if (toldOnStderr && fault.file >= 0 &&
               kFiles[static_cast<size_t>(fault.file)] == "VANTORY.ERR") {
      outcome = "the log failed, told in the system log and on standard error";
    } else {
      return std::string(saved ? "the ending saved" : "the ending not saved") +
             (dropSaved ? "" : ", drop file not written back") +
             ", the visit changed, and nothing logged";
    }
    if (fault.fault == Fault::Interrupted) {
      if (!wholeVisit) return "an EINTR changed the visit: " + outcome;
      if (run.received != b.run.received) return "an EINTR changed what the caller received";
    }
    if (count) ++tally.outcomes[outcome];
    return "";
  }

  // The next node's start: the lock taken as the game takes it first.
  static Files Recover(const RunDirectory& dir) {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) == nullptr) return {};
    if (chdir(dir.door().c_str()) != 0) return {};
    {
      BulletinBaseName = "Tickora";
      UseGameJournalRules();
      JournalCleanupReset();
      SharedFilesLock lock;
      EXPECT_EQ(lock.Take(SharedGameFiles()), 0);
    }
    if (chdir(cwd) != 0) return {};
    return dir.DoorFiles();
  }

  // Every call of the fault-free run on every file, failed in turn.
  void FailEveryFileCall(Fault fault) {
    Tally tally;
    const std::vector<Scenario> scenarios = {newInvestor(), returningPlayer(), missingMarket()};
    std::vector<Baseline> baselines;
    for (const Scenario& s : scenarios) {
      baselines.push_back(RunFaultFree(s));
      ASSERT_TRUE(baselines.back().run.EndedWithZero()) << s.name;
    }
    std::vector<Job> jobs;
    for (size_t i = 0; i < scenarios.size(); ++i) {
      for (int file = 0; file < static_cast<int>(kFiles.size()); ++file) {
        for (int op = 0; op < kOps; ++op) {
          if (fault == Fault::ShortWrite && op != kWrite) continue;
          for (int n = 1; n <= baselines[i].run.Count(file, op); ++n) {
            jobs.push_back({&scenarios[i],
                            &baselines[i],
                            {fault, file, static_cast<Op>(op), n},
                            std::string(scenarios[i].name) + ": " + FaultName(fault) + " at " +
                                kOpNames[op] + " #" + std::to_string(n) + " of " +
                                kFiles[static_cast<size_t>(file)]});
          }
        }
      }
    }
    RunAll(jobs, tally);
    tally.Print(FaultName(fault));
    EXPECT_GT(tally.runs, fault == Fault::ShortWrite ? 10 : 100);
  }

  RunDirectory dir_;
};

TEST_F(GameFaults, FaultFreeVisitsSaveTheMarketTheRecordAndTheList) {
  const Baseline nina = RunFaultFree(newInvestor());
  ASSERT_TRUE(nina.run.EndedWithZero());
  EXPECT_NE(nina.run.received.find("reloads."), std::string::npos);
  MarketHeaderRecord header;
  StockTableRecord table;
  ASSERT_EQ(ParseMarketInto(nina.files.at("stock.dat"), header, table), 0);
  EXPECT_EQ(table[1].available, 900 - 6);
  EXPECT_EQ(table[3].available, 1000 - 5);
  EXPECT_EQ(table[1].trades, 2);
  ASSERT_EQ(nina.files.at("Users.Dat").size(), 2u * kPlayerRecordSize);
  PlayerRecord record;
  std::memcpy(&record, nina.files.at("Users.Dat").data() + kPlayerRecordSize, sizeof record);
  EXPECT_EQ(PlayerNameKey(std::string_view(record.name, kPlayerNameWidth)), "NINA NEWCOMER");
  const int16_t held1 = record.holdings[0].shares;  // copied out of the packed record
  const int16_t held3 = record.holdings[2].shares;
  EXPECT_EQ(held1, 6);
  EXPECT_EQ(held3, 5);
  EXPECT_NE(nina.files.at("Tickora.BUL").find(" 100 ,Nina Newcomer"), std::string::npos);
  EXPECT_EQ(nina.files.count("TickoraG.BLT"), 1u);
  EXPECT_EQ(nina.files.count("VANTORY.ERR"), 0u);
  EXPECT_NE(nina.dropFile, newInvestor().dropFile);

  const Baseline missing = RunFaultFree(missingMarket());
  ASSERT_TRUE(missing.run.EndedWithZero());
  ASSERT_EQ(missing.files.count("VANTORY.ERR"), 1u);
  EXPECT_NE(missing.files.at("VANTORY.ERR").find("ERROR #  53  in Line 0  ON "), std::string::npos);
}

TEST_F(GameFaults, EveryFileCallFailsInTurnWithNoSpace) { FailEveryFileCall(Fault::NoSpace); }
TEST_F(GameFaults, EveryFileCallFailsInTurnWithIoError) { FailEveryFileCall(Fault::Io); }
TEST_F(GameFaults, EveryFileWriteIsCutShortInTurn) { FailEveryFileCall(Fault::ShortWrite); }
TEST_F(GameFaults, EveryFileCallIsInterruptedInTurnAndRetried) {
  FailEveryFileCall(Fault::Interrupted);
}

// The caller hangs up just before each write to the line in turn.
class CallerHangsUp : public GameFaults {
 protected:
  void HangUpAtEveryOutput(const Scenario& s) {
    Tally tally;
    const Baseline b = RunFaultFree(s);
    ASSERT_TRUE(b.run.EndedWithZero());
    ASSERT_GT(b.run.lineWrites, 100);
    std::vector<Job> jobs;
    for (int n = 1; n <= b.run.lineWrites; ++n) {
      jobs.push_back({&s,
                      &b,
                      {Fault::HangUp, -1, kWrite, n},
                      std::string(s.name) + ": hang-up before line write #" + std::to_string(n)});
    }
    RunAll(jobs, tally);
    tally.Print((std::string("hang-up, ") + s.name).c_str());
  }
};

TEST_F(CallerHangsUp, AtEveryOutputOfANewInvestorsVisit) { HangUpAtEveryOutput(newInvestor()); }
TEST_F(CallerHangsUp, AtEveryOutputOfAReturningPlayersVisit) {
  HangUpAtEveryOutput(returningPlayer());
}

}  // namespace
