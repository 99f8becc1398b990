#include "phone_service.h"

#include <ntsecapi.h>

#include "../include/simphone.h"
#include "../transport/frame.h"
#include "../transport/wire.h"
#include "../world/phone_choice.h"
#include "../world/phone_wire.h"
#include "../world/wire_records.h"
#include "../world/world.h"

namespace simphone {

namespace {

constexpr size_t kMaxMessage = sizeof(FrameHeader) + kMaxBody;
constexpr uint32_t kMaxPing = kPreferredBody;

// What a program's event connection must show to join its session.
uint64_t RandomToken() {
  uint64_t token = 0;
  if (!RtlGenRandom(&token, sizeof token)) token = ::GetTickCount64() ^ (static_cast<uint64_t>(::GetCurrentThreadId()) << 40);
  return token;
}

std::vector<uint8_t> ErrorFrame(uint32_t sequence, const std::string& why) {
  WireWriter body;
  body.U32(SIM_E_BAD_RECORD);
  body.Bytes(why);
  return MakeFrame(kProtocolError, sequence, body.bytes());
}

void WriteGreeting(WireWriter& out, uint32_t result, uint32_t clientId, uint64_t token, const std::string& text) {
  out.U32(result);
  out.U32(::GetCurrentProcessId());
  out.U32(clientId);
  out.U64(token);
  out.Bytes(text);
}

std::string Utf8(const std::wstring& w) { return Narrow(w); }

}  // namespace

PhoneService::PhoneService(World& world, std::wstring worldFile)
    : world_(world),
      worldFile_(std::move(worldFile)),
      started_(::GetTickCount64()),
      stop_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  auto guard = world_.lock.Acquire();
  world_.Serve([this](const Announcement& a) { Broadcast(a, nullptr); });
}

bool PhoneService::Listen(std::string* why) {
  if (!security_.valid()) {
    *why = "the security descriptor for this user cannot be built";
    return false;
  }
  firstInstance_ = CreateServicePipeInstance(security_, true);
  if (!firstInstance_) {
    *why = "the pipe " + Utf8(ServicePipeName()) + " cannot be created (error " + std::to_string(::GetLastError()) + ")";
    return false;
  }
  return true;
}

void PhoneService::Run(HANDLE tied) {
  UniqueHandle connected(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  UniqueHandle instance = std::move(firstInstance_);
  while (!stopping_) {
    if (!instance) instance = CreateServicePipeInstance(security_, false);
    if (!instance) {
      // Out of instances or handles for a moment: try again, still ready to stop.
      if (::WaitForSingleObject(stop_.get(), 100) == WAIT_OBJECT_0) break;
      continue;
    }
    OVERLAPPED ov{};
    ov.hEvent = connected.get();
    ::ResetEvent(ov.hEvent);
    bool isConnected = ::ConnectNamedPipe(instance.get(), &ov) != 0;
    if (!isConnected) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_PIPE_CONNECTED) {
        isConnected = true;
      } else if (error == ERROR_IO_PENDING) {
        HANDLE waits[3] = {ov.hEvent, stop_.get(), tied};
        const DWORD woke = ::WaitForMultipleObjects(tied ? 3 : 2, waits, FALSE, INFINITE);
        DWORD ignored = 0;
        if (woke != WAIT_OBJECT_0) {
          ::CancelIoEx(instance.get(), &ov);
          ::GetOverlappedResult(instance.get(), &ov, &ignored, TRUE);
          if (woke == WAIT_OBJECT_0 + 2) Stop();
          break;
        }
        isConnected = ::GetOverlappedResult(instance.get(), &ov, &ignored, FALSE) != 0;
      }
    }
    if (!isConnected) {
      instance.reset();  // a client that left before it was served
      continue;
    }
    // The next instance exists before the connected one is handed on: a pipe whose every
    // instance is closed has no name, and a program connecting at that moment would be
    // told that no service runs.
    UniqueHandle next = CreateServicePipeInstance(security_, false);
    auto* start = new ConnectionStart{this, std::make_shared<PipeChannel>(std::move(instance))};
    instance = std::move(next);
    ++connections_;
    HANDLE thread = ::CreateThread(nullptr, 0, &PhoneService::ConnectionMain, start, 0, nullptr);
    if (thread) {
      ::CloseHandle(thread);
    } else {
      --connections_;
      delete start;  // the connection closes: the program sees a service that does not answer
    }
  }
  // Every program hears that the service stops before its connections close (a program
  // that does not read is not waited for long).
  std::vector<std::shared_ptr<Session>> sessions;
  {
    std::lock_guard<std::mutex> lock(sessionsMutex_);
    for (auto& [id, session] : sessions_) sessions.push_back(session);
  }
  const ULONGLONG until = ::GetTickCount64() + 1000;
  for (auto& session : sessions) {
    while (!session->FarewellDone() && ::GetTickCount64() < until) ::Sleep(5);
    Drop(session, "the phone service was stopped");
  }
  // The connection threads see their sessions end and leave; the service returns once
  // they have, or after a short bound (the caller keeps the service alive past it).
  const ULONGLONG leftUntil = ::GetTickCount64() + 2000;
  while (connections_ > 0 && ::GetTickCount64() < leftUntil) ::Sleep(5);
}

