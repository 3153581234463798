// The telnet protocol state machine fed a peer's bytes in the pieces its
// first bytes choose.
//
// What must hold: the pieces give exactly the caller's data and the replies
// the whole input fed at once gives (commands and subnegotiations split
// across reads are kept whole); the data is never more than the input, and
// the replies never more than the peer sent; every reply is a whole 3-byte
// negotiation command; the peer never gets to echo (two echoing ends would
// send every byte round for ever); and the caller's data the door encodes
// comes out of a fresh protocol as it went in, CR aside.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/telnet.h"

namespace {

using T = TelnetProtocol;

void checkReplies(const std::string& reply) {
  fuzz::Check(reply.size() % 3 == 0, "replies are whole commands");
  for (size_t i = 0; i + 2 < reply.size(); i += 3) {
    const auto iac = static_cast<unsigned char>(reply[i]);
    const auto verb = static_cast<unsigned char>(reply[i + 1]);
    fuzz::Check(iac == T::kIac && verb >= T::kWill && verb <= T::kDont,
                "a reply is IAC WILL, WONT, DO or DONT");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t cuts = std::min<size_t>(data[0] % 16, size - 1);
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1 + cuts, size - 1 - cuts);

  T whole;
  (void)whole.Start();
  std::string onceData;
  std::string onceReply;
  whole.Receive(bytes, onceData, onceReply);
  fuzz::Check(onceData.size() <= bytes.size(), "no more data than input");
  fuzz::Check(onceReply.size() <= bytes.size(), "no more replies than the peer sent");
  checkReplies(onceReply);
  fuzz::Check(!whole.RemoteEnabled(T::kEcho), "the peer never echoes");

  T pieces;
  (void)pieces.Start();
  std::string data2;
  std::string reply2;
  size_t at = 0;
  for (size_t i = 0; at < bytes.size(); ++i) {
    const size_t piece =
        i < cuts ? std::min<size_t>(data[1 + i] % 8, bytes.size() - at) : bytes.size() - at;
    const size_t before = data2.size();
    pieces.Receive(bytes.substr(at, piece), data2, reply2);
    fuzz::Check(data2.size() - before <= piece, "a piece gives no more data than it holds");
    at += piece;
  }
  fuzz::Check(data2 == onceData && reply2 == onceReply, "pieces give what the whole gives");
  for (int option = 0; option < 256; ++option) {
    const auto o = static_cast<unsigned char>(option);
    fuzz::Check(pieces.LocalEnabled(o) == whole.LocalEnabled(o) &&
                    pieces.RemoteEnabled(o) == whole.RemoteEnabled(o),
                "pieces leave the options as the whole does");
  }

  std::string plain;
  for (char c : onceData) {
    if (c != '\r') plain.push_back(c);
  }
  T fresh;
  std::string back;
  std::string ignored;
  fresh.Receive(T::Encode(plain), back, ignored);
  fuzz::Check(back == plain, "encoded data comes back as it went");
  return 0;
}
