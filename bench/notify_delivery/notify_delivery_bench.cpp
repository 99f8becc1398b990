// Delivery of notification records from several producer threads through one handler's
// worker to a registered client interface: records per second, Push-to-client latency
// (mean and 99th percentile), and the cost of a bare event ping-pong between two threads
// measured in the same run, so the figures read as multiples of the platform's wake-up.
// The kernel-object operations made per delivered record are counted as well.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

#include "base/win_handles.h"
#include "bench_table.h"
#include "floors.h"
#include "kernel_call_counter.h"
#include "notify/notification_base.h"
#include "notify/notification_queue.h"

namespace bench {
namespace {

using phoneapi::UniqueHandle;

constexpr uint32_t kProducers = 4;
constexpr uint32_t kPerProducer = 2500;
constexpr uint32_t kPacedRecords = 2000;
constexpr uint32_t kPingPongRounds = 2000;

double TicksPerMicrosecond() {
  LARGE_INTEGER frequency;
  ::QueryPerformanceFrequency(&frequency);
  return static_cast<double>(frequency.QuadPart) / 1e6;
}

int64_t Now() {
  LARGE_INTEGER ticks;
  ::QueryPerformanceCounter(&ticks);
  return ticks.QuadPart;
}

struct TimedRecord {
  uint32_t index;
  int64_t pushedAt;
};

void ReleaseNotificationRecord(TimedRecord* record) { delete record; }

class ITimedNotify {
 public:
  virtual void OnRecord(uint32_t index, int64_t pushedAt) = 0;
};

// Writes each record's latency into its slot; signals when the expected count arrived.
class LatencySink : public ITimedNotify {
 public:
  void Expect(uint32_t count, HANDLE done) {
    latencies_.assign(count, 0);
    expected_ = count;
    delivered_ = 0;
    done_ = done;
  }
  void OnRecord(uint32_t index, int64_t pushedAt) override {
    latencies_[index] = Now() - pushedAt;
    if (++delivered_ == expected_) RealSetEvent(done_);
  }
  std::vector<int64_t>& Latencies() { return latencies_; }
  uint32_t Delivered() const { return delivered_; }

 private:
  std::vector<int64_t> latencies_;
  uint32_t expected_ = 0;
  std::atomic<uint32_t> delivered_{0};
  HANDLE done_ = nullptr;
};

// The same bases as the library's handlers.
class BenchHandler : public phoneapi::CNotificationBase, public phoneapi::CKelNotification<TimedRecord> {
 public:
  BenchHandler() : CKelNotification<TimedRecord>(Registry(), &Deliver) {}
  uint32_t Process(TimedRecord* record) override { return Queue().DeliverAndRelease(record); }

