#include "watch_events.h"

#include <chrono>
#include <cstdio>

#include "call_record.h"
#include "report.h"
#include "value_names.h"

namespace phonectl {
namespace {

// The kind the library gives the caller's number of an incoming call.
constexpr uint8_t kCallerNumberKind = 5;

// The longest single wait: a watch of many hours waits in slices, each well inside what
// the platform's timed waits take.
constexpr ULONGLONG kLongestWaitMs = 3600 * 1000;

// A 32-bit value of a change notice: readable, and as JSON (null when not available).
std::string Shown(uint32_t value) { return value == PHONEAPI_VALUE_NOT_AVAILABLE ? "n/a" : std::to_string(value); }
std::string Json(uint32_t value) { return value == PHONEAPI_VALUE_NOT_AVAILABLE ? "null" : std::to_string(value); }

}  // namespace

void EventPrinter::Line(const std::string& event, const std::string& readable, const std::string& jsonFields) {
  std::lock_guard<std::mutex> guard(mutex_);
  // The time is read under the lock, so times never run backwards from one printed line to the
  // next.
  const unsigned long long ms = ::GetTickCount64() - start_;
  if (json_) {
    std::fprintf(stdout, "{\"event\":%s,\"time_ms\":%llu%s%s}\n", JsonQuote(event).c_str(), ms,
                 jsonFields.empty() ? "" : ",", jsonFields.c_str());
  } else {
    // Milliseconds become seconds with three decimals: 1234 prints as "[ 1.234 s]".
    std::fprintf(stdout, "[%6.3f s] %s\n", ms / 1000.0, readable.c_str());
  }
  std::fflush(stdout);
}

void CallsToAnswer::Add(uint8_t callId) {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    // Ids stay in seen_ after Next has taken them, so repeated notices for a ringing call queue it
    // only once.
    if (!seen_.insert(callId).second) return;
    waiting_.push_back(callId);
  }
  changed_.notify_all();
}

void CallsToAnswer::Stop() {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    stopped_ = true;
  }
  changed_.notify_all();
}

// Stop wins over queued calls, and a queued call wins over a passed deadline. The 0 returned means
// there is no call to answer.
uint8_t CallsToAnswer::Next(ULONGLONG deadline) {
  std::unique_lock<std::mutex> guard(mutex_);
  for (;;) {
    if (stopped_) return 0;
    if (!waiting_.empty()) {
      uint8_t callId = waiting_.front();
      waiting_.pop_front();
      return callId;
    }
    const ULONGLONG now = ::GetTickCount64();
    if (now >= deadline) return 0;
    // With 10,000,000 ms left, the waits are 3,600,000, 3,600,000 and 2,800,000 ms. The unsigned
    // subtraction cannot wrap, because now is below deadline here.
    const ULONGLONG wait = deadline - now < kLongestWaitMs ? deadline - now : kLongestWaitMs;
    // The result is ignored: after a notice, a timeout or a spurious wakeup, the loop checks
    // everything again.
    changed_.wait_for(guard, std::chrono::milliseconds(wait));
  }
}

uint32_t CallWatcher::OnCallNotify(uint32_t, uint32_t kind, uint32_t value, CCAPI_CALL_INFO* info) {
  const char* kindName = NameOf(kCallNotificationKinds, kind);
  // Kinds 1, 4 and 5 carry the phone's cause; kind 3 carries 0.
  const bool cause = kind == CC_NTF_CALL_CAUSE || kind == CC_NTF_CALL_FLAGS || kind == CC_NTF_CALL_STATUS;
  std::string text = "call notification: " + Named(kindName, kind) + ", " + (cause ? "cause " : "value ") + Hex32(value);
  std::string json = "\"kind\":" + std::to_string(kind) + ",\"kind_name\":" + NameJson(kindName) +
                     ",\"value\":" + std::to_string(value) + ",\"call\":";
  if (info != nullptr) {
    const RenderedCall call = RenderCall(*info);
    text += ": " + call.OneLine();
    json += call.json;
  } else {
    json += "null";
  }
  ++count_;
  printer_.Line("call", text, json);
  if (ringing_ != nullptr && info != nullptr && info->numbers != nullptr && info->numberCount > 0 &&
      info->numbers[0].numberKind == kCallerNumberKind) {
    ringing_->Add(info->callId);
  }
  return 0;
}

uint32_t CallWatcher::OnLinkNotify() {
  // Link notices raise the same counter as call notices, so count() covers both.
  ++count_;
  printer_.Line("call_link", "call link notice", "");
  return 0;
}

uint32_t LogWatcher::OnLogNotify(uint32_t, ELOG_CHANGE_INFO* change) {
  if (change == nullptr) {
    printer_.Line("log", "log notification without change information", "\"change\":null");
    return 0;
  }
  const bool given = change->change != PHONEAPI_VALUE_NOT_AVAILABLE;
  const char* name = given ? NameOf(kLogChanges, change->change) : nullptr;
  printer_.Line("log",
                "log change: entry " + Shown(change->entryId) + ", " +
                    (given ? Named(name, change->change) : std::string("change not given")),
                "\"entry_id\":" + Json(change->entryId) + ",\"change\":" + Json(change->change) +
                    ",\"change_name\":" + NameJson(name));
  return 0;
}

uint32_t LogWatcher::OnLinkNotify() {
  printer_.Line("log_link", "log link notice", "");
  return 0;
}

}  // namespace phonectl
