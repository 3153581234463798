// The league's top ten from the fold's accounts.
#include "game/league_bulletins.h"

#include <algorithm>
#include <vector>

#include "platform/files.h"
#include "records/caller_info.h"

const char* const kLeagueBulletinName = "LEAGUE.BLT";
const char* const kLeagueAnsiBulletinName = "LEAGUEG.BLT";

TopTenList LeagueTopTen(const LeagueFold& fold) {
  std::vector<TopTenEntry> players;
  for (const auto& [board, boardPlayers] : fold.AllPlayers()) {
    for (const auto& [key, player] : boardPlayers) {
      players.push_back(
          {static_cast<double>(player.account.skillLevel), player.name + " (" + board + ")"});
    }
  }
  std::stable_sort(players.begin(), players.end(),
                   [](const TopTenEntry& a, const TopTenEntry& b) { return a.score > b.score; });
  TopTenList list;
  for (size_t place = 0; place < list.size(); ++place) {
    list[place] = place < players.size() ? players[place] : TopTenEntry{0, "NO NAME"};
  }
  return list;
}

std::string LeagueTopTenTitle(const std::string& league) {
  return CallerInfo.DoorName + " Top Ten Of The " + league + " League";
}

int WriteLeagueBulletins(const LeagueFold& fold, const ClockReading& now) {
  const TopTenList list = LeagueTopTen(fold);
  const std::string title = LeagueTopTenTitle(fold.League());
  if (int err = WriteFileAtomically(kLeagueBulletinName, PlainTopTenBulletin(list, now, title));
      err != 0) {
    return err;
  }
  return WriteFileAtomically(kLeagueAnsiBulletinName, AnsiTopTenBulletin(list, now, title));
}