 private:
  static void Deliver(void* sink, const TimedRecord& r) { static_cast<ITimedNotify*>(sink)->OnRecord(r.index, r.pushedAt); }
};

struct Summary {
  double meanUs;
  double p99Us;
};

Summary Summarize(std::vector<int64_t> latencies, double ticksPerUs) {
  std::sort(latencies.begin(), latencies.end());
  double sum = 0;
  for (int64_t l : latencies) sum += static_cast<double>(l);
  const size_t p99 = std::min(latencies.size() - 1, latencies.size() * 99 / 100);
  return {sum / static_cast<double>(latencies.size()) / ticksPerUs, static_cast<double>(latencies[p99]) / ticksPerUs};
}

// Two threads, two auto-reset events: one round trip is two wake-ups.
double PingPongRoundTripUs(double ticksPerUs) {
  UniqueHandle ping(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
  UniqueHandle pong(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
  std::thread partner([&] {
    for (uint32_t i = 0; i < kPingPongRounds; ++i) {
      RealWaitForSingleObject(ping.get(), INFINITE);
      RealSetEvent(pong.get());
    }
  });
  const int64_t start = Now();
  for (uint32_t i = 0; i < kPingPongRounds; ++i) {
    RealSetEvent(ping.get());
    RealWaitForSingleObject(pong.get(), INFINITE);
  }
  const int64_t elapsed = Now() - start;
  partner.join();
  return static_cast<double>(elapsed) / ticksPerUs / kPingPongRounds;
}

void PrintOperations(const char* label, const KernelCallCounts& before, const KernelCallCounts& after,
                     uint32_t records) {
  const double n = records;
  std::printf("  kernel-object operations per delivered record (%s): %.2f  (SetEvent %.2f, ResetEvent %.2f, waits %.2f)\n",
              label, (after.Total() - before.Total()) / n, (after.setEvent - before.setEvent) / n,
              (after.resetEvent - before.resetEvent) / n, (after.waits - before.waits) / n);
}

int Main() {
  const bool counting = InstallKernelCallCounter();
  const double ticksPerUs = TicksPerMicrosecond();
  std::printf("notification delivery benchmark\n");

  const double roundTrip = PingPongRoundTripUs(ticksPerUs);
  std::printf("  bare event ping-pong: %.1f us per round trip, %.1f us per wake-up (%u rounds)\n", roundTrip,
              roundTrip / 2, kPingPongRounds);

  LatencySink sink;
  BenchHandler handler;
  handler.RegisterInterface(static_cast<ITimedNotify*>(&sink));
  if (handler.Start() != 0) {
    std::printf("worker did not start\n");
    return 1;
  }
  UniqueHandle done(::CreateEventW(nullptr, TRUE, FALSE, nullptr));

  // Burst: every producer pushes as fast as it can.
  const uint32_t total = kProducers * kPerProducer;
  sink.Expect(total, done.get());
  KernelCallCounts before = ReadKernelCallCounts();
  const int64_t start = Now();
  std::vector<std::thread> producers;
  for (uint32_t p = 0; p < kProducers; ++p) {
    producers.emplace_back([&handler, p] {
      for (uint32_t i = 0; i < kPerProducer; ++i) handler.Push(new TimedRecord{p * kPerProducer + i, Now()});
    });
  }
  for (auto& t : producers) t.join();
  RealWaitForSingleObject(done.get(), INFINITE);
  const int64_t elapsed = Now() - start;
  KernelCallCounts after = ReadKernelCallCounts();
  const Summary burst = Summarize(sink.Latencies(), ticksPerUs);
  const double perSecond = total / (static_cast<double>(elapsed) / ticksPerUs / 1e6);
  std::printf("  burst: %u records from %u producers in %.1f ms: %.0f records/s\n", total, kProducers,
              elapsed / ticksPerUs / 1000, perSecond);
  std::printf("    Push-to-client latency: mean %.1f us, p99 %.1f us (queueing included)\n", burst.meanUs, burst.p99Us);
  std::printf("    per record: %.1f us = %.2f wake-ups\n", 1e6 / perSecond, (1e6 / perSecond) / (roundTrip / 2));
  if (counting) PrintOperations("burst", before, after, total);

  // Paced: one record in flight, so the latency is the worker's wake-up and delivery alone.
  sink.Expect(kPacedRecords, done.get());
  before = ReadKernelCallCounts();
  for (uint32_t i = 0; i < kPacedRecords; ++i) {
    handler.Push(new TimedRecord{i, Now()});
    // Spinning, not waiting: the benchmark's own waiting would add to the counts.
    while (sink.Delivered() != i + 1) std::this_thread::yield();
  }
  after = ReadKernelCallCounts();
  const Summary single = Summarize(sink.Latencies(), ticksPerUs);
  std::printf("  paced, one record in flight: Push-to-client latency mean %.1f us (%.2f wake-ups), p99 %.1f us\n",
              single.meanUs, single.meanUs / (roundTrip / 2), single.p99Us);
  if (counting) PrintOperations("paced", before, after, kPacedRecords);
  if (!counting) std::printf("  (kernel-object operations not counted: import entries not found)\n");
  handler.Stop(30000);
  // What one delivery needs of the platform: the producer's signal waking the worker (one
  // wake-up, half a ping-pong round trip) and the worker's reset of its work event.
  const double floorUs = roundTrip / 2 + bench::ResetEventUs(2000);
  bench::PrintRow({"notification", "record pushed to client, one in flight", single.meanUs, "us",
                   "one wake-up + ResetEvent", floorUs});
  bench::PrintRow({"notification", "record pushed to client, burst of 4 producers, per record", 1e6 / perSecond, "us",
                   "one wake-up + ResetEvent", floorUs});
  return 0;
}

}  // namespace
}  // namespace bench

int main() { return bench::Main(); }
