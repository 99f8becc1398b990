// fuzz_phone_service.exe: the phone service's transport fuzzed both ways.
//
//   service: the real phone service (simphonesvc.exe, tied to this program) is sent
//     messages a program must not send: bytes at random, requests of every kind cut
//     short, grown, bit-flipped, with lengths, kinds, versions and sequence numbers that
//     lie, greetings that are wrong or missing, events sent the wrong way. Each must get a
//     reply, a protocol error or a closed connection within 5 s; the service must stay up
//     and keep answering a program that behaves (checked every 50 messages).
//   programs: this program's own world connects to a stand-in service of this program
//     that answers each request correctly or, by chance, with a reply rewritten the same
//     ways (and sends notices mutated alike). Every call of the control interface and of
//     the simulated DXIF and Kel libraries must return within its bound, nothing may
//     crash, and once the stand-in answers well again the calls work and this process
//     has nothing outstanding.
//
// Usage: fuzz_phone_service.exe [--short | --full] [--seed N]
//   --short (default): 2,000 messages each way, a fixed seed (the size of `./run test`);
//   --full: 50,000 each way, a new seed (printed). Exit status 0 when no check failed.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim_fixture.h"
#include "transport/exchange.h"
#include "transport/frame.h"
#include "transport/session_pipe.h"
#include "world/phone_wire.h"
#include "world/wire_records.h"

using namespace simphone;

