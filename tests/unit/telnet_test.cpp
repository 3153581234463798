// The telnet protocol state machine: commands and subnegotiations taken out
// of the caller's data (whole and split at every byte), the answers to every
// kind of negotiation, the end of every exchange, line ends, the encoding of
// byte 255, and bounded work against a hostile peer.
#include "platform/telnet.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

namespace {

using P = TelnetProtocol;

std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int value : values) out.push_back(static_cast<char>(value));
  return out;
}

std::string cmd(unsigned char verb, unsigned char option) { return bytes({P::kIac, verb, option}); }

const std::string kIac = bytes({P::kIac});
constexpr unsigned char kNop = 241;
constexpr unsigned char kAreYouThere = 246;
constexpr unsigned char kGoAhead = 249;
constexpr unsigned char kTerminalType = 24;
constexpr unsigned char kWindowSize = 31;

struct Output {
  std::string data;
  std::string reply;
};

Output feed(P& protocol, const std::vector<std::string>& pieces) {
  Output out;
  for (const std::string& piece : pieces) protocol.Receive(piece, out.data, out.reply);
  return out;
}

struct StreamCase {
  const char* name;
  std::string in;
  std::string data;
  std::string reply;
};

// Fed to a protocol that has not negotiated anything (no Start), so the
// replies are its answers alone.
const StreamCase kStreamCases[] = {
    {"plain text", "hello", "hello", ""},
    {"IAC IAC is the byte 255", "a" + kIac + kIac + "b",
     "a\xFF"
     "b",
     ""},
    {"two-byte commands vanish",
     "a" + bytes({P::kIac, kNop}) + "b" + bytes({P::kIac, kGoAhead}) +
         bytes({P::kIac, kAreYouThere}) + "c",
     "abc", ""},
    {"a stray SE and a non-command vanish", bytes({P::kIac, P::kSe}) + "x" + kIac + "Ay", "xy", ""},
    {"subnegotiation vanishes",
     "x" + bytes({P::kIac, P::kSb, kTerminalType, 0}) + "VT100" + bytes({P::kIac, P::kSe}) + "y",
     "xy", ""},
    {"IAC IAC inside a subnegotiation does not end it",
     bytes({P::kIac, P::kSb, kWindowSize, 0, 255, 255, 0, 24, P::kIac, P::kSe}) + "z", "z", ""},
    {"a command inside a subnegotiation ends it",
     bytes({P::kIac, P::kSb, kTerminalType}) + "ab" + cmd(P::kWill, kWindowSize) + "q", "q",
     cmd(P::kDont, kWindowSize)},
    {"CR NUL is one CR", bytes({'a', '\r', 0, 'b'}), "a\rb", ""},
    {"CR LF is one CR", "a\r\nb", "a\rb", ""},
    {"CR CR LF is two CRs", "\r\r\n", "\r\r", ""},
    {"CR then a letter", "\ra", "\ra", ""},
    {"a lone LF stays", "a\nb", "a\nb", ""},
    {"a command between CR and LF", "\r" + bytes({P::kIac, kNop}) + "\n", "\r", ""},
    {"CR then byte 255", "\r" + kIac + kIac, "\r\xFF", ""},
    {"a foreign offer refused", "a" + cmd(P::kWill, kTerminalType) + "b", "ab",
     cmd(P::kDont, kTerminalType)},
    {"a foreign request refused", cmd(P::kDo, kWindowSize), "", cmd(P::kWont, kWindowSize)},
    {"switching off what is off needs no answer",
     cmd(P::kWont, kTerminalType) + cmd(P::kDont, kTerminalType), "", ""},
    {"negotiation among data", "x" + cmd(P::kDo, P::kEcho) + "y" + cmd(P::kWill, P::kBinary) + "z",
     "xyz", cmd(P::kWill, P::kEcho) + cmd(P::kDo, P::kBinary)},
};

TEST(TelnetStream, CommandsLeaveTheDataWholeAndSplitAtEveryByte) {
  for (const StreamCase& c : kStreamCases) {
    SCOPED_TRACE(c.name);
    {
      P protocol;
      Output out = feed(protocol, {c.in});
      EXPECT_EQ(out.data, c.data);
      EXPECT_EQ(out.reply, c.reply);
    }
    for (size_t cut = 1; cut < c.in.size(); ++cut) {
      SCOPED_TRACE("split after byte " + std::to_string(cut));
      P protocol;
      Output out = feed(protocol, {c.in.substr(0, cut), c.in.substr(cut)});
      EXPECT_EQ(out.data, c.data);
      EXPECT_EQ(out.reply, c.reply);
    }
    {
      SCOPED_TRACE("one byte at a time");
      std::vector<std::string> pieces;
      for (char byte : c.in) pieces.emplace_back(1, byte);
      P protocol;
      Output out = feed(protocol, pieces);
      EXPECT_EQ(out.data, c.data);
      EXPECT_EQ(out.reply, c.reply);
    }
  }
}

