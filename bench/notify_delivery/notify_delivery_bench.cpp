// Delivery of notification records through one handler's worker to a registered client
// interface: a burst from several producer threads (microseconds per record) and one
// record in flight at a time (Push-to-client latency). The floor of both is the same
// records through a bare queue to a thread and back into the same client method
// (bench/support/bare_delivery.h), measured in turn with the library's figures: a burst
// beside a burst (the median of nine such pairs per repetition), a record in flight
// beside a record in flight. The kernel-object operations made per delivered record are
// counted as well.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

#include "bare_delivery.h"
#include "base/win_handles.h"
#include "bench_table.h"
#include "kernel_call_counter.h"
#include "notify/notification_channel.h"

namespace bench {
namespace {

using phoneapi::UniqueHandle;

constexpr uint32_t kProducers = 4;
constexpr uint32_t kPerProducer = 2500;
constexpr uint32_t kBurstPairs = 9;  // pairs of bursts per repetition
constexpr uint32_t kPacedRecords = 400;
// The rest before each record in flight, milliseconds (see OneInFlightTicks).
constexpr DWORD kRestMs = 2;
constexpr uint32_t kPingPongRounds = 2000;
constexpr uint32_t kRepetitions = 5;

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
  const std::vector<int64_t>& Latencies() const { return latencies_; }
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