namespace {

// A small random generator (xorshift), the same sequence for the same seed.
class Random {
 public:
  explicit Random(uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  uint32_t Below(uint32_t n) { return n ? Next() % n : 0; }
  bool Chance(uint32_t percent) { return Below(100) < percent; }

 private:
  uint32_t state_;
};

int failures = 0;
void Fail(const std::string& what) {
  ++failures;
  std::printf("FAILED: %s\n", what.c_str());
  std::fflush(stdout);
}

constexpr uint16_t kRequestKinds[] = {kPing,     kStatus,     kRead,       kChangeCall, kSetTone,  kDxifLog,
                                      kKelFolder, kOpenLink,  kCloseLink,  kRegistered, kSetKey,  kLoadText,
                                      kSerialAt,  kRaise,     kAnnouncement, kStopping, kProtocolError,
                                      kHello | kReplyFlag};

// A well-formed body for a request of `kind` (its fields as a program writes them).
std::vector<uint8_t> RequestBody(uint16_t kind, Random& random) {
  WireWriter out;
  const std::wstring serials[] = {L"FUZZ1", L"FUZZ2", L"NOPHONE", std::wstring(random.Below(300), L'9')};
  const std::wstring serial = serials[random.Below(4)];
  switch (kind) {
    case kPing: out.U32(random.Below(64)); out.Bytes(std::string(random.Below(64), 'p')); break;
    case kRead: out.Text(serial); out.U32(random.Below(0x40)); break;
    case kChangeCall: {
      CallChange change;
      change.action = static_cast<CallAction>(1 + random.Below(4));
      change.callId = static_cast<uint8_t>(random.Below(9));
      change.transition = static_cast<CallTransition>(random.Below(3));
      change.created.number = L"+4930";
      out.Text(serial);
      WriteCallChange(out, change);
      break;
    }
    case kSetTone: out.Text(serial); out.U8(static_cast<uint8_t>(random.Below(6))); out.Text(L"tones\\x.mid"); break;
    case kDxifLog: out.Text(serial); out.U64(random.Below(8)); break;
    case kKelFolder:
      out.Text(serial);
      out.U8(static_cast<uint8_t>(random.Below(4)));
      out.U32(1 + random.Below(5));
      out.U16(static_cast<uint16_t>(random.Below(4)));
      break;
    case kOpenLink: out.Text(serial); out.U32(random.Below(4)); out.U64(random.Next()); out.U32(1); break;
    case kCloseLink: out.U64(random.Next()); break;
    case kRegistered: out.Text(serial); break;
    case kSetKey:
      out.Text(serial);
      out.Bytes(random.Chance(50) ? "battery" : "netwrok");
      out.Bytes(std::to_string(random.Below(300)) + ",1");
      break;
    case kLoadText: out.Bytes("[phone FUZZ3]\nplatform = 0x2000020\nconnection = media=4\n"); out.Bytes(""); break;
    case kSerialAt: out.U32(random.Below(4)); break;
    case kRaise: {
      PhoneEvent event;
      event.kind = static_cast<PhoneEvent::Kind>(1 + random.Below(7));
      event.callId = static_cast<uint8_t>(random.Below(8));
      event.plugged = random.Chance(70);
      event.fields = "text1=+4930";
      out.Text(serial);
      WritePhoneEvent(out, event);
      break;
    }
    default:
      for (uint32_t i = random.Below(40); i > 0; --i) out.U8(static_cast<uint8_t>(random.Next()));
      break;
  }
  return out.bytes();
}

// Rewrites a whole message (header and body) by chance: bytes flipped or replaced, cut
// short, grown, the header's fields made to lie. A stop request is never sent.
void Mutate(std::vector<uint8_t>& message, Random& random) {
  const uint32_t rounds = 1 + random.Below(3);
  for (uint32_t r = 0; r < rounds; ++r) {
    switch (random.Below(9)) {
      case 0:
        if (!message.empty()) message[random.Below(static_cast<uint32_t>(message.size()))] ^= 1u << random.Below(8);
        break;
      case 1:
        if (!message.empty()) message[random.Below(static_cast<uint32_t>(message.size()))] = static_cast<uint8_t>(random.Next());
        break;
      case 2: message.resize(random.Below(static_cast<uint32_t>(message.size()) + 1)); break;
      case 3:
        for (uint32_t i = 1 + random.Below(64); i > 0; --i) message.push_back(static_cast<uint8_t>(random.Next()));
        break;
      case 4:
        if (message.size() >= 16) {
          const uint32_t lengths[] = {0, 1, random.Next(), kMaxBody + 1, 0xFFFFFFFFu,
                                      static_cast<uint32_t>(message.size())};
          std::memcpy(&message[12], &lengths[random.Below(6)], 4);
        }
        break;
      case 5:
        if (message.size() >= 8) {
          const uint16_t kind = static_cast<uint16_t>(random.Next());
          std::memcpy(&message[6], &kind, 2);
        }
        break;
      case 6:
        if (message.size() >= 6) message[4] = static_cast<uint8_t>(random.Below(4));
        break;
      case 7:
        if (message.size() >= 16) {
          const uint32_t sequence = random.Next();
          std::memcpy(&message[8], &sequence, 4);
        }
        break;
      default:
        if (message.size() >= 4) message[random.Below(4)] ^= 0xFF;
        break;
    }
  }
  if (message.size() >= 8 && (message[6] | (message[7] << 8)) == kStop) message[6] = kPing;
}

// ---- The service fuzzed by a program that misbehaves ----

std::unique_ptr<PipeChannel> Open(bool greet, std::string* why) {
  UniqueHandle pipe;
  if (ConnectToService(2000, &pipe, why) != ConnectOutcome::kConnected) return nullptr;
  auto channel = std::make_unique<PipeChannel>(std::move(pipe));
  Greeting greeting;
  if (greet && !(*why = Hello(*channel, kRoleCalls, 0, 0, 3000, &greeting)).empty()) return nullptr;
  return channel;
}

// A program that behaves is answered.
bool ServiceAnswers(std::string* why) {
  std::unique_ptr<PipeChannel> channel = Open(true, why);
  if (!channel) return false;
  std::vector<uint8_t> message;
  ReceivedFrame reply;
  *why = Exchange(*channel, kStatus, 1, {}, 3000, &message, &reply);
  return why->empty();
}

void FuzzTheService(uint32_t seed, uint32_t messages) {
  const std::string world = "[phone FUZZ1]\nplatform = 0x2000020\nconnection = media=4\nlog = id=1 text1=a\n"
                            "call = id=1 state=2 number=+4930\n[phone FUZZ2]\nplatform = 0x1000001\n"
                            "connection = media=2\nkellog = folder=1 id=1 text1=b time=2026-01-01T00:00:00\n";
  char folder[MAX_PATH] = {};
  ::GetTempPathA(MAX_PATH, folder);
  const std::string path = std::string(folder) + "fuzz-service-world-" + std::to_string(::GetCurrentProcessId()) + ".txt";
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file) {
    std::fwrite(world.data(), 1, world.size(), file);
    std::fclose(file);
  }
  uint32_t pid = 0;
  if (phonetest::Sim().service_start(path.c_str(), 1, &pid) != SIM_OK) {
    Fail(std::string("the phone service does not start: ") + phonetest::Sim().last_error());
    return;
  }
  // Kept open to tell how the service ended, should it end.
  HANDLE service = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  auto ended = [service] {
    DWORD code = STILL_ACTIVE;
    if (service && ::GetExitCodeProcess(service, &code) && code != STILL_ACTIVE) {
      char text[64];
      std::snprintf(text, sizeof text, " (the service ended with 0x%08lX)", code);
      return std::string(text);
    }
    return std::string();
  };
  Random random(seed);
  uint32_t replies = 0, refusals = 0, closed = 0;
  for (uint32_t i = 0; i < messages && failures == 0; ++i) {
    const uint32_t messageSeed = random.Next();
    Random r(messageSeed);
    std::string why;
    // Now and then the greeting itself is what is wrong.
    const bool greet = !r.Chance(10);
    std::unique_ptr<PipeChannel> channel = Open(greet, &why);
    if (!channel) {
      Fail("message " + std::to_string(i) + " (seed " + std::to_string(messageSeed) + "): no connection: " + why + ended());
      break;
    }
    const uint16_t kind = greet ? kRequestKinds[r.Below(sizeof kRequestKinds / sizeof kRequestKinds[0])]
                                : static_cast<uint16_t>(r.Chance(50) ? kHello : r.Next());
    std::vector<uint8_t> message = MakeFrame(kind, r.Next(), RequestBody(kind, r));
    if (r.Chance(80)) Mutate(message, r);
    if (message.size() >= 8 && (message[6] | (message[7] << 8)) == kStop) message[6] = kPing;
    channel->Send(message, 3000);
    std::vector<uint8_t> answer;
    const PipeChannel::Io io = channel->Receive(&answer, sizeof(FrameHeader) + kMaxBody, 5000);
    ReceivedFrame frame;
    if (io == PipeChannel::Io::kTimeout) {
      // A connection the service keeps waiting on is fine only while the message it got
      // is not whole: send the rest as garbage, which must end it.
      Fail("message " + std::to_string(i) + " (seed " + std::to_string(messageSeed) + "): no answer within 5 s");
    } else if (io == PipeChannel::Io::kOk && ParseFrame(answer, &frame, &why)) {
      (frame.header.kind == kProtocolError ? refusals : replies)++;
    } else {
      ++closed;
    }
    if (i % 50 == 49 && !ServiceAnswers(&why)) Fail("after message " + std::to_string(i) + " the service does not answer: " + why);
  }
  std::string why;
  if (!ServiceAnswers(&why)) Fail("at the end the service does not answer: " + why + ended());
  if (service) ::CloseHandle(service);
  std::printf("service: %u messages: %u replies, %u protocol errors, %u connections closed\n", messages, replies, refusals,
              closed);
  phonetest::Sim().service_stop(5000);
  ::DeleteFileA(path.c_str());
}

// ---- Programs fuzzed by a service that misbehaves ----

// The stand-in's phones: a DXIF phone and a Z7 phone with a call and a log each.
struct Model {
  Phone dxif, z7;
  Model() {
    dxif.serial = L"FUZZ1";
    dxif.connections.push_back(Connection{});
    dxif.connections[0].media = 4;
    dxif.diText1 = std::wstring(L"Fuzz F1");
    dxif.battery[0] = 50;
    Call call;
    call.id = 1;
    call.state = kCallRinging;
    call.number = L"+4930";
    dxif.calls.push_back(call);
    for (uint32_t i = 1; i <= 5; ++i) {
      DxifLogEntry e;
      e.entryId = i;
      e.text1 = std::wstring(L"+4930") + std::to_wstring(i);
      dxif.dxifLog.push_back(e);
    }
    dxif.dxifBatch = 2;
    z7 = dxif;
    z7.serial = L"FUZZ2";
    z7.platform = kPlatformZ7;
    z7.connections[0].media = 2;
    KelLogEntry k;
    k.entryId = 1;
    k.position = 1;
    k.text1 = std::wstring(L"+35840");
    k.times.push_back(TimeStamp{2026, 1, 1, 0, 0, 0});
    z7.AddKelLogEntry(k);
  }
  const Phone* Find(const std::wstring& serial) const {
    return serial == dxif.serial ? &dxif : serial == z7.serial ? &z7 : nullptr;
  }
};

// The correct reply body to a request, as the service would write it.
std::vector<uint8_t> CorrectReply(const Model& model, uint16_t kind, WireReader& in) {
  WireWriter out;
  std::wstring serial;
  switch (kind) {
    case kPing: {
      uint32_t n = 0;
      in.U32(&n);
      out.bytes().assign(n < 4096 ? n : 0, 0);
      break;
    }
    case kRead: {
      uint32_t parts = 0;
      in.Text(&serial, kMaxWireText);
      in.U32(&parts);
      const Phone* phone = model.Find(serial);
      out.U32(phone ? SIM_OK : SIM_E_UNKNOWN_PHONE);
      if (phone) WritePhone(out, *phone, parts);
      break;
    }
    case kChangeCall:
      out.U32(SIM_OK);
      out.U8(0);
      WriteCall(out, model.dxif.calls[0]);
      break;
    case kDxifLog: {
      uint64_t from = 0;
      in.Text(&serial, kMaxWireText);
      in.U64(&from);
      DxifLogWindow window;
      DxifLogWindowOf(model.dxif, static_cast<size_t>(from), &window);
      out.U32(SIM_OK);
      out.U64(window.start);
      out.U32(static_cast<uint32_t>(window.count));
      out.U32(window.endResult);
      out.U32(static_cast<uint32_t>(window.count));
      for (size_t i = 0; i < window.count; ++i) WriteDxifLogEntry(out, window.entries[i]);
      break;
    }
    case kKelFolder:
      out.U32(SIM_OK);
      out.U32(0);
      out.Bool(true);
      WriteKelLogEntry(out, model.z7.kelLog[0]);
      break;
    case kOpenLink: out.U32(SIM_OK); out.U32(in.left() ? 4 : 2); break;
    case kSetKey:
    case kLoadText: out.U32(SIM_OK); out.Bytes(""); break;
    case kSerialAt: out.U32(SIM_OK); out.Text(L"FUZZ1"); break;
    case kRaise: out.U32(SIM_OK); out.U32(1); out.U64(0); out.Bytes(""); break;
    default: out.U32(SIM_OK); break;  // kSetTone, kCloseLink, kRegistered
  }
  return out.bytes();
}

// The stand-in service: greets every connection; answers the call connections' requests,
// by chance wrongly; writes notices to the event connections, by chance malformed.
class StandIn {
 public:
  explicit StandIn(uint32_t seed) : random_(seed), stop_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  bool Listen() {
    first_ = CreateServicePipeInstance(security_, true);
    if (!first_) return false;
    listener_ = std::thread([this] { Accept(); });
    return true;
  }
  ~StandIn() {
    ::SetEvent(stop_.get());
    if (listener_.joinable()) listener_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& channel : open_) channel->Shutdown();
    for (std::thread& t : threads_) t.detach();
  }
  // Whether replies are rewritten by chance (off: every reply correct).
  std::atomic<bool> mutating{true};
  std::atomic<uint32_t> requests{0};

