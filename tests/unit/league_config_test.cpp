// LEAGUE.CFG: a good file's keys, and a bad file refused with the line.
#include "league/league_config.h"

#include <gtest/gtest.h>

namespace {

TEST(LeagueConfig, ReadsEveryKey) {
  const LeagueConfigResult r = ParseLeagueConfig(
      "# the league\r\n"
      "servers = nats://a.example:4222, tls://10.0.0.2:4443 ,nats://[::1]:4222\r\n"
      "League=Stocks1\r\n"
      "  board =  NorthBBS  \r\n"
      "; a comment\r\n"
      "\r\n"
      "user = north\r\n"
      "password = s3cret = still the password\r\n"
      "tls_ca = /etc/tickora/ca.pem\r\n");
  ASSERT_EQ(r.state, LeagueConfigState::Valid) << r.problem;
  EXPECT_EQ(r.config.servers,
            (std::vector<std::string>{"nats://a.example:4222", "tls://10.0.0.2:4443",
                                      "nats://[::1]:4222"}));
  EXPECT_EQ(r.config.league, "Stocks1");
  EXPECT_EQ(r.config.board, "NorthBBS");
  EXPECT_EQ(r.config.user, "north");
  EXPECT_EQ(r.config.password, "s3cret = still the password");
  EXPECT_EQ(r.config.tlsCa, "/etc/tickora/ca.pem");
  EXPECT_TRUE(r.config.Secure());
  EXPECT_EQ(r.config.BoardSubject(), "tickora.Stocks1.board.NorthBBS");
  EXPECT_EQ(r.config.StreamName(), "TICKORA_Stocks1");

  const LeagueConfigResult creds =
      ParseLeagueConfig("servers=nats://h:1\nleague=L\nboard=B\ncredentials=/x/b.creds\n");
  ASSERT_EQ(creds.state, LeagueConfigState::Valid) << creds.problem;
  EXPECT_FALSE(creds.config.Secure());
}

TEST(LeagueConfig, RefusesABadFileNamingTheLine) {
  const std::string good = "servers = nats://h:4222\nleague = L\nboard = B\n";
  struct Case {
    const char* name;
    std::string text;
    std::string problem;
  };
  const Case cases[] = {
      {"unknown key", good + "user = u\npassword = p\nsever = x\n",
       "LEAGUE.CFG line 6: unknown key \"sever\""},
      {"no equals", "servers nats://h:4222\n", "LEAGUE.CFG line 1: not a key = value line"},
      {"twice", good + "board = C\n",
       "LEAGUE.CFG line 4: \"board\" is given again (first on line 3)"},
      {"empty value", "servers =\n", "LEAGUE.CFG line 1: \"servers\" has no value"},
      {"not a url", "servers = http://h:80\n",
       "LEAGUE.CFG line 1: \"http://h:80\" is not a nats:// or tls:// URL"},
      {"no port", "servers = nats://h\n", "LEAGUE.CFG line 1: \"nats://h\" has no port"},
      {"login in the url", "servers = nats://h:1, nats://north:s3cret@g:2\n",
       "LEAGUE.CFG line 1: a server URL holds a login: give it as \"user\" and \"password\" "
       "instead"},
      {"bad port", "servers = nats://h:99999\n",
       "LEAGUE.CFG line 1: \"nats://h:99999\" has no valid port"},
      {"empty server", "servers = nats://h:1,,nats://g:2\n",
       "LEAGUE.CFG line 1: \"\" is not a nats:// or tls:// URL"},
      {"board name", "servers = nats://h:1\nboard = North BBS\n",
       "LEAGUE.CFG line 2: the board's name must be 1 to 20 letters and digits"},
      {"league name", "league = a.b\n",
       "LEAGUE.CFG line 1: the league's name must be 1 to 20 letters and digits"},
      {"long name", "board = ABCDEFGHIJKLMNOPQRSTU\n",
       "LEAGUE.CFG line 1: the board's name must be 1 to 20 letters and digits"},
      {"no servers", "league = L\nboard = B\nuser = u\npassword = p\n",
       "LEAGUE.CFG: no \"servers\" line"},
      {"no board", "servers = nats://h:1\nleague = L\n", "LEAGUE.CFG: no \"board\" line"},
      {"no login", good, "LEAGUE.CFG: no login: give \"credentials\" or \"user\" and \"password\""},
      {"user alone", good + "user = u\n",
       "LEAGUE.CFG line 4: \"user\" without a \"password\" line"},
      {"password alone", good + "password = p\n",
       "LEAGUE.CFG line 4: \"password\" without a \"user\" line"},
      {"both logins", good + "credentials = c\nuser = u\npassword = p\n",
       "LEAGUE.CFG line 6: give \"credentials\" or \"user\" and \"password\", not both"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LeagueConfigResult r = ParseLeagueConfig(c.text);
    EXPECT_EQ(r.state, LeagueConfigState::Invalid);
    EXPECT_EQ(r.problem, c.problem);
  }
}

}  // namespace