TEST(TelnetNegotiation, OpeningAsksForBinaryEchoAndGoAheadOnce) {
  P protocol;
  EXPECT_EQ(protocol.Start(), cmd(P::kWill, P::kBinary) + cmd(P::kDo, P::kBinary) +
                                  cmd(P::kWill, P::kEcho) + cmd(P::kWill, P::kSuppressGoAhead));
  EXPECT_EQ(protocol.Start(), "");  // still waiting for the answers: not asked again
  EXPECT_FALSE(protocol.LocalEnabled(P::kBinary));  // asked for, not yet agreed
}

struct AnswerCase {
  const char* name;
  bool started;        // the door sent its opening requests first
  std::string before;  // settles the state; its replies are not looked at
  std::string in;
  std::string reply;
  unsigned char option;
  bool local;   // afterwards: the door performs the option
  bool remote;  // afterwards: the peer performs it
};

// The peer's agreement to everything the door asks for.
const std::string kAgreed = cmd(P::kWill, P::kBinary) + cmd(P::kDo, P::kBinary) +
                            cmd(P::kDo, P::kEcho) + cmd(P::kDo, P::kSuppressGoAhead);

const AnswerCase kAnswerCases[] = {
    // Answers to the door's own requests are taken without a reply.
    {"WILL BINARY answers DO", true, "", cmd(P::kWill, P::kBinary), "", P::kBinary, false, true},
    {"WONT BINARY answers DO", true, "", cmd(P::kWont, P::kBinary), "", P::kBinary, false, false},
    {"DO BINARY answers WILL", true, "", cmd(P::kDo, P::kBinary), "", P::kBinary, true, false},
    {"DONT BINARY answers WILL", true, "", cmd(P::kDont, P::kBinary), "", P::kBinary, false, false},
    {"DO ECHO answers WILL", true, "", cmd(P::kDo, P::kEcho), "", P::kEcho, true, false},
    {"DONT ECHO answers WILL", true, "", cmd(P::kDont, P::kEcho), "", P::kEcho, false, false},
    {"DO SGA answers WILL", true, "", cmd(P::kDo, P::kSuppressGoAhead), "", P::kSuppressGoAhead,
     true, false},
    {"DONT SGA answers WILL", true, "", cmd(P::kDont, P::kSuppressGoAhead), "", P::kSuppressGoAhead,
     false, false},
    // Offers the door did not ask for.
    {"WILL ECHO refused: the door echoes", true, "", cmd(P::kWill, P::kEcho),
     cmd(P::kDont, P::kEcho), P::kEcho, false, false},
    {"WONT ECHO needs no answer", true, "", cmd(P::kWont, P::kEcho), "", P::kEcho, false, false},
    {"WILL SGA agreed", true, "", cmd(P::kWill, P::kSuppressGoAhead),
     cmd(P::kDo, P::kSuppressGoAhead), P::kSuppressGoAhead, false, true},
    {"WONT SGA needs no answer", true, "", cmd(P::kWont, P::kSuppressGoAhead), "",
     P::kSuppressGoAhead, false, false},
    {"WILL foreign refused", true, "", cmd(P::kWill, kTerminalType), cmd(P::kDont, kTerminalType),
     kTerminalType, false, false},
    {"WONT foreign needs no answer", true, "", cmd(P::kWont, kTerminalType), "", kTerminalType,
     false, false},
    {"DO foreign refused", true, "", cmd(P::kDo, kTerminalType), cmd(P::kWont, kTerminalType),
     kTerminalType, false, false},
    {"DONT foreign needs no answer", true, "", cmd(P::kDont, kTerminalType), "", kTerminalType,
     false, false},
    // Once settled: a repeat of the state in force is not confirmed, a
    // switch off is, and a new request after it is agreed again.
    {"DO BINARY again", true, kAgreed, cmd(P::kDo, P::kBinary), "", P::kBinary, true, true},
    {"WILL BINARY again", true, kAgreed, cmd(P::kWill, P::kBinary), "", P::kBinary, true, true},
    {"DONT BINARY switches off", true, kAgreed, cmd(P::kDont, P::kBinary),
     cmd(P::kWont, P::kBinary), P::kBinary, false, true},
    {"WONT BINARY switches off", true, kAgreed, cmd(P::kWont, P::kBinary),
     cmd(P::kDont, P::kBinary), P::kBinary, true, false},
    {"DO BINARY after DONT", true, kAgreed + cmd(P::kDont, P::kBinary), cmd(P::kDo, P::kBinary),
     cmd(P::kWill, P::kBinary), P::kBinary, true, true},
    {"WILL BINARY after WONT", true, kAgreed + cmd(P::kWont, P::kBinary), cmd(P::kWill, P::kBinary),
     cmd(P::kDo, P::kBinary), P::kBinary, true, true},
    {"DO ECHO again", true, kAgreed, cmd(P::kDo, P::kEcho), "", P::kEcho, true, false},
    {"DONT ECHO switches off", true, kAgreed, cmd(P::kDont, P::kEcho), cmd(P::kWont, P::kEcho),
     P::kEcho, false, false},
    {"DONT ECHO when off", true, kAgreed + cmd(P::kDont, P::kEcho), cmd(P::kDont, P::kEcho), "",
     P::kEcho, false, false},
    {"WILL SGA again", true, cmd(P::kWill, P::kSuppressGoAhead), cmd(P::kWill, P::kSuppressGoAhead),
     "", P::kSuppressGoAhead, false, true},
    {"WONT SGA switches off", true, cmd(P::kWill, P::kSuppressGoAhead),
     cmd(P::kWont, P::kSuppressGoAhead), cmd(P::kDont, P::kSuppressGoAhead), P::kSuppressGoAhead,
     false, false},
    {"WILL foreign again, refused again", true, cmd(P::kWill, kTerminalType),
     cmd(P::kWill, kTerminalType), cmd(P::kDont, kTerminalType), kTerminalType, false, false},
    // A peer that speaks first, to a door that has not asked.
    {"DO BINARY first", false, "", cmd(P::kDo, P::kBinary), cmd(P::kWill, P::kBinary), P::kBinary,
     true, false},
    {"WILL BINARY first", false, "", cmd(P::kWill, P::kBinary), cmd(P::kDo, P::kBinary), P::kBinary,
     false, true},
    {"DO ECHO first", false, "", cmd(P::kDo, P::kEcho), cmd(P::kWill, P::kEcho), P::kEcho, true,
     false},
    {"DO SGA first", false, "", cmd(P::kDo, P::kSuppressGoAhead),
     cmd(P::kWill, P::kSuppressGoAhead), P::kSuppressGoAhead, true, false},
};