DWORD WINAPI PhoneService::ConnectionMain(void* context) {
  std::unique_ptr<ConnectionStart> start(static_cast<ConnectionStart*>(context));
  PhoneService* service = start->service;
  service->ServeConnection(std::move(start->channel));
  start.reset();
  --service->connections_;
  return 0;
}

void PhoneService::ServeConnection(std::shared_ptr<PipeChannel> channel) {
  std::vector<uint8_t> message;
  if (channel->Receive(&message, kMaxMessage, kHelloTimeoutMs) != PipeChannel::Io::kOk) return;
  ReceivedFrame frame;
  std::string why;
  uint32_t role = 0, pid = 0, clientId = 0;
  uint64_t token = 0;
  if (ParseFrame(message, &frame, &why)) {
    WireReader in(frame.body, frame.bodySize);
    if (frame.header.kind != kHello || frame.header.sequence != 0)
      why = "a connection that does not begin with a greeting";
    else if (!in.U32(&role) || !in.U32(&pid) || !in.U32(&clientId) || !in.U64(&token) || !in.AtEnd() ||
             (role != kRoleCalls && role != kRoleEvents))
      why = "a malformed greeting";
  }
  if (!why.empty()) {
    channel->Send(ErrorFrame(frame.header.sequence, why), kReplySendTimeoutMs);
    return;
  }
  std::shared_ptr<Session> session;
  std::string refusal;
  {
    std::lock_guard<std::mutex> lock(sessionsMutex_);
    if (stopping_) {
      refusal = "the phone service is stopping";
    } else if (role == kRoleCalls) {
      if (sessions_.size() >= kMaxSessions) {
        refusal = "the phone service serves " + std::to_string(kMaxSessions) + " programs at most";
      } else {
        session = std::make_shared<Session>(nextId_++, RandomToken(), pid, channel);
        sessions_[session->id()] = session;
      }
    } else {
      auto it = sessions_.find(clientId);
      if (it == sessions_.end() || it->second->token() != token || it->second->pid() != pid)
        refusal = "no program of that number waits for its notices";
      else
        session = it->second;
    }
  }
  WireWriter greeting;
  WriteGreeting(greeting, refusal.empty() ? SIM_OK : SIM_E_BAD_ARGUMENT, session ? session->id() : 0,
                session && role == kRoleCalls ? session->token() : 0, refusal);
  if (channel->Send(MakeFrame(kHello | kReplyFlag, 0, greeting.bytes()), kReplySendTimeoutMs) != PipeChannel::Io::kOk) {
    if (session && role == kRoleCalls) Drop(session, "its greeting could not be answered");
    return;
  }
  if (!session) return;
  if (role == kRoleCalls) {
    ServeCalls(session);
    return;
  }
  session->WriteEvents(channel);
  if (session->ended()) Drop(session, "its event connection ended");
}

void PhoneService::ServeCalls(const std::shared_ptr<Session>& session) {
  std::vector<uint8_t> message;
  for (;;) {
    const PipeChannel::Io io = session->calls().Receive(&message, kMaxMessage, INFINITE);
    if (io == PipeChannel::Io::kTooLarge) {
      session->calls().Send(ErrorFrame(0, "a request larger than " + std::to_string(kMaxBody) + " bytes"),
                            kReplySendTimeoutMs);
    }
    if (io != PipeChannel::Io::kOk) {
      Drop(session, "its call connection ended");
      return;
    }
    ReceivedFrame frame;
    std::string why;
    bool answered = ParseFrame(message, &frame, &why);
    WireWriter out;
    if (answered) {
      WireReader in(frame.body, frame.bodySize);
      auto guard = world_.lock.Acquire();
      answered = Answer(*session, frame.header.kind, in, &out, &why);
    }
    if (!answered) {
      session->calls().Send(ErrorFrame(frame.header.sequence, why), kReplySendTimeoutMs);
      Drop(session, "it broke the protocol: " + why);
      return;
    }
    const auto reply = MakeFrame(static_cast<uint16_t>(frame.header.kind | kReplyFlag), frame.header.sequence, out.bytes());
    if (session->calls().Send(reply, kReplySendTimeoutMs) != PipeChannel::Io::kOk) {
      Drop(session, "it did not read its replies");
      return;
    }
    if (frame.header.kind == kStop) {
      Stop();
      return;
    }
  }
}

