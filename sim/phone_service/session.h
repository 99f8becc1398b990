#pragma once
// One program connected to the phone service: its call connection (requests in, replies
// out, on the session's own thread), its event connection (announcements out, written by
// a thread of their own from a bounded outbox), and the links it has open on the phones.
//
// A program that stops reading its event connection does not hold anybody up: what the
// service sends it waits in its outbox, and when the outbox is full, or a message has
// waited kEventSendTimeoutMs to be taken, the program is dropped (both connections
// closed). Threading: Push may be called from any thread under the service's lock of its
// sessions; the rest belongs to the session's two threads.
#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../transport/pipe_channel.h"

namespace simphone {

constexpr DWORD kEventSendTimeoutMs = 5000;
constexpr size_t kOutboxMessages = 4096;
constexpr size_t kOutboxBytes = 8u << 20;

struct OpenLinkRecord {
  uint32_t library = 0;
  std::wstring serial;
};

class Session {
 public:
  Session(uint32_t id, uint64_t token, uint32_t pid, std::shared_ptr<PipeChannel> calls)
      : id_(id), token_(token), pid_(pid), calls_(std::move(calls)) {}

  uint32_t id() const { return id_; }
  uint64_t token() const { return token_; }
  uint32_t pid() const { return pid_; }
  PipeChannel& calls() { return *calls_; }

  // Queues an announcement (its fields, phone_wire.h), numbered after the ones queued
  // before it; false when the outbox is full (the caller drops the session).
  bool Push(const std::vector<uint8_t>& announcement);
  // The number of announcements queued so far: a program waits for them after a request
  // that made the phones announce something.
  uint64_t queued() const { return queued_; }
  // The last message (kStopping); written before the writer ends.
  void Farewell(std::vector<uint8_t> message);
  // Whether the farewell has been written (or can no longer be).
  bool FarewellDone() const;

  // Writes the outbox to the event connection until the session ends; on the events
  // connection's own thread.
  void WriteEvents(std::shared_ptr<PipeChannel> events);
  // Ends both connections; the threads then end by themselves.
  void End(const std::string& why);
  bool ended() const;
  // Whether its event connection has joined: a program (a short connection that only asks
  // the service something has none).
  bool listening() const;

  // The links the program has open, by its handle values (under the world lock).
  std::map<uint64_t, OpenLinkRecord> links;

 private:
  const uint32_t id_;
  const uint64_t token_;
  const uint32_t pid_;
  std::shared_ptr<PipeChannel> calls_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::shared_ptr<PipeChannel> events_;
  std::deque<std::vector<uint8_t>> outbox_;
  size_t outboxBytes_ = 0;
  uint64_t queued_ = 0;
  bool farewell_ = false;
  bool farewellSent_ = false;
  bool ended_ = false;
  std::string why_;
};

}  // namespace simphone