 private:
  static void Deliver(void* sink, const TimedRecord& r) { static_cast<ITimedNotify*>(sink)->OnRecord(r.index, r.pushedAt); }
};

struct Summary {
  double medianUs;
  double p99Us;
};

Summary Summarize(std::vector<int64_t> latencies, double ticksPerUs) {
  std::sort(latencies.begin(), latencies.end());
  const size_t p99 = std::min(latencies.size() - 1, latencies.size() * 99 / 100);
  return {static_cast<double>(latencies[(latencies.size() - 1) / 2]) / ticksPerUs,
          static_cast<double>(latencies[p99]) / ticksPerUs};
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

// Every producer pushes its share as fast as it can; microseconds per record from the
// first push to the last record's arrival at the client.
template <class Push>
double BurstPerRecordUs(LatencySink& sink, HANDLE done, double ticksPerUs, Push push) {
  const uint32_t total = kProducers * kPerProducer;
  ::ResetEvent(done);
  sink.Expect(total, done);
  const int64_t start = Now();
  std::vector<std::thread> producers;
  for (uint32_t p = 0; p < kProducers; ++p) {
    producers.emplace_back([&push, p] {
      for (uint32_t i = 0; i < kPerProducer; ++i) push(new TimedRecord{p * kPerProducer + i, Now()});
    });
  }
  for (auto& t : producers) t.join();
  RealWaitForSingleObject(done, INFINITE);
  return static_cast<double>(Now() - start) / ticksPerUs / total;
}

// One record in flight: pushes the record `index` (the next the sink expects) and waits
// for it; the Push-to-client latency of a wake-up and a delivery, in ticks. The record
// comes after a rest, when every thread of both paths waits, as a notification finds a
// worker at rest: straight after the record before, the thread that delivered it may not
// have gone back to its wait, and under Wine the wake-up of a thread that has just run
// costs less, for whichever path comes next (the pairs came out 0.86 to 1.2 apart).
template <class Push>
int64_t OneInFlightTicks(LatencySink& sink, uint32_t index, Push push) {
  ::Sleep(kRestMs);
  push(new TimedRecord{index, Now()});
  // Spinning, not waiting: the benchmark's own waiting would add to the counts.
  while (sink.Delivered() != index + 1) std::this_thread::yield();
  return sink.Latencies()[index];
}

// kPacedRecords records, one in flight at a time, for the kernel-object count.
template <class Push>
void Paced(LatencySink& sink, HANDLE done, Push push) {
  sink.Expect(kPacedRecords, done);
  for (uint32_t i = 0; i < kPacedRecords; ++i) OneInFlightTicks(sink, i, push);
}

int Main() {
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
  auto library = [&handler](TimedRecord* record) { handler.Push(record); };
  BareDelivery<TimedRecord> bareDelivery([&sink](const TimedRecord& r) { sink.OnRecord(r.index, r.pushedAt); });
  auto bare = [&bareDelivery](TimedRecord* record) { bareDelivery.Push(record); };

  Row burst{"notification", "burst of 4 producers, per record", "us", "bare queue"};
  Row paced{"notification", "record to client, one in flight", "us", "bare queue"};
  // One in flight: a record through the library, then one through the bare queue, in
  // turn: a wake-up costs one of two times for seconds at a time, and each pair of
  // records sees the same. Every latency is kept for the 99th percentiles.
  std::vector<int64_t> pacedTicks, barePacedTicks;
  for (uint32_t r = 0; r < kRepetitions; ++r) {
    // A burst lasts some 8 ms, and a single pair of bursts is at the mercy of the machine's
    // other work on one side (the bare burst alone ranged from 0.48 to 0.82 us a record
    // within one run): each repetition is the median of pairs of bursts, one through the
    // library and one through the bare queue in turn.
    AlternateSamples(
        1, kBurstPairs, burst, [&] { return BurstPerRecordUs(sink, done.get(), ticksPerUs, library); },
        [&] { return BurstPerRecordUs(sink, done.get(), ticksPerUs, bare); });
    sink.Expect(2 * kPacedRecords, done.get());
    uint32_t next = 0;
    AlternateSamples(
        1, kPacedRecords, paced,
        [&] {
          pacedTicks.push_back(OneInFlightTicks(sink, next++, library));
          return static_cast<double>(pacedTicks.back()) / ticksPerUs;
        },
        [&] {
          barePacedTicks.push_back(OneInFlightTicks(sink, next++, bare));
          return static_cast<double>(barePacedTicks.back()) / ticksPerUs;
        });
    std::printf("  repetition %u: burst %.3f us a record (bare queue %.3f); one in flight: median %.1f us (bare %.1f)\n",
                r + 1, burst.figures.back(), burst.floors.back(), paced.figures.back(), paced.floors.back());
  }
  const Summary single = Summarize(pacedTicks, ticksPerUs);
  const Summary bareSingle = Summarize(barePacedTicks, ticksPerUs);
  std::printf("  one in flight over all repetitions: median %.1f us, p99 %.1f (bare %.1f, %.1f)\n", single.medianUs,
              single.p99Us, bareSingle.medianUs, bareSingle.p99Us);
  // The kernel-object operations come from one pass of their own, after the timed ones:
  // the counter's thunks add to the cost of every call they count, and the library makes
  // more of those calls per record (its locks) than the bare queue does, which the timed
  // rows would then hold against it.
  if (InstallKernelCallCounter()) {
    // A worker started afterwards: one running already may keep the addresses it loaded.
    handler.Stop(30000);
    handler.Start();
    const KernelCallCounts before = ReadKernelCallCounts();
    BurstPerRecordUs(sink, done.get(), ticksPerUs, library);
    const KernelCallCounts afterBurst = ReadKernelCallCounts();
    Paced(sink, done.get(), library);
    const KernelCallCounts afterPaced = ReadKernelCallCounts();
    PrintOperations("burst", before, afterBurst, kProducers * kPerProducer);
    PrintOperations("one in flight", afterBurst, afterPaced, kPacedRecords);
  } else {
    std::printf("  (kernel-object operations not counted: import entries not found)\n");
  }
  handler.Stop(30000);
  PrintFloor("bare queue",
             "the same records pushed into a bare queue (a vector under a slim lock, an event set when it turns "
             "non-empty) to a thread that waits, resets the event and calls the same client method");
  PrintRow(paced);
  PrintRow(burst);
  return 0;
}

}  // namespace
}  // namespace bench

int main() { return bench::Main(); }