TEST(TelnetNegotiation, EachRequestIsAnsweredByTheState) {
  for (const AnswerCase& c : kAnswerCases) {
    SCOPED_TRACE(c.name);
    P protocol;
    if (c.started) protocol.Start();
    feed(protocol, {c.before});
    Output out = feed(protocol, {c.in});
    EXPECT_EQ(out.reply, c.reply);
    EXPECT_EQ(out.data, "");
    EXPECT_EQ(protocol.LocalEnabled(c.option), c.local);
    EXPECT_EQ(protocol.RemoteEnabled(c.option), c.remote);
  }
}

// Two doors connected to each other: each one's requests and answers go to
// the other until neither has anything more to say.
TEST(TelnetNegotiation, TwoDoorsFinishTheirExchange) {
  P a;
  P b;
  std::string toB = a.Start();
  std::string toA = b.Start();
  int rounds = 0;
  while (!toA.empty() || !toB.empty()) {
    ASSERT_LT(++rounds, 10) << "the negotiation does not end";
    Output atA = feed(a, {toA});
    Output atB = feed(b, {toB});
    EXPECT_EQ(atA.data, "");
    EXPECT_EQ(atB.data, "");
    toB = atA.reply;
    toA = atB.reply;
  }
  EXPECT_LE(rounds, 2);
  for (const P* door : {&a, &b}) {
    EXPECT_TRUE(door->LocalEnabled(P::kBinary));
    EXPECT_TRUE(door->RemoteEnabled(P::kBinary));
    EXPECT_FALSE(door->LocalEnabled(P::kEcho));  // each refused the other's echo
    EXPECT_FALSE(door->RemoteEnabled(P::kEcho));
    EXPECT_TRUE(door->LocalEnabled(P::kSuppressGoAhead));
    EXPECT_TRUE(door->RemoteEnabled(P::kSuppressGoAhead));
  }
}

