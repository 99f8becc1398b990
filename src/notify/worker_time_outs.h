#pragma once
// How long the notification machinery waits for a thread it does not control: a worker
// that is inside a client's notification method, or such a method still in progress when
// its interface is unregistered. Every such wait is bounded by one of these.
#include <cstdint>

namespace phoneapi {

// A handle's close stops its worker within this time; an unregistration waits at most this
// long for a call to the interface in progress.
inline constexpr uint32_t kWorkerStopTimeoutMs = 30000;
// The destructors' stop, normally finding the worker stopped already.
inline constexpr uint32_t kWorkerDestructorStopTimeoutMs = 5000;

}  // namespace phoneapi
