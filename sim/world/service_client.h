#pragma once
// A process's connection to the phone service (simphonesvc.exe): the call connection on
// which the world's requests and their replies travel, and the event connection on which
// the service sends what the phones announce, read by a thread of its own and delivered
// to this process's links like any event of its own world.
//
// Typical usage (under the world lock, as RemotePhones calls it):
//   std::vector<uint8_t> reply;
//   if (uint32_t rc = client.Transact(kRead, body, &reply)) return rc;   // SIM_E_NO_SERVICE
//   WireReader in(reply.data(), reply.size());
//
// Bounds: a connection (both of them, greeted) is made within kConnectTimeoutMs and a
// request is sent and its reply read within kReplyTimeoutMs, or the call fails with
// SIM_E_NO_SERVICE and the connection is closed: a call that needs the service ends
// within kConnectTimeoutMs + kReplyTimeoutMs (5 s) of reaching it (a thread queued
// behind another's call waits for that one first, at most as long);
// after a connection that timed out, calls fail at once for kRetryPauseMs before the
// next attempt, so that threads queued behind a hung service do not each wait in turn.
// The next call after that connects again: a restarted service is used again.
// LastFailure() says in plain words why the service could not be used.
//
// Threading: every function but the event thread's runs under the world lock. The event
// thread takes the world lock to deliver (`deliver`, which queues an announcement for the
// world's own links); it holds the connection it reads by reference, so a connection
// given up under it stays alive until the thread has ended.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <functional>

#include "../transport/pipe_channel.h"
#include "../transport/wire.h"
#include "announcement.h"
#include "world_lock.h"

namespace simphone {

constexpr DWORD kConnectTimeoutMs = 2000;
constexpr DWORD kReplyTimeoutMs = 3000;
constexpr DWORD kRetryPauseMs = 1000;

class ServiceClient {
 public:
  ServiceClient(WorldLock& lock, std::function<void(const Announcement&)> deliver)
      : lock_(lock), deliver_(std::move(deliver)) {}
  ServiceClient(const ServiceClient&) = delete;
  ServiceClient& operator=(const ServiceClient&) = delete;

  // Connects now when not connected; false when the service does not run or answer.
  bool Connect();
  // Sends a request of `kind` and reads its reply's body; SIM_E_NO_SERVICE when the
  // service cannot be reached, does not answer in time or breaks the protocol.
  uint32_t Transact(uint16_t kind, const WireWriter& body, std::vector<uint8_t>* reply);
  // Waits (the world lock released meanwhile) until the event thread has delivered every
  // announcement up to `sequence`, at most kReplyTimeoutMs; the service numbers them.
  void WaitForAnnouncements(uint64_t sequence);
  // Closes the connection; the service forgets this process's links.
  void Disconnect(const std::string& why);

  bool connected() const { return connection_ && !connection_->broken.load(); }
  const std::string& LastFailure() const { return lastFailure_; }
  uint32_t ServicePid() const { return connection_ ? connection_->servicePid : 0; }

 private:
  struct Connection {
    std::unique_ptr<PipeChannel> calls;
    std::unique_ptr<PipeChannel> events;
    uint32_t servicePid = 0;
    uint32_t clientId = 0;
    uint32_t sequence = 0;
    std::atomic<bool> broken{false};
    std::atomic<uint64_t> delivered{0};  // the last announcement delivered
    std::string why;                     // why it broke (under the world lock)
  };

  // A failure that closes the connection: SIM_E_NO_SERVICE, with `why` for LastFailure.
  uint32_t Fail(const std::string& why, bool pause);
  static DWORD WINAPI EventThreadMain(void* context);
  void ReadEvents(const std::shared_ptr<Connection>& connection);

  WorldLock& lock_;
  std::function<void(const Announcement&)> deliver_;
  std::shared_ptr<Connection> connection_;
  std::string lastFailure_;
  ULONGLONG retryAfter_ = 0;
};

}  // namespace simphone
