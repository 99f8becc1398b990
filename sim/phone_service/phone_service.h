#pragma once
// The phone service: holds the phones of its world for every program of the user's
// session that connects to it (see session_pipe.h for who may), answers their requests
// against those phones, and sends what the phones announce to all of them.
//
// Threads: one listens for connections; each connection has one of its own, which
// reads the hello and then serves requests (call connection) or writes announcements
// (event connection); the world's delivery thread plays the phones' scenarios. Requests
// are answered under the world lock, one at a time; an announcement is queued to every
// session without waiting for any of them (session.h), so a program that does not read
// holds up nobody.
//
// Typical usage (simphonesvc.exe):
//   auto* service = new PhoneService(World::Instance(), worldFile);  // never freed
//   if (!service->Listen(&why)) return ...;
//   service->Run(tiedProcess);   // until a program stops it, or the tied process ends
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../transport/handle_owner.h"
#include "../transport/session_pipe.h"
#include "../world/announcement.h"
#include "session.h"

namespace simphone {

class World;
class WireReader;
class WireWriter;

constexpr DWORD kHelloTimeoutMs = 2000;
constexpr DWORD kReplySendTimeoutMs = 5000;
constexpr size_t kMaxSessions = 64;

class PhoneService {
 public:
  PhoneService(World& world, std::wstring worldFile);
  PhoneService(const PhoneService&) = delete;
  PhoneService& operator=(const PhoneService&) = delete;

  // Creates the first instance of the pipe; false (with *why) when that fails.
  bool Listen(std::string* why);
  // Serves until Stop, or until `tied` (when given) ends, then ends every session and
  // waits a little for their threads. A thread that outlives that wait, and the world's
  // delivery thread, may still use the service: it must live until the process ends.
  void Run(HANDLE tied);
  // Ends every session (each program hears that the service stops) and Run.
  void Stop();

 private:
  // What a connection's thread is started with (it owns it).
  struct ConnectionStart {
    PhoneService* service;
    std::shared_ptr<PipeChannel> channel;
  };
  static DWORD WINAPI ConnectionMain(void* context);
  void ServeConnection(std::shared_ptr<PipeChannel> channel);
  void ServeCalls(const std::shared_ptr<Session>& session);
  // Answers one request of `session` under the world lock; false for a request that
  // breaks the protocol (*why says how).
  bool Answer(Session& session, uint16_t kind, WireReader& in, WireWriter* out, std::string* why);
  void Drop(const std::shared_ptr<Session>& session, const std::string& why);
  // Queues an announcement to every session but `skip` (under the world lock).
  void Broadcast(const Announcement& a, const Session* skip);
  void WriteStatus(WireWriter* out);

  World& world_;
  const std::wstring worldFile_;
  const ULONGLONG started_;
  UserOnlySecurity security_;
  UniqueHandle firstInstance_;
  UniqueHandle stop_;
  std::mutex sessionsMutex_;
  std::map<uint32_t, std::shared_ptr<Session>> sessions_;
  uint32_t nextId_ = 1;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};  // connection threads still running
};

}  // namespace simphone