bool PhoneService::Answer(Session& session, uint16_t kind, WireReader& in, WireWriter* out, std::string* why) {
  PhoneSource& phones = PhonesOf(world_);
  std::wstring serial;
  // Every request is read whole and checked before anything is done for it.
  auto complete = [&](bool read) {
    if (!read || !in.AtEnd()) *why = "a malformed request (kind " + std::to_string(kind) + ")";
    return read && in.AtEnd();
  };
  switch (kind) {
    case kPing: {
      uint32_t bytes = 0;
      std::string payload;
      if (!complete(in.U32(&bytes) && in.Bytes(&payload, kMaxBody) && bytes <= kMaxPing)) return false;
      out->bytes().assign(bytes, 0);
      return true;
    }
    case kStatus:
      if (!complete(true)) return false;
      WriteStatus(out);
      return true;
    case kStop: return complete(true);
    case kRead: {
      uint32_t parts = 0;
      if (!complete(in.Text(&serial, kMaxWireText) && in.U32(&parts) && (parts & ~kPartAll) == 0)) return false;
      uint32_t result = SIM_OK;
      std::unique_ptr<Phone> unused;
      const Phone* phone = phones.Read(serial, parts, &unused, &result);
      out->U32(result);
      if (phone) WritePhone(*out, *phone, parts);
      return true;
    }
    case kChangeCall: {
      CallChange change;
      if (!complete(in.Text(&serial, kMaxWireText) && ReadCallChange(in, &change))) return false;
      CallOutcome outcome = CallOutcome::kDone;
      Call after;
      const uint32_t result = phones.ChangeCall(serial, change, &outcome, &after);
      out->U32(result);
      if (result != SIM_OK) return true;
      out->U8(static_cast<uint8_t>(outcome));
      WriteCall(*out, after);
      // The other programs with links on the phone hear what one program's request did
      // to its call table; the program that made it has the reply.
      if (outcome == CallOutcome::kDone) {
        Announcement a;
        a.kind = Announcement::kCall;
        a.serial = serial;
        a.platform = world_.FindPhone(serial)->platform;
        a.call = after;
        Broadcast(a, &session);
      }
      return true;
    }
    case kSetTone: {
      uint8_t toneKind = 0;
      std::wstring path;
      if (!complete(in.Text(&serial, kMaxWireText) && in.U8(&toneKind) && toneKind <= 4 &&
                    in.Text(&path, kMaxWireText)))
        return false;
      out->U32(phones.SetTone(serial, toneKind, path));
      return true;
    }
    case kDxifLog: {
      uint64_t from = 0;
      if (!complete(in.Text(&serial, kMaxWireText) && in.U64(&from))) return false;
      DxifLogWindow window;
      const uint32_t result = phones.DxifLog(serial, static_cast<size_t>(from), &window);
      out->U32(result);
      if (result != SIM_OK) return true;
      // As many entries as one reply of kPreferredBody carries; the program asks for the rest.
      WireWriter entries;
      uint32_t n = 0;
      while (n < window.count && entries.size() < kPreferredBody) WriteDxifLogEntry(entries, window.entries[n++]);
      out->U64(window.start);
      out->U32(static_cast<uint32_t>(window.count));
      out->U32(window.endResult);
      out->U32(n);
      out->Raw(entries.bytes().data(), entries.size());
      return true;
    }
    case kKelFolder: {
      uint8_t folder = 0;
      uint32_t operation = 0;
      uint16_t position = 0;
      if (!complete(in.Text(&serial, kMaxWireText) && in.U8(&folder) && in.U32(&operation) && in.U16(&position) &&
                    (operation == kFolderFirst || operation == kFolderLast || operation == kFolderNext)))
        return false;
      KelFolderAnswer answer;
      const uint32_t result = phones.KelFolder(serial, folder, operation, position, &answer);
      out->U32(result);
      if (result != SIM_OK) return true;
      out->U32(answer.result);
      out->Bool(answer.entry != nullptr);
      if (answer.entry) WriteKelLogEntry(*out, *answer.entry);
      return true;
    }
    case kOpenLink: {
      uint32_t library = 0, media = 0;
      uint64_t link = 0;
      if (!complete(in.Text(&serial, kMaxWireText) && in.U32(&library) && in.U64(&link) && in.U32(&media) &&
                    (library == SIM_LIB_DXIF || library == SIM_LIB_KEL)))
        return false;
      const uint32_t result = phones.OpenLink(serial, library, static_cast<uintptr_t>(link), &media);
      if (result == SIM_OK) session.links[link] = OpenLinkRecord{library, serial};
      out->U32(result);
      out->U32(media);
      return true;
    }
    case kCloseLink: {
      uint64_t link = 0;
      if (!complete(in.U64(&link))) return false;
      session.links.erase(link);
      out->U32(SIM_OK);
      return true;
    }
    case kRegistered:
      if (!complete(in.Text(&serial, kMaxWireText))) return false;
      phones.Registered(serial);
      out->U32(SIM_OK);
      return true;
    case kSetKey: {
      std::string key, value, error;
      if (!complete(in.Text(&serial, kMaxWireText) && !serial.empty() && in.Bytes(&key, kMaxWireText) &&
                    in.Bytes(&value, kMaxWireText)))
        return false;
      out->U32(phones.SetKey(serial, key, value, &error));
      out->Bytes(error);
      return true;
    }
    case kLoadText: {
      std::string text, source, error;
      if (!complete(in.Bytes(&text, kMaxWireWorldText) && in.Bytes(&source, kMaxWireText))) return false;
      out->U32(phones.LoadText(text, source, &error));
      out->Bytes(error);
      return true;
    }
    case kSerialAt: {
      uint32_t index = 0;
      if (!complete(in.U32(&index))) return false;
      const uint32_t result = phones.SerialAt(index, &serial);
      out->U32(result);
      out->Text(result == SIM_OK ? serial : std::wstring());
      return true;
    }
    case kRaise: {
      PhoneEvent event;
      if (!complete(in.Text(&serial, kMaxWireText) && ReadPhoneEvent(in, &event))) return false;
      uint32_t id = 0;
      std::string error;
      const uint32_t result = phones.Raise(serial, event, &id, &error);
      out->U32(result);
      out->U32(id);
      out->U64(session.queued());
      out->Bytes(error);
      return true;
    }
    default:
      *why = "a request of unknown kind " + std::to_string(kind);
      return false;
  }
}

