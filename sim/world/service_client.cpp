#include "service_client.h"

#include <algorithm>

#include "../transport/exchange.h"
#include "../transport/frame.h"
#include "../transport/session_pipe.h"
#include "../include/simphone.h"
#include "phone_wire.h"

namespace simphone {

namespace {

constexpr size_t kMaxMessage = sizeof(FrameHeader) + kMaxBody;

}  // namespace

uint32_t ServiceClient::Fail(const std::string& why, bool pause) {
  lastFailure_ = why;
  if (connection_) {
    connection_->broken = true;
    connection_->calls->Shutdown();
    connection_->events->Shutdown();
    connection_.reset();
  }
  if (pause) retryAfter_ = ::GetTickCount64() + kRetryPauseMs;
  return SIM_E_NO_SERVICE;
}

void ServiceClient::Disconnect(const std::string& why) {
  if (connection_) Fail(why, false);
}

bool ServiceClient::Connect() {
  if (connection_ && connection_->broken) {
    // The event thread found it broken (the service stopped, ended or misbehaved).
    std::string why = connection_->why;
    Fail(why.empty() ? "the phone service closed the connection" : why, false);
  }
  if (connection_) return true;
  if (::GetTickCount64() < retryAfter_) return false;  // lastFailure_ still says why
  // Both connections and both greetings within kConnectTimeoutMs in all.
  const ULONGLONG deadline = ::GetTickCount64() + kConnectTimeoutMs;
  auto left = [deadline] {
    const ULONGLONG now = ::GetTickCount64();
    return now >= deadline ? DWORD{0} : static_cast<DWORD>(deadline - now);
  };
  UniqueHandle callPipe, eventPipe;
  std::string why;
  ConnectOutcome outcome = ConnectToService(left(), &callPipe, &why);
  if (outcome == ConnectOutcome::kConnected) outcome = ConnectToService(left(), &eventPipe, &why);
  if (outcome != ConnectOutcome::kConnected) {
    // What ended the last connection says more than "not running" does.
    if (outcome == ConnectOutcome::kNoService && !lastFailure_.empty() && lastFailure_.find("not running") == std::string::npos)
      why = lastFailure_ + "; it is not running now";
    Fail(why, outcome == ConnectOutcome::kBusy);
    return false;
  }
  auto connection = std::make_shared<Connection>();
  connection->calls = std::make_unique<PipeChannel>(std::move(callPipe));
  connection->events = std::make_unique<PipeChannel>(std::move(eventPipe));
  Greeting calls, events;
  why = Hello(*connection->calls, kRoleCalls, 0, 0, std::max<DWORD>(left(), 1), &calls);
  if (why.empty()) why = Hello(*connection->events, kRoleEvents, calls.clientId, calls.token, std::max<DWORD>(left(), 1), &events);
  connection->servicePid = calls.servicePid;
  connection->clientId = calls.clientId;
  if (!why.empty()) {
    connection->calls->Shutdown();
    connection->events->Shutdown();
    Fail(why, TimedOut(why));
    return false;
  }
  struct Start {
    ServiceClient* client;
    std::shared_ptr<Connection> connection;
  };
  auto* start = new Start{this, connection};
  // The thread runs this module's code for as long as the connection lasts; the module
  // must stay loaded under it whoever releases it (as the delivery thread's).
  HMODULE self = nullptr;
  ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCSTR>(&ServiceClient::EventThreadMain), &self);
  HANDLE thread = ::CreateThread(nullptr, 0, &ServiceClient::EventThreadMain, start, 0, nullptr);
  if (!thread) {
    delete start;
    connection->calls->Shutdown();
    connection->events->Shutdown();
    Fail("no thread could be started to read the phone service's notices", true);
    return false;
  }
  ::CloseHandle(thread);
  connection_ = std::move(connection);
  lastFailure_.clear();
  return true;
}

uint32_t ServiceClient::Transact(uint16_t kind, const WireWriter& body, std::vector<uint8_t>* reply) {
  if (!Connect()) return SIM_E_NO_SERVICE;
  Connection& c = *connection_;
  std::vector<uint8_t> message;
  ReceivedFrame frame;
  const std::string why = Exchange(*c.calls, kind, ++c.sequence, body.bytes(), kReplyTimeoutMs, &message, &frame);
  if (!why.empty()) return Fail(why, TimedOut(why));
  reply->assign(frame.body, frame.body + frame.bodySize);
  return SIM_OK;
}

void ServiceClient::WaitForAnnouncements(uint64_t sequence) {
  const std::shared_ptr<Connection> c = connection_;
  if (!c) return;
  const ULONGLONG deadline = ::GetTickCount64() + kReplyTimeoutMs;
  while (!c->broken && c->delivered < sequence) {
    const ULONGLONG now = ::GetTickCount64();
    if (now >= deadline) return;
    lock_.WaitWhileHeld(static_cast<DWORD>(deadline - now));
  }
}

DWORD WINAPI ServiceClient::EventThreadMain(void* context) {
  struct Start {
    ServiceClient* client;
    std::shared_ptr<Connection> connection;
  };
  std::unique_ptr<Start> start(static_cast<Start*>(context));
  start->client->ReadEvents(start->connection);
  return 0;
}

void ServiceClient::ReadEvents(const std::shared_ptr<Connection>& connection) {
  std::vector<uint8_t> message;
  std::string why;
  for (;;) {
    const PipeChannel::Io io = connection->events->Receive(&message, kMaxMessage, INFINITE);
    if (io != PipeChannel::Io::kOk) {
      why = io == PipeChannel::Io::kStopped ? std::string() : "the phone service " + IoText(io, kReplyTimeoutMs);
      break;
    }
    ReceivedFrame frame;
    if (!ParseFrame(message, &frame, &why)) {
      why = "the phone service sent " + why;
      break;
    }
    WireReader in(frame.body, frame.bodySize);
    if (frame.header.kind == kStopping) {
      why = "the phone service was stopped";
      break;
    }
    uint64_t sequence = 0;
    Announcement a;
    if (frame.header.kind != kAnnouncement || !in.U64(&sequence) || !ReadAnnouncement(in, &a) || !in.AtEnd()) {
      why = "the phone service sent a malformed notice (kind " + std::to_string(frame.header.kind) + ")";
      break;
    }
    auto guard = lock_.Acquire();
    if (connection->broken) return;
    deliver_(a);
    connection->delivered = sequence;
    lock_.WakeAll();
  }
  auto guard = lock_.Acquire();
  if (!connection->broken) {
    connection->why = why.empty() ? "the phone service closed the connection" : why;
    connection->broken = true;
    connection->calls->Shutdown();
    connection->events->Shutdown();
  }
  lock_.WakeAll();
}

}  // namespace simphone