 private:
  void Accept() {
    UniqueHandle instance = std::move(first_);
    UniqueHandle connected(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    while (::WaitForSingleObject(stop_.get(), 0) != WAIT_OBJECT_0) {
      if (!instance) instance = CreateServicePipeInstance(security_, false);
      OVERLAPPED ov{};
      ov.hEvent = connected.get();
      ::ResetEvent(ov.hEvent);
      bool ok = ::ConnectNamedPipe(instance.get(), &ov) != 0 || ::GetLastError() == ERROR_PIPE_CONNECTED;
      if (!ok && ::GetLastError() == ERROR_IO_PENDING) {
        HANDLE waits[2] = {ov.hEvent, stop_.get()};
        DWORD ignored = 0;
        if (::WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
          ::CancelIoEx(instance.get(), &ov);
          ::GetOverlappedResult(instance.get(), &ov, &ignored, TRUE);
          return;
        }
        ok = ::GetOverlappedResult(instance.get(), &ov, &ignored, FALSE) != 0;
      }
      if (!ok) {
        instance.reset();
        continue;
      }
      auto channel = std::make_shared<PipeChannel>(std::move(instance));
      std::lock_guard<std::mutex> lock(mutex_);
      open_.push_back(channel);
      threads_.emplace_back([this, channel, seed = random_.Next()] { Serve(*channel, seed); });
    }
  }

  void Send(PipeChannel& channel, std::vector<uint8_t> message, Random& random, uint32_t percent = 25) {
    if (mutating && random.Chance(percent)) {
      if (random.Chance(10)) {
        // No reply: the connection ends under the waiting program.
        ::DisconnectNamedPipe(channel.handle());
        return;
      }
      Mutate(message, random);
    }
    channel.Send(message, 2000);
  }

  void Serve(PipeChannel& channel, uint32_t seed) {
    Random random(seed);
    std::vector<uint8_t> message;
    if (channel.Receive(&message, sizeof(FrameHeader) + kMaxBody, 5000) != PipeChannel::Io::kOk) return;
    ReceivedFrame frame;
    std::string why;
    if (!ParseFrame(message, &frame, &why)) return;
    WireReader hello(frame.body, frame.bodySize);
    uint32_t role = 0;
    hello.U32(&role);
    WireWriter greeting;
    greeting.U32(SIM_OK);
    greeting.U32(::GetCurrentProcessId());
    greeting.U32(7);
    greeting.U64(77);
    greeting.Bytes("");
    // A greeting gone wrong ends the connection before any request: now and then only.
    Send(channel, MakeFrame(kHello | kReplyFlag, 0, greeting.bytes()), random, 5);
    if (role == kRoleEvents) {
      // Notices now and then, until the connection ends.
      for (uint64_t sequence = 1; !channel.IsShutDown() && ::WaitForSingleObject(stop_.get(), 5) != WAIT_OBJECT_0;) {
        if (!random.Chance(20)) continue;
        Announcement a;
        a.kind = static_cast<Announcement::Kind>(1 + random.Below(4));
        a.serial = random.Chance(50) ? L"FUZZ1" : L"FUZZ2";
        a.platform = a.serial == L"FUZZ1" ? kPlatformDxif : kPlatformZ7;
        a.call.id = static_cast<uint8_t>(1 + random.Below(7));
        a.call.number = L"+4930";
        WireWriter body;
        body.U64(sequence++);
        WriteAnnouncement(body, a);
        std::vector<uint8_t> notice = MakeFrame(kAnnouncement, 0, body.bytes());
        if (mutating && random.Chance(10)) Mutate(notice, random);
        if (channel.Send(notice, 2000) != PipeChannel::Io::kOk) return;
      }
      return;
    }
    while (channel.Receive(&message, sizeof(FrameHeader) + kMaxBody, INFINITE) == PipeChannel::Io::kOk) {
      if (!ParseFrame(message, &frame, &why)) return;
      ++requests;
      WireReader in(frame.body, frame.bodySize);
      Send(channel,
           MakeFrame(static_cast<uint16_t>(frame.header.kind | kReplyFlag), frame.header.sequence,
                     CorrectReply(model_, frame.header.kind, in)),
           random);
    }
  }

  Model model_;
  Random random_;
  UserOnlySecurity security_;
  UniqueHandle first_;
  UniqueHandle stop_;
  std::thread listener_;
  std::mutex mutex_;
  std::vector<std::shared_ptr<PipeChannel>> open_;
  std::vector<std::thread> threads_;
};

// The simulated message libraries, called as the library under test calls them.
struct Libraries {
  HMODULE dxif = ::LoadLibraryA((SimPhone::ProgramFolder() + "sim\\TDMY_DXIFAPI.dll").c_str());
  HMODULE kel = ::LoadLibraryA((SimPhone::ProgramFolder() + "sim\\KelAPI64.dll").c_str());
  template <typename F>
  F Entry(HMODULE module, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
  }
};

// One call of a program, picked by the seed; what it returned is not judged (a reply
// may have been rewritten), only that it returned, and in time.
void ProgramCall(SimPhone& sim, Libraries& libraries, Random& random) {
  char buffer[512];
  switch (random.Below(10)) {
    case 0: sim.phone_get(random.Chance(50) ? "FUZZ1" : "FUZZ2", random.Chance(50) ? "calls" : "call.1", buffer, sizeof buffer); break;
    case 1: sim.phone_set("FUZZ1", "battery", "10,1"); break;
    case 2: {
      uint32_t id = 0;
      sim.event_incoming_call("FUZZ1", "+4930", 0, &id);
      break;
    }
    case 3: sim.phone_serial(random.Below(3), buffer, sizeof buffer); break;
    case 4: sim.service_ping(random.Below(64)); break;
    case 5: sim.event_log_entry("FUZZ2", 0, "folder=1 text1=x", nullptr); break;
    default: {
      // A link of a message library, a request on it, its reply freed, the link closed.
      const bool dxif = random.Chance(60);
      uint32_t media = 1;
      void* link = nullptr;
      if (dxif) {
        auto open = libraries.Entry<uint32_t (*)(const wchar_t*, uint32_t*, void**)>(libraries.dxif, "DXIFAPI_OpenHandle");
        auto send = libraries.Entry<uint32_t (*)(void*, void*, uint32_t)>(libraries.dxif, "DXIFAPI_SendMessage");
        auto free = libraries.Entry<uint32_t (*)(void*, void*)>(libraries.dxif, "DXIFAPI_FreeMessage");
        auto close = libraries.Entry<uint32_t (*)(void*)>(libraries.dxif, "DXIFAPI_CloseHandle");
        if (open(L"FUZZ1", &media, &link) != SIM_OK) return;
        DxifCallMessage answer = {sizeof answer, 0x402, 1, 0, 0};
        DxifStatusMessage status = {};
        status.size = sizeof status;
        status.identifier = 0x405;
        DxifLogReadMessage log = {sizeof log, 0x1002, 0, 0, nullptr};
        DxifDeviceInfoMessage info = {};
        info.size = sizeof info;
        info.identifier = 0x0B01;
        info.infoType = 6;
        void* records[] = {&answer, &status, &log, &info};
        void* record = records[random.Below(4)];
        send(link, record, 0);
        free(link, record);
        close(link);
      } else {
        auto open = libraries.Entry<uint32_t (*)(const wchar_t*, uint32_t*, void**)>(libraries.kel, "KelOpenConnectionUsingSN");
        auto send = libraries.Entry<uint32_t (*)(void*, uint32_t, void*)>(libraries.kel, "KelSendMessage");
        auto free = libraries.Entry<uint32_t (*)(void*, uint32_t, void*)>(libraries.kel, "KelFreeMessage");
        auto close = libraries.Entry<uint32_t (*)(void*)>(libraries.kel, "KelCloseConnection");
        if (open(L"FUZZ2", &media, &link) != SIM_OK) return;
        KelFolderMessage folder = {};
        folder.size = sizeof folder;
        folder.operation = kFolderFirst;
        folder.folder = 1;
        send(link, 0x303, &folder);
        free(link, 0x303, &folder);
        close(link);
      }
      break;
    }
  }
}

void FuzzThePrograms(uint32_t seed, uint32_t calls) {
  StandIn standIn(seed);
  if (!standIn.Listen()) {
    Fail("the stand-in service cannot listen (does a phone service run?)");
    return;
  }
  SimPhone& sim = phonetest::Sim();
  if (sim.mode() != SIM_MODE_SHARED) {
    Fail("this program does not use the stand-in service");
    return;
  }
  Libraries libraries;
  auto initialize = [&](HMODULE m, const char* name) {
    return libraries.Entry<uint32_t (*)(uint32_t, uintptr_t)>(m, name)(10, 0);
  };
  initialize(libraries.dxif, "DXIFAPI_Initialize");
  initialize(libraries.kel, "KelAPI_Initialize");
  Random random(seed);
  double longest = 0;
  for (uint32_t i = 0; i < calls && failures == 0; ++i) {
    const uint32_t callSeed = random.Next();
    Random r(callSeed);
    const ULONGLONG start = ::GetTickCount64();
    ProgramCall(sim, libraries, r);
    const double seconds = (::GetTickCount64() - start) / 1000.0;
    if (seconds > longest) longest = seconds;
    // Each request on a connection at most 5 s; an open, a send, a free and a close.
    if (seconds > 20) Fail("call " + std::to_string(i) + " (seed " + std::to_string(callSeed) + ") took " + std::to_string(seconds) + " s");
  }
  // The stand-in answers well again: the calls work again, and nothing is left over.
  standIn.mutating = false;
  char serial[64];
  bool works = false;
  for (int attempt = 0; attempt < 50 && !works; ++attempt) {
    works = sim.phone_serial(0, serial, sizeof serial) == SIM_OK;
    if (!works) ::Sleep(100);
  }
  if (!works) Fail("the calls do not work again once the service answers well");
  auto terminate = [&](HMODULE m, const char* name) { return libraries.Entry<uint32_t (*)(uintptr_t)>(m, name)(0); };
  terminate(libraries.dxif, "DXIFAPI_Terminate");
  terminate(libraries.kel, "KelAPI_Terminate");
  sim.wait_idle(5000);
  SIM_COUNTERS c;
  sim.ReadCounters(c);
  if (sim.outstanding() != 0 || c.double_frees != 0)
    Fail("left in the simulator: " + phonetest::DescribeOutstanding(sim));
  std::printf("programs: %u calls, %u requests answered by the stand-in, the longest call %.1f s\n", calls,
              standIn.requests.load(), longest);
}

}  // namespace

int main(int argc, char** argv) {
  bool full = false;
  uint32_t seed = 0x5EED0026u;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--full") {
      full = true;
      seed = ::GetTickCount() * 2654435761u;
    } else if (arg == "--short") {
      full = false;
    } else if (arg == "--seed" && i + 1 < argc) {
      seed = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 0));
    } else {
      std::fprintf(stderr, "usage: %s [--short | --full] [--seed N]\n", argv[0]);
      return 2;
    }
  }
  const uint32_t count = full ? 50000 : 2000;
  std::printf("fuzz_phone_service: seed 0x%08X, %u messages each way\n", seed, count);
  if (!phonetest::Sim()) {
    std::printf("FAILED: %s\n", phonetest::Sim().error().c_str());
    return 1;
  }
  phonetest::Sim().install_registry(nullptr);
  FuzzTheService(seed, count);
  if (failures == 0) FuzzThePrograms(seed ^ 0xA5A5A5A5u, count);
  std::printf(failures == 0 ? "passed\n" : "FAILED\n");
  return failures == 0 ? 0 : 1;
}
