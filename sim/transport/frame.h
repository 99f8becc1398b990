#pragma once
// The messages between the phone service (simphonesvc.exe) and the simulated service
// libraries of every program that uses it: one message per pipe message, a fixed header
// followed by a body of `length` bytes (wire.h).
//
// A program holds two connections to the service: on its call connection it sends a
// request and reads the one reply to it (the reply's kind is the request's with
// kReplyFlag, its sequence the request's); on its event connection the service writes
// what the phones announce, unasked. Whatever does not fit this order (an unknown kind,
// a reply to another request, a body longer or shorter than its fields, a header that
// says more than was sent, another protocol version) is a protocol error: the side that
// finds it names it and closes the connection.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace simphone {

constexpr uint32_t kFrameMagic = 0x31485053;  // "SPH1"
constexpr uint16_t kProtocolVersion = 1;
// The largest body either side accepts: a world text, or a batch of log entries (which
// the service splits into replies of at most kPreferredBody).
constexpr uint32_t kMaxBody = 8u << 20;
constexpr uint32_t kPreferredBody = 1u << 20;

struct FrameHeader {
  uint32_t magic;
  uint16_t version;
  uint16_t kind;
  uint32_t sequence;
  uint32_t length;  // bytes of the body after the header
};
static_assert(sizeof(FrameHeader) == 16, "FrameHeader layout");
static_assert(offsetof(FrameHeader, kind) == 6, "FrameHeader layout");
static_assert(offsetof(FrameHeader, length) == 12, "FrameHeader layout");

enum FrameKind : uint16_t {
  // Requests (call connection), answered by kind | kReplyFlag.
  kHello = 0x01,        // role, process id, token (events role): the first message of a connection
  kPing = 0x02,         // any bytes, answered with as many bytes
  kStatus = 0x03,       // the service's state
  kStop = 0x04,         // the service ends after its reply
  kRead = 0x10,         // parts of one phone
  kChangeCall = 0x11,   // a call operation of a message library
  kSetTone = 0x12,      // wallpaper or ringing tone
  kDxifLog = 0x13,      // entries of a DXIF phone's log
  kKelFolder = 0x14,    // one entry of a Z7 phone's log folder
  kOpenLink = 0x15,     // a link or connection opens on a phone
  kCloseLink = 0x16,    // it closes
  kRegistered = 0x17,   // an interface was registered on it (starts the phone's scenario)
  kSetKey = 0x18,       // one key of the world format
  kLoadText = 0x19,     // a world text
  kSerialAt = 0x1A,     // the serial number of the phone at an index
  kRaise = 0x1B,        // an event of the control interface or of the console
  // Events (event connection), from the service.
  kAnnouncement = 0x40, // a phone announces something to every program with a link on it
  kStopping = 0x41,     // the service is being stopped
  // Either side, then the connection closes.
  kProtocolError = 0x7F,
};
constexpr uint16_t kReplyFlag = 0x80;

// The roles a connection takes with its hello.
constexpr uint32_t kRoleCalls = 1;
constexpr uint32_t kRoleEvents = 2;

// The whole message: header and body.
std::vector<uint8_t> MakeFrame(uint16_t kind, uint32_t sequence, const std::vector<uint8_t>& body);

// What a received message's header says, checked against what arrived; `why` names the
// fault when the header cannot be trusted.
struct ReceivedFrame {
  FrameHeader header{};
  const uint8_t* body = nullptr;
  size_t bodySize = 0;
};
bool ParseFrame(const std::vector<uint8_t>& message, ReceivedFrame* frame, std::string* why);

}  // namespace simphone
