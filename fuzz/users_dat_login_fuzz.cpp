// Users.Dat as the login searches and reads it. The input's first line is
// the caller's name, the rest the file.
//
// What must hold: TakePlayerRecord returns 0 or an error number. When it
// found the caller, the record it gives is the first whose name matches; a
// new investor's record is the next whole record, holds a new account and
// leaves every byte before it as it was. The account the market store reads
// from the record, written back unchanged, is the record again.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "game/accounts.h"
#include "game/file_market.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "records/caller_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ScratchDir();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const size_t end = text.find('\n');
  const std::string name(text.substr(0, end == std::string_view::npos ? text.size() : end));
  const std::string file(end == std::string_view::npos ? std::string_view() : text.substr(end + 1));
  CallerInfo.FullName = name;
  fuzz::WriteFile(fuzz::Path(kUserFileName), file);
  const long long wholeBefore = static_cast<long long>(file.size()) / kPlayerRecordSize;

  CloseUserFile();
  fuzz::Check(OpenRecordFile(kUserFileName, UserFile, true) == 0, "Users.Dat opens");
  bool isNew = false;
  PlayerAccount = PlayerAccountRecord{};
  const int err = TakePlayerRecord(name, isNew);
  if (err != 0) {
    CloseUserFile();
    return 0;
  }
  const std::string after = fuzz::ReadFile(fuzz::Path(kUserFileName));
  const int number = PlayerAccount.recordNumber;
  fuzz::Check(number >= 1 && static_cast<long long>(number) * kPlayerRecordSize <=
                                 static_cast<long long>(after.size()),
              "the record is in the file");
  const std::string key = PlayerNameKey(std::string_view(name).substr(0, kPlayerNameWidth));
  auto keyAt = [&](const std::string& bytes, long long n) {
    return PlayerNameKey(std::string_view(bytes).substr(
        static_cast<size_t>((n - 1) * kPlayerRecordSize), kPlayerNameWidth));
  };
  for (long long n = 1; n < number && n <= wholeBefore; ++n) {
    fuzz::Check(keyAt(file, n) != key, "the first record that matches is taken");
  }
  fuzz::Check(keyAt(after, number) == key, "the record holds the caller's name");
  fuzz::Check(std::memcmp(&UserRecordBuffer, after.data() + PlayerRecordOffset(number),
                          kPlayerRecordSize) == 0,
              "the buffer holds the record");
  if (isNew) {
    fuzz::Check(number == wholeBefore + 1, "a new record follows the whole records");
    fuzz::Check(after.compare(0, static_cast<size_t>(wholeBefore * kPlayerRecordSize), file, 0,
                              static_cast<size_t>(wholeBefore * kPlayerRecordSize)) == 0,
                "no other record changed");
    const PlayerRecord fresh = NewPlayerRecord(name, ReadClock().date);
    fuzz::Check(std::memcmp(&fresh, &UserRecordBuffer, sizeof fresh) == 0, "a new account");
  } else {
    fuzz::Check(after == file, "finding a record changes nothing");
  }

  const PlayerRecord& record = UserRecordBuffer;
  const PlayerRecord again =
      RecordWithAccount(record, AccountOfRecord(record, static_cast<int16_t>(number)));
  fuzz::Check(std::memcmp(&again, &record, sizeof record) == 0,
              "an account written back unchanged is its record");
  CloseUserFile();
  return 0;
}
