// The top-ten data file as MergeTopTen reads it. The input's first line is
// the caller's name and the score (as "score,name"), the rest the data file.
//
// What must hold: the merge returns 0 or 62 (fewer than eleven lines); a
// merged list has the bulletin name and ten entries. For a list as the door
// writes it (best first, the caller on it at most once): the caller is on
// the merged list at most once, and merging the same caller with the same
// score into the data file it wrote gives that data file again (an update
// seen twice changes nothing). A list edited by hand may break that: the
// caller on it twice is updated at the first of the two, wherever the sort
// then puts it, and out of order the caller is compared with the tenth
// line rather than the lowest score; the door's own writing never leaves
// such a list. Nor does the game give scores other than whole numbers
// below 1E16 (they are skill levels): the number text writes a larger one,
// or a small fraction, with a D exponent, which the reading of numbers
// stops at, so it would not read back. The bulletins are built but not written: their name comes
// from the input.
#include <cmath>
#include <cstdint>
#include <string>

#include "bulletin/top_ten.h"
#include "door/state.h"
#include "fuzz/fuzz_support.h"
#include "platform/files.h"
#include "records/caller_info.h"
#include "records/conversions.h"

namespace {

bool wholeBelow1e16(double score) { return std::fabs(score) < 1e16 && score == std::round(score); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ScratchDir();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const size_t end = text.find('\n');
  const std::string first(text.substr(0, end == std::string_view::npos ? text.size() : end));
  const std::string_view file =
      end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  const size_t comma = first.find(',');
  const double score = comma == std::string::npos ? 0 : NumberValue(first.substr(0, comma));
  CallerInfo.FullName = comma == std::string::npos ? first : first.substr(comma + 1);
  CallerInfo.DoorName = "Tickora";
  BulletinBaseName = "Tickora";
  fuzz::WriteFile(fuzz::Path("Tickora.BUL"), file);

  // How often the caller's name is on the list, as the merge matches names.
  const std::string player = UpperCase(DosLineSafe(CallerInfo.FullName));
  auto timesListed = [&](std::string_view dataText) {
    const std::vector<std::string> lines = SplitDosText(dataText);
    int count = 0;
    for (size_t i = 1; i < lines.size() && i <= 10; ++i) {
      // An entry without a comma has no name.
      const size_t at = lines[i].find(',');
      const std::string name = at == std::string::npos ? "" : lines[i].substr(at + 1);
      if (UpperCase(name) == player) ++count;
    }
    return count;
  };
  // Whether the scores go from the best down, as the merge reads them.
  auto bestFirst = [](std::string_view dataText) {
    const std::vector<std::string> lines = SplitDosText(dataText);
    double previous = 0;
    for (size_t i = 1; i < lines.size() && i <= 10; ++i) {
      const size_t at = lines[i].find(',');
      const double score = at == std::string::npos ? 0 : NumberValue(lines[i].substr(0, at));
      if ((i > 1 && score > previous) || !wholeBelow1e16(score)) return false;
      previous = score;
    }
    return true;
  };
  // A data file shorter than 10 bytes starts afresh, from ten "NO NAME"
  // places (which a caller of that name is on ten times).
  std::string start(file);
  if (start.size() < 10) {
    start = "Tickora.BLT\r\n";
    for (int i = 0; i < 10; ++i) start += "0,NO NAME\r\n";
  }
  const bool asTheDoorWrites = timesListed(start) <= 1 && bestFirst(start) && wholeBelow1e16(score);
  const ClockReading now = ReadClock();
  TopTenFiles files;
  const int err = MergeTopTen(score, now, files);
  if (err != 0) {
    fuzz::Check(err == 62, "a short data file is the only failure");
    return 0;
  }
  const std::vector<std::string> lines = SplitDosText(files.dataText);
  fuzz::Check(lines.size() == 11, "the data file has the name and ten entries");
  fuzz::Check(files.plainName == lines[0] && !files.plainText.empty() && !files.ansiText.empty(),
              "the bulletins are built");
  if (!asTheDoorWrites) return 0;
  fuzz::Check(timesListed(files.dataText) <= 1, "a player is entered once");
  fuzz::WriteFile(fuzz::Path("Tickora.BUL"), files.dataText);
  TopTenFiles again;
  fuzz::Check(MergeTopTen(score, now, again) == 0, "the written data file merges");
  fuzz::Check(again.dataText == files.dataText, "an update seen twice changes nothing");
  fuzz::Check(again.plainText == files.plainText && again.ansiText == files.ansiText,
              "the bulletins agree with the data file");
  return 0;
}
