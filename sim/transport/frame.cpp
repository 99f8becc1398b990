#include "frame.h"

#include <cstring>

namespace simphone {

std::vector<uint8_t> MakeFrame(uint16_t kind, uint32_t sequence, const std::vector<uint8_t>& body) {
  FrameHeader header{kFrameMagic, kProtocolVersion, kind, sequence, static_cast<uint32_t>(body.size())};
  std::vector<uint8_t> message(sizeof header + body.size());
  std::memcpy(message.data(), &header, sizeof header);
  if (!body.empty()) std::memcpy(message.data() + sizeof header, body.data(), body.size());
  return message;
}

bool ParseFrame(const std::vector<uint8_t>& message, ReceivedFrame* frame, std::string* why) {
  if (message.size() < sizeof(FrameHeader)) {
    *why = "a message of " + std::to_string(message.size()) + " bytes, shorter than a header";
    return false;
  }
  std::memcpy(&frame->header, message.data(), sizeof(FrameHeader));
  const FrameHeader& h = frame->header;
  if (h.magic != kFrameMagic) {
    *why = "a message that does not start as the phone service's messages do";
    return false;
  }
  if (h.version != kProtocolVersion) {
    *why = "a message of protocol version " + std::to_string(h.version) + " (this side speaks version " +
           std::to_string(kProtocolVersion) + ")";
    return false;
  }
  if (h.length > kMaxBody) {
    *why = "a message announcing " + std::to_string(h.length) + " bytes, more than the " + std::to_string(kMaxBody) +
           " taken";
    return false;
  }
  if (h.length != message.size() - sizeof(FrameHeader)) {
    *why = "a message whose header announces " + std::to_string(h.length) + " bytes but that carries " +
           std::to_string(message.size() - sizeof(FrameHeader));
    return false;
  }
  frame->body = message.data() + sizeof(FrameHeader);
  frame->bodySize = h.length;
  return true;
}

}  // namespace simphone
