// The tools' session: the client's blocking calls, each bounded by the
// connection's and JetStream's time-outs.
#include "league/league_session.h"

#include <nats/nats.h>

#include <vector>

namespace {

constexpr int kConnectMilliseconds = 2000;
constexpr int kRequestMilliseconds = 4000;
// How long JetStream keeps an event's id to turn away a second copy: far
// longer than any retry of a board, which gives up after seconds.
constexpr int64_t kDuplicateWindowNanoseconds = 3600LL * 1'000'000'000;
// A last sequence no log reaches.
constexpr uint64_t kNoSuchSequence = 1ULL << 62;

std::string failure(natsStatus status, jsErrCode code = static_cast<jsErrCode>(0)) {
  std::string text;
  const char* last = nats_GetLastError(nullptr);
  text = last != nullptr && *last != '\0' ? last : natsStatus_GetText(status);
  if (code != 0) text += " (JetStream error " + std::to_string(static_cast<int>(code)) + ")";
  return text;
}

}  // namespace

struct LeagueSession::Handles {
  natsOptions* options = nullptr;
  natsConnection* connection = nullptr;
  jsCtx* jetStream = nullptr;
};

LeagueSession::LeagueSession(const LeagueConfig& config) : config_(config), handles_(new Handles) {}

LeagueSession::~LeagueSession() {
  if (handles_->jetStream != nullptr) jsCtx_Destroy(handles_->jetStream);
  if (handles_->connection != nullptr) {
    natsConnection_Close(handles_->connection);
    natsConnection_Destroy(handles_->connection);
  }
  if (handles_->options != nullptr) natsOptions_Destroy(handles_->options);
  delete handles_;
}

std::string LeagueSession::Connect() {
  Handles& h = *handles_;
  natsStatus s = natsOptions_Create(&h.options);
  std::vector<const char*> urls;
  for (const std::string& url : config_.servers) urls.push_back(url.c_str());
  if (s == NATS_OK)
    s = natsOptions_SetServers(h.options, urls.data(), static_cast<int>(urls.size()));
  if (s == NATS_OK) s = natsOptions_SetTimeout(h.options, kConnectMilliseconds);
  if (s == NATS_OK) s = natsOptions_SetAllowReconnect(h.options, false);
  if (s == NATS_OK) s = natsOptions_SetCustomInboxPrefix(h.options, config_.InboxPrefix().c_str());
  if (s == NATS_OK && !config_.credentials.empty()) {
    s = natsOptions_SetUserCredentialsFromFiles(h.options, config_.credentials.c_str(), nullptr);
  }
  if (s == NATS_OK && !config_.user.empty()) {
    s = natsOptions_SetUserInfo(h.options, config_.user.c_str(), config_.password.c_str());
  }
  if (s == NATS_OK && config_.Secure()) s = natsOptions_SetSecure(h.options, true);
  if (s == NATS_OK && !config_.tlsCa.empty()) {
    s = natsOptions_LoadCATrustedCertificates(h.options, config_.tlsCa.c_str());
  }
  if (s == NATS_OK) s = natsConnection_Connect(&h.connection, h.options);
  if (s != NATS_OK) return failure(s);
  jsOptions options;
  jsOptions_Init(&options);
  options.Wait = kRequestMilliseconds;
  s = natsConnection_JetStream(&h.jetStream, h.connection, &options);
  return s == NATS_OK ? "" : failure(s);
}

std::string LeagueSession::ConnectedServer() const {
  if (handles_->connection == nullptr) return "";
  char url[256] = "";
  if (natsConnection_GetConnectedUrl(handles_->connection, url, sizeof url) != NATS_OK) return "";
  return url;
}

std::string LeagueSession::Stream(LeagueStreamFacts& facts) {
  jsStreamInfo* info = nullptr;
  jsErrCode code = static_cast<jsErrCode>(0);
  natsStatus s =
      js_GetStreamInfo(&info, handles_->jetStream, config_.StreamName().c_str(), nullptr, &code);
  if (s != NATS_OK) return failure(s, code);
  facts.lastSequence = info->State.LastSeq;
  facts.messages = info->State.Msgs;
  facts.replicas = info->Config != nullptr ? static_cast<int>(info->Config->Replicas) : 0;
  facts.current = 0;
  if (info->Cluster != nullptr) {
    if (info->Cluster->Leader != nullptr) ++facts.current;
    for (int i = 0; i < info->Cluster->ReplicasLen; ++i) {
      if (info->Cluster->Replicas[i]->Current) ++facts.current;
    }
  } else {
    facts.current = 1;
  }
  jsStreamInfo_Destroy(info);
  return "";
}

