#include "exchange.h"

#include "../include/simphone.h"
#include "wire.h"

namespace simphone {

namespace {

constexpr size_t kMaxMessage = sizeof(FrameHeader) + kMaxBody;
constexpr size_t kMaxReason = 4096;

}  // namespace

std::string IoText(PipeChannel::Io io, DWORD timeoutMs) {
  switch (io) {
    case PipeChannel::Io::kTimeout:
      return "did not answer within " + std::to_string(timeoutMs / 1000) + "." + std::to_string(timeoutMs % 1000 / 100) +
             " s";
    case PipeChannel::Io::kClosed: return "closed the connection";
    case PipeChannel::Io::kTooLarge: return "sent a message larger than " + std::to_string(kMaxBody) + " bytes";
    case PipeChannel::Io::kStopped: return "was disconnected";
    default: return "answered";
  }
}

bool TimedOut(const std::string& why) { return why.find("did not answer within") != std::string::npos; }

std::string Exchange(PipeChannel& channel, uint16_t kind, uint32_t sequence, const std::vector<uint8_t>& body,
                     DWORD timeoutMs, std::vector<uint8_t>* message, ReceivedFrame* reply) {
  // One deadline for the request and its reply.
  const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
  PipeChannel::Io io = channel.Send(MakeFrame(kind, sequence, body), timeoutMs);
  if (io != PipeChannel::Io::kOk) return "the phone service " + IoText(io, timeoutMs);
  const ULONGLONG now = ::GetTickCount64();
  io = channel.Receive(message, kMaxMessage, now >= deadline ? 0 : static_cast<DWORD>(deadline - now));
  if (io != PipeChannel::Io::kOk) return "the phone service " + IoText(io, timeoutMs);
  std::string why;
  if (!ParseFrame(*message, reply, &why)) return "the phone service sent " + why;
  if (reply->header.kind == kProtocolError) {
    WireReader in(reply->body, reply->bodySize);
    uint32_t code = 0;
    std::string text;
    if (in.U32(&code) && in.Bytes(&text, kMaxReason)) return "the phone service refused a request: " + text;
    return "the phone service refused a request";
  }
  if (reply->header.kind != (kind | kReplyFlag) || reply->header.sequence != sequence)
    return "the phone service answered another request (kind " + std::to_string(reply->header.kind) + ", number " +
           std::to_string(reply->header.sequence) + ")";
  return std::string();
}

std::string Hello(PipeChannel& channel, uint32_t role, uint32_t clientId, uint64_t token, DWORD timeoutMs,
                  Greeting* greeting) {
  WireWriter body;
  body.U32(role);
  body.U32(::GetCurrentProcessId());
  body.U32(clientId);
  body.U64(token);
  std::vector<uint8_t> message;
  ReceivedFrame reply;
  std::string why = Exchange(channel, kHello, 0, body.bytes(), timeoutMs, &message, &reply);
  if (!why.empty()) return why;
  WireReader in(reply.body, reply.bodySize);
  uint32_t result = 0;
  std::string text;
  if (!in.U32(&result) || !in.U32(&greeting->servicePid) || !in.U32(&greeting->clientId) || !in.U64(&greeting->token) ||
      !in.Bytes(&text, kMaxReason) || !in.AtEnd())
    return "the phone service sent a malformed greeting";
  if (result != SIM_OK) return "the phone service refused this program: " + text;
  return std::string();
}

}  // namespace simphone