void PhoneService::Broadcast(const Announcement& a, const Session* skip) {
  WireWriter body;
  WriteAnnouncement(body, a);
  std::vector<std::shared_ptr<Session>> full;
  {
    std::lock_guard<std::mutex> lock(sessionsMutex_);
    for (auto& [id, session] : sessions_) {
      if (session.get() != skip && !session->Push(body.bytes())) full.push_back(session);
    }
  }
  for (auto& session : full) Drop(session, "it did not read its notices");
}

void PhoneService::Drop(const std::shared_ptr<Session>& session, const std::string& why) {
  session->End(why);
  std::lock_guard<std::mutex> lock(sessionsMutex_);
  auto it = sessions_.find(session->id());
  if (it != sessions_.end() && it->second == session) sessions_.erase(it);
}

void PhoneService::WriteStatus(WireWriter* out) {
  uint32_t programs = 0, links = 0;
  {
    std::lock_guard<std::mutex> lock(sessionsMutex_);
    for (auto& [id, session] : sessions_) {
      programs += session->listening() ? 1 : 0;
      links += static_cast<uint32_t>(session->links.size());
    }
  }
  uint32_t calls = 0, unplugged = 0;
  for (auto& phone : world_.phones) {
    calls += static_cast<uint32_t>(phone->calls.size());
    unplugged += phone->unplugged ? 1 : 0;
  }
  out->U32(::GetCurrentProcessId());
  out->U32(kProtocolVersion);
  out->U32(programs);
  out->U32(links);
  out->U32(static_cast<uint32_t>(world_.phones.size()));
  out->U32(calls);
  out->U32(unplugged);
  out->U64(::GetTickCount64() - started_);
  out->Text(worldFile_);
}

void PhoneService::Stop() {
  if (stopping_.exchange(true)) return;
  ::SetEvent(stop_.get());
  std::vector<std::shared_ptr<Session>> sessions;
  {
    std::lock_guard<std::mutex> lock(sessionsMutex_);
    for (auto& [id, session] : sessions_) sessions.push_back(session);
  }
  WireWriter body;
  body.Bytes("the phone service was stopped");
  for (auto& session : sessions) session->Farewell(MakeFrame(kStopping, 0, body.bytes()));
}

}  // namespace simphone
