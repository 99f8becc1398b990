#pragma once
// What watch hears and prints: the event printer shared by every thread, the calls that
// rang and wait to be answered, and the two notification interfaces it registers.
//
// Threading: the library calls CallWatcher and LogWatcher on its worker threads, the
// console's control handler calls CallsToAnswer::Stop on a thread of its own, and the
// main thread prints its own lines and takes the calls to answer; EventPrinter and
// CallsToAnswer lock for each of these.
#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <set>
#include <string>

#include "phoneapi.h"

namespace phonectl {

// Lines printed as things happen: one line each, readable with the time since the watch
// began, or one JSON object ({"event":...,"time_ms":...,fields}); flushed at once.
class EventPrinter {
 public:
  explicit EventPrinter(bool json) : json_(json), start_(::GetTickCount64()) {}

  // `readable` for a person; `jsonFields` (members without braces, may be empty) for a script.
  void Line(const std::string& event, const std::string& readable, const std::string& jsonFields);

 private:
  std::mutex mutex_;
  const bool json_;
  const ULONGLONG start_;
};

// The calls that rang with a caller's number, each once, for the main thread to answer;
// also the watch's one wait, which ends at its deadline or when Stop is called.
class CallsToAnswer {
 public:
  void Add(uint8_t callId);
  // Ends every wait, now and later.
  void Stop();
  // The next call to answer, or 0 once `deadline` (GetTickCount64) has passed or Stop was called.
  uint8_t Next(ULONGLONG deadline);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<uint8_t> waiting_;
  std::set<uint8_t> seen_;
  bool stopped_ = false;
};

// The call notifications of the handle: each printed, and the calls that ring handed on.
class CallWatcher : public ICallControlNotify {
 public:
  // ringing: where incoming calls go to be answered; null when watch does not answer.
  CallWatcher(EventPrinter& printer, CallsToAnswer* ringing) : printer_(printer), ringing_(ringing) {}

  uint32_t OnCallNotify(uint32_t, uint32_t kind, uint32_t value, CCAPI_CALL_INFO* info) override;
  uint32_t OnLinkNotify() override;
  uint32_t count() const { return count_.load(); }

 private:
  EventPrinter& printer_;
  CallsToAnswer* ringing_;
  std::atomic<uint32_t> count_{0};  // raised on the worker thread, read by the main thread
};

// The event-log notices of a handle of that family.
class LogWatcher : public IELogNotify {
 public:
  explicit LogWatcher(EventPrinter& printer) : printer_(printer) {}
  uint32_t OnLogNotify(uint32_t, ELOG_CHANGE_INFO* change) override;
  uint32_t OnLinkNotify() override;

 private:
  EventPrinter& printer_;
};

}  // namespace phonectl