// A peer that answers every answer of the door's while it has already asked
// for the opposite: each of its answers is a new request by the time it
// arrives. The option flips for a while, then stays off and the exchange ends.
TEST(TelnetNegotiation, APeerThatAnswersAnswersEndsUpRefused) {
  for (const bool remote : {false, true}) {
    SCOPED_TRACE(remote ? "the peer's side" : "the door's side");
    const unsigned char on = remote ? P::kWill : P::kDo;
    const unsigned char off = remote ? P::kWont : P::kDont;
    P door;
    door.Start();
    feed(door, {kAgreed});
    // The peer's echo of each answer: what agrees with the answer.
    auto echo = [&](const std::string& answers) {
      std::string back;
      for (size_t i = 0; i + 2 < answers.size(); i += 3) {
        const auto verb = static_cast<unsigned char>(answers[i + 1]);
        const bool yes = verb == P::kWill || verb == P::kDo;
        back += cmd(yes ? on : off, static_cast<unsigned char>(answers[i + 2]));
      }
      return back;
    };
    std::string toDoor = cmd(off, P::kBinary) + cmd(on, P::kBinary);
    int rounds = 0;
    size_t answered = 0;
    while (!toDoor.empty()) {
      ASSERT_LT(++rounds, 100) << "the negotiation goes round for ever";
      const Output out = feed(door, {toDoor});
      answered += out.reply.size() / 3;
      toDoor = echo(out.reply);
    }
    EXPECT_LE(answered, 2u * P::kSwitchOnLimit + 2);
    EXPECT_FALSE(remote ? door.RemoteEnabled(P::kBinary) : door.LocalEnabled(P::kBinary));
    // Refused from then on, like an option the door does not know.
    EXPECT_EQ(feed(door, {cmd(on, P::kBinary)}).reply,
              cmd(remote ? P::kDont : P::kWont, P::kBinary));
    // The option's other side is untouched.
    EXPECT_TRUE(remote ? door.LocalEnabled(P::kBinary) : door.RemoteEnabled(P::kBinary));
  }
}

TEST(TelnetEncode, Byte255IsDoubledAndEveryByteComesBack) {
  EXPECT_EQ(P::Encode(""), "");
  EXPECT_EQ(P::Encode("a\xFF"
                      "b\xFF\xFF"),
            "a\xFF\xFF"
            "b\xFF\xFF\xFF\xFF");
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all.push_back(static_cast<char>(byte));
  const std::string encoded = P::Encode(all);
  EXPECT_EQ(encoded.size(), 257u);
  P peer;  // no CR in all is followed by NUL or LF, so it comes back whole
  EXPECT_EQ(feed(peer, {encoded}).data, all);
}

// The protocol owns no memory that could grow with what the peer sends.
static_assert(std::is_trivially_copyable_v<TelnetProtocol>);

TEST(TelnetBounds, AnEndlessSubnegotiationIsDroppedAsItComes) {
  P protocol;
  Output out = feed(protocol, {bytes({P::kIac, P::kSb, kTerminalType})});
  const std::string chunk(64 * 1024, 'x');
  for (int i = 0; i < 64; ++i) protocol.Receive(chunk, out.data, out.reply);  // 4 MiB
  EXPECT_EQ(out.data, "");
  EXPECT_EQ(out.reply, "");
  protocol.Receive(bytes({P::kIac, P::kSe}) + "ok", out.data, out.reply);
  EXPECT_EQ(out.data, "ok");
}

// A peer that sends nothing but commands, flipping options on and off and
// offering every option there is: no data, and never more reply than input.
TEST(TelnetBounds, OnlyCommandsCostAtMostTheirOwnSize) {
  P protocol;
  protocol.Start();
  std::string flood;
  for (int round = 0; round < 200; ++round) {
    for (int option = 0; option < 256; ++option) {
      const auto o = static_cast<unsigned char>(option);
      flood += cmd(P::kDo, o) + cmd(P::kDont, o) + cmd(P::kWill, o) + cmd(P::kWont, o);
      flood += bytes({P::kIac, kNop});
    }
  }
  Output out = feed(protocol, {flood});
  EXPECT_EQ(out.data, "");
  EXPECT_LE(out.reply.size(), flood.size());
  EXPECT_GT(out.reply.size(), 0u);
  EXPECT_EQ(out.reply.size() % 3, 0u);  // whole commands only
}

}  // namespace
