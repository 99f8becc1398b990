#pragma once
// The least that handing records to another thread takes on this platform, as the floor
// of a delivery benchmark: producers append to a vector under a slim lock and set an event
// when the vector was empty; one thread waits for the event, resets it, takes the whole
// vector and hands each record to a client's method, then releases it. The same kernel
// operations per wake-up as any worker with a queue needs (the set, the wait, the reset),
// and nothing else: no apartment, no guards, no handle lookups.
//
// Typical usage:
//   bench::BareDelivery<TimedRecord> bare([&](const TimedRecord& r) { sink.OnRecord(r.index, r.pushedAt); });
//   bare.Push(new TimedRecord{i, Now()});   // any thread; the delivery owns the record
//
// Threading contract: Push from any thread; the client's method runs on the delivery's
// own thread, one record at a time, outside the lock. Destruction delivers what is still
// queued, then ends the thread.
#include <windows.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace bench {

template <class Record>
class BareDelivery {
 public:
  explicit BareDelivery(std::function<void(const Record&)> client)
      : client_(std::move(client)), work_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)), thread_([this] { Run(); }) {}
  BareDelivery(const BareDelivery&) = delete;
  BareDelivery& operator=(const BareDelivery&) = delete;

  ~BareDelivery() {
    ::AcquireSRWLockExclusive(&lock_);
    stopping_ = true;
    ::ReleaseSRWLockExclusive(&lock_);
    ::SetEvent(work_);
    thread_.join();
    ::CloseHandle(work_);
  }

  void Push(Record* record) {
    ::AcquireSRWLockExclusive(&lock_);
    const bool wasEmpty = queue_.empty();
    queue_.emplace_back(record);
    ::ReleaseSRWLockExclusive(&lock_);
    if (wasEmpty) ::SetEvent(work_);
  }

 private:
  void Run() {
    std::vector<std::unique_ptr<Record>> taken;
    for (bool stopping = false; !stopping;) {
      ::WaitForSingleObject(work_, INFINITE);
      // Reset before taking: a record pushed after the take sets the event again.
      ::ResetEvent(work_);
      ::AcquireSRWLockExclusive(&lock_);
      taken.swap(queue_);
      stopping = stopping_;
      ::ReleaseSRWLockExclusive(&lock_);
      for (const auto& record : taken) client_(*record);
      taken.clear();
    }
  }

  std::function<void(const Record&)> client_;
  SRWLOCK lock_ = SRWLOCK_INIT;
  std::vector<std::unique_ptr<Record>> queue_;
  bool stopping_ = false;
  HANDLE work_;
  std::thread thread_;
};

}  // namespace bench