std::string LeagueSession::LastGame(std::string& id, uint64_t& sequence) {
  id.clear();
  sequence = 0;
  natsMsg* msg = nullptr;
  jsErrCode code = static_cast<jsErrCode>(0);
  natsStatus s = js_GetLastMsg(&msg, handles_->jetStream, config_.StreamName().c_str(),
                               config_.GameSubject().c_str(), nullptr, &code);
  if (s == NATS_NOT_FOUND || code == JSNoMessageFoundErr) return "";
  if (s != NATS_OK) return failure(s, code);
  sequence = natsMsg_GetSequence(msg);
  const char* value = nullptr;
  if (natsMsgHeader_Get(msg, "Nats-Msg-Id", &value) == NATS_OK && value != nullptr) id = value;
  natsMsg_Destroy(msg);
  return "";
}

std::string LeagueSession::ReadEvent(uint64_t sequence, std::string& subject, std::string& data,
                                     std::string* id) {
  natsMsg* msg = nullptr;
  jsErrCode code = static_cast<jsErrCode>(0);
  natsStatus s =
      js_GetMsg(&msg, handles_->jetStream, config_.StreamName().c_str(), sequence, nullptr, &code);
  if (s != NATS_OK) return failure(s, code);
  subject = natsMsg_GetSubject(msg);
  const char* bytes = natsMsg_GetData(msg);
  data.assign(bytes != nullptr ? bytes : "", static_cast<size_t>(natsMsg_GetDataLength(msg)));
  const char* value = nullptr;
  if (id != nullptr) {
    *id = natsMsgHeader_Get(msg, "Nats-Msg-Id", &value) == NATS_OK && value != nullptr ? value : "";
  }
  natsMsg_Destroy(msg);
  return "";
}

std::string LeagueSession::ProbePublish(const std::string& subject) {
  jsPubOptions options;
  jsPubOptions_Init(&options);
  options.ExpectLastSeq = kNoSuchSequence;
  options.MaxWait = kRequestMilliseconds;
  jsPubAck* ack = nullptr;
  jsErrCode code = static_cast<jsErrCode>(0);
  static const char kProbe[] = "tickora-league probe\n";
  natsStatus s = js_Publish(&ack, handles_->jetStream, subject.c_str(), kProbe, sizeof kProbe - 1,
                            &options, &code);
  if (ack != nullptr) jsPubAck_Destroy(ack);
  // The stream answered and turned it away for its sequence: it was heard.
  if (code == JSStreamWrongLastSequenceErr) return "";
  if (s == NATS_OK) return "the probe was stored: the stream does not check sequences";
  return failure(s, code);
}

std::string LeagueSession::EnsureStream(int replicas) {
  LeagueStreamFacts facts;
  if (Stream(facts).empty()) return "";
  const std::string name = config_.StreamName();
  const std::string subjects = config_.SubjectPrefix() + ".>";
  const char* subjectList[] = {subjects.c_str()};
  jsStreamConfig stream;
  jsStreamConfig_Init(&stream);
  stream.Name = name.c_str();
  stream.Subjects = subjectList;
  stream.SubjectsLen = 1;
  stream.Storage = js_FileStorage;
  stream.Replicas = replicas;
  stream.Duplicates = kDuplicateWindowNanoseconds;
  // The log is the market: nothing in it may be removed but by the
  // operator's purge of a game that has ended.
  stream.DenyDelete = true;
  stream.MaxMsgSize = 16384;
  jsStreamInfo* info = nullptr;
  jsErrCode code = static_cast<jsErrCode>(0);
  natsStatus s = js_AddStream(&info, handles_->jetStream, &stream, nullptr, &code);
  if (info != nullptr) jsStreamInfo_Destroy(info);
  return s == NATS_OK ? "" : failure(s, code);
}

std::string LeagueSession::Publish(const std::string& subject, const std::string& data,
                                   const std::string& id, uint64_t& sequence, uint64_t expectLast) {
  jsPubOptions options;
  jsPubOptions_Init(&options);
  options.MsgId = id.c_str();
  options.ExpectLastSeq = expectLast;
  options.MaxWait = kRequestMilliseconds;
  jsPubAck* ack = nullptr;
  jsErrCode code = static_cast<jsErrCode>(0);
  natsStatus s = js_Publish(&ack, handles_->jetStream, subject.c_str(), data.data(),
                            static_cast<int>(data.size()), &options, &code);
  if (s != NATS_OK) return failure(s, code);
  sequence = ack->Sequence;
  jsPubAck_Destroy(ack);
  return "";
}

std::string LeagueSession::PurgeBefore(uint64_t sequence) {
  jsOptions options;
  jsOptions_Init(&options);
  options.Wait = kRequestMilliseconds;
  options.Stream.Purge.Sequence = sequence;
  jsErrCode code = static_cast<jsErrCode>(0);
  natsStatus s = js_PurgeStream(handles_->jetStream, config_.StreamName().c_str(), &options, &code);
  return s == NATS_OK ? "" : failure(s, code);
}
