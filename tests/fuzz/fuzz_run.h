#pragma once
// The driver shared by the reply fuzzers: each converter of records that come from the
// service libraries is one Converter, whose operation makes the library read replies
// (or incoming messages) that the simulator mutates from a seed (SIM_FAULT_MUTATE,
// sim_event_mutated). Run drives a converter until enough of its replies have reached the
// phone (counted in the simulator's journal) and checks after every operation that
// nothing the simulator handed out is left, nothing was freed twice or freed that was
// never handed out, and no system string was left behind (the allocation spy), and after
// each converter that the process heap holds no more blocks than before; RunAll prints
// one table: replies, replies per second, the calls the client's notification interfaces
// heard and the histogram of result codes per converter. An
// operation that runs over 20 s (a hang) or a crash ends the program with its converter
// and seed printed (InFlight).
//
// Seeds: the run seed is printed first; operation i of converter c has the seed
// OperationSeed(run, c, i), so a failure prints the one seed that replays it
// (`--replay NAME SEED`), and such a seed stays in the program's table of regression
// cases, which every run replays first.
//
// Usage: fuzz_x.exe [--short | --full] [--seed N] [--replies N] [--replay NAME SEED]
//   --short (default) 3,000 replies per converter, the size of `./run test`;
//   --full at least 100,000 replies per converter.
// Exit status 0 when no check failed.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "allocation_spy.h"
#include "heap_blocks.h"
#include "sim_fixture.h"

namespace phonefuzz {

using phonetest::HeapBusyBlocks;

// The command line of every fuzzer. The count is given by --replies (per converter of
// replies) or --operations (per kind of operations), as the fuzzer names it.
struct Options {
  bool full = false;
  uint32_t seed = 0;          // --short: the fuzzer's fixed seed; --full picks a new one
  uint32_t count = 0;         // per converter or kind; 0: as the mode says
  std::string replayName;     // --replay: only this converter or kind, only this seed
  uint32_t replaySeed = 0;
};

inline uint32_t ParseNumber(const char* text) { return static_cast<uint32_t>(std::strtoul(text, nullptr, 0)); }

// `countFlag` is "--replies" or "--operations"; `fixedSeed` the seed of every short run.
inline bool ParseOptions(int argc, char** argv, Options* options, const char* countFlag = "--replies",
                         uint32_t fixedSeed = 0x5EED0013u) {
  // The string cache of the platform would hide a leaked or doubly freed system string
  // from the allocation spy; it reads the variable when it loads, before main.
  if (::GetEnvironmentVariableA("OANOCACHE", nullptr, 0) == 0) {
    std::fprintf(stderr, "%s: run with OANOCACHE=1 in the environment (./run fuzz and CTest set it)\n", argv[0]);
    return false;
  }
  options->seed = fixedSeed;
  bool seedGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--full") {
      options->full = true;
    } else if (arg == "--short") {
      options->full = false;
    } else if (arg == "--seed" && i + 1 < argc) {
      options->seed = ParseNumber(argv[++i]);
      seedGiven = true;
    } else if (arg == countFlag && i + 1 < argc) {
      options->count = ParseNumber(argv[++i]);
    } else if (arg == "--replay" && i + 2 < argc) {
      options->replayName = argv[++i];
      options->replaySeed = ParseNumber(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: %s [--short | --full] [--seed N] [%s N] [--replay NAME SEED]\n", argv[0], countFlag);
      return false;
    }
  }
  if (options->full && !seedGiven) options->seed = ::GetTickCount() * 2654435761u;
  return true;
}

// Names the operation in flight, so that a hang or a crash still prints its converter and
// seed: a thread of its own ends the program (exit status 3) when one operation runs
// longer than kLimitMs, and the unhandled-exception filter prints the same before the
// process ends. One per process; Begin and End are called by Run on the fuzzing thread.
class InFlight {
 public:
  static constexpr ULONGLONG kLimitMs = 20000;

  static InFlight& Instance() {
    static InFlight watch;
    return watch;
  }
  void Begin(const char* converter, uint32_t seed) {
    converter_ = converter;
    seed_ = seed;
    started_ = ::GetTickCount64();
  }
  void End() { started_ = 0; }

 private:
  InFlight() {
    ::SetUnhandledExceptionFilter(&Crashed);
    HANDLE thread = ::CreateThread(nullptr, 0, &Watch, this, 0, nullptr);
    if (thread != nullptr) ::CloseHandle(thread);  // it runs until the process ends
  }
  void Report(const char* what) const {
    const char* name = converter_.load();
    std::fprintf(stderr, "\n%s in converter \"%s\", seed 0x%08X (replay: --replay \"%s\" 0x%08X)\n", what,
                 name ? name : "?", seed_.load(), name ? name : "?", seed_.load());
    std::fflush(stderr);
  }
  static DWORD WINAPI Watch(void* self) {
    auto* watch = static_cast<InFlight*>(self);
    for (;;) {
      ::Sleep(250);
      const ULONGLONG started = watch->started_.load();
      if (started != 0 && ::GetTickCount64() - started > kLimitMs) {
        watch->Report("HANG: an operation ran longer than 20 s");
        ::TerminateProcess(::GetCurrentProcess(), 3);
      }
    }
  }
  static LONG WINAPI Crashed(EXCEPTION_POINTERS* exception) {
    char what[64];
    std::snprintf(what, sizeof what, "CRASH: exception 0x%08lX", exception->ExceptionRecord->ExceptionCode);
    Instance().Report(what);
    return EXCEPTION_EXECUTE_HANDLER;
  }

  std::atomic<const char*> converter_{nullptr};
  std::atomic<uint32_t> seed_{0};
  std::atomic<ULONGLONG> started_{0};
};

// A 32-bit mix (the finalizer of MurmurHash3): neighbouring inputs give unrelated seeds.
inline uint32_t Mix(uint32_t h) {
  h ^= h >> 16;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  h ^= h >> 16;
  return h;
}

inline uint32_t OperationSeed(uint32_t run, uint32_t converter, uint32_t operation) {
  return Mix(run ^ Mix(converter * 0x9E3779B9u + operation));
}

// One converter under test. `operate` runs one operation with every reply it reads
// mutated from `seed` and returns the operation's result code (or, for incoming
// messages, the library callback's); it must leave nothing open that it opened. An
// operation that is `settled` when it returns (no notification still on its way) must
// also leave no system string behind, which is checked after each one.
// The replies counted are those the journal shows: calls of `entry` (with message
// `message`, 0 = any), at most repliesPerOperation per operation; for an entry of null,
// the incoming message delivered (one per operation).
struct Converter {
  const char* name;
  uint32_t repliesPerOperation;
  std::function<uint32_t(uint32_t seed)> operate;
  const char* entry;
  uint32_t message = 0;
  bool settled = true;
};

// The replies of operation `converter` that reached the simulator since journal entry `from`.
inline uint32_t RepliesSince(SimPhone& sim, uint32_t from, const Converter& converter) {
  uint32_t replies = 0;
  for (uint32_t i = from, n = sim.journal_count(); i < n && replies < converter.repliesPerOperation; ++i) {
    SIM_JOURNAL_ENTRY e = {sizeof e};
    if (sim.journal_get(i, &e) != SIM_OK) continue;
    if (converter.entry == nullptr) {
      replies = e.kind == SIM_JOURNAL_DELIVERY ? 1 : replies;
    } else if (e.kind == SIM_JOURNAL_CALL && std::strcmp(e.entry, converter.entry) == 0 &&
               (converter.message == 0 || e.message == converter.message)) {
      ++replies;
    }
  }
  return replies;
}

// A seed that once made a converter fail, replayed by every run.
struct RegressionCase {
  const char* converter;
  uint32_t seed;
  const char* what;  // what went wrong before the fix
};

struct Outcome {
  std::string name;
  uint64_t operations = 0;
  uint64_t replies = 0;
  double seconds = 0;
  std::map<uint32_t, uint64_t> results;
  uint64_t clientCalls = 0;  // notification methods of the client the library called
  std::string failure;       // empty when every check held
};

// What the simulator counts that must not grow during a run: replies not yet freed, and
// frees of something never handed out or already freed.
inline std::string Leftovers(const SIM_COUNTERS& before, const SIM_COUNTERS& now) {
  std::string problem;
  auto check = [&](const char* what, uint32_t was, uint32_t is) {
    if (is != was) problem += std::string(problem.empty() ? "" : ", ") + what + " " + std::to_string(was) + " -> " + std::to_string(is);
  };
  check("payloads outstanding", before.outstanding_payloads, now.outstanding_payloads);
  check("blocks outstanding", before.outstanding_blocks, now.outstanding_blocks);
  check("strings outstanding", before.outstanding_strings, now.outstanding_strings);
  check("bad frees", before.bad_frees, now.bad_frees);
  check("double frees", before.double_frees, now.double_frees);
  return problem;
}

inline std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// Runs operations of converter `index` until `replies` of its replies reached the phone
// (at most 4 operations per reply wanted: a converter whose replies do not arrive fails),
// or only the operation of `onlySeed` when given.
inline Outcome Run(const Converter& converter, uint32_t runSeed, uint32_t index, uint32_t replies,
                   const std::function<std::string()>& problem, const uint32_t* onlySeed = nullptr) {
  SimPhone& sim = phonetest::Sim();
  Outcome outcome;
  outcome.name = converter.name;
  const SIM_COUNTERS before = phonetest::ReadCounters(sim);
  LARGE_INTEGER frequency, start, end;
  ::QueryPerformanceFrequency(&frequency);
  ::QueryPerformanceCounter(&start);
  const uint64_t wanted = onlySeed ? 0 : replies;
  const uint32_t count = onlySeed ? 1 : 4 * replies;
  for (uint32_t i = 0; i < count && (onlySeed || outcome.replies < wanted); ++i) {
    const uint32_t seed = onlySeed ? *onlySeed : OperationSeed(runSeed, index, i);
    const LONG liveBefore = phonetest::AllocationSpy::Instance().Live();
    const uint32_t journalFrom = sim.journal_count();
    InFlight::Instance().Begin(converter.name, seed);
    ++outcome.results[converter.operate(seed)];
    InFlight::Instance().End();
    const LONG liveAfter = phonetest::AllocationSpy::Instance().Live();
    ++outcome.operations;
    outcome.replies += RepliesSince(sim, journalFrom, converter);
    // The journal keeps every call; a long run must not grow it without bound.
    if (i % 128 == 127) sim.journal_clear();
    std::string found = Leftovers(before, phonetest::ReadCounters(sim));
    if (found.empty()) found = problem();
    if (found.empty() && converter.settled && liveAfter != liveBefore)
      found = std::to_string(liveAfter - liveBefore) + " system strings or task allocations left behind";
    if (!found.empty()) {
      outcome.failure = "seed " + Hex(seed) + ": " + found;
      break;
    }
  }
  ::QueryPerformanceCounter(&end);
  outcome.seconds = double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart);
  if (outcome.failure.empty() && outcome.replies < wanted)
    outcome.failure = "only " + std::to_string(outcome.replies) + " of " + std::to_string(wanted) + " replies reached the phone";
  sim.journal_clear();
  return outcome;
}

inline std::string Histogram(const std::map<uint32_t, uint64_t>& results) {
  std::string text;
  for (const auto& [code, n] : results) text += (text.empty() ? "" : " ") + Hex(code) + ":" + std::to_string(n);
  return text;
}

inline void PrintTable(const char* title, const std::vector<Outcome>& outcomes) {
  std::printf("\n%s\n", title);
  std::printf("%-28s %9s %9s %10s %9s  %s\n", "converter", "ops", "replies", "replies/s", "notified",
              "result codes (code:count)");
  for (const Outcome& o : outcomes) {
    const double rate = o.seconds > 0 ? double(o.replies) / o.seconds : 0;
    std::printf("%-28s %9llu %9llu %10.0f %9llu  %s\n", o.name.c_str(), static_cast<unsigned long long>(o.operations),
                static_cast<unsigned long long>(o.replies), rate, static_cast<unsigned long long>(o.clientCalls),
                Histogram(o.results).c_str());
    if (!o.failure.empty()) std::printf("  FAILED %s\n", o.failure.c_str());
  }
  std::fflush(stdout);
}

// What a window of a fuzzer's run does around its body: `prepare` opens what the kinds
// need, `finish` closes it and names a problem found on the way out (empty: none);
// `started` and `finished` (either may be empty) note more of the window. `leftBehind`
// names what the allocation spy counts.
template <class KindOutcome>
struct WindowSteps {
  std::function<void()> prepare;
  std::function<std::string()> finish;
  const char* leftBehind;
  std::function<void()> started;
  std::function<void(KindOutcome&)> finished;
};

// Runs `body` in a window: the allocation spy and the process heap are watched around it,
// and its outcome fails when `finish` names a problem, the spy counts what stayed behind,
// or (with `checkHeap`) the heap holds more busy blocks than before. `failures` counts the
// failed windows.
template <class KindOutcome>
KindOutcome RunWindow(const std::function<KindOutcome()>& body, const WindowSteps<KindOutcome>& steps,
                      bool checkHeap, int& failures) {
  const int heapBefore = HeapBusyBlocks();
  steps.prepare();
  phonetest::AllocationSpy& spy = phonetest::AllocationSpy::Instance();
  const bool spying = spy.Start();
  if (steps.started) steps.started();
  KindOutcome o = body();
  const std::string closing = steps.finish();
  if (steps.finished) steps.finished(o);
  const LONG live = spying ? spy.Stop() : 0;
  const int heapGrown = HeapBusyBlocks() - heapBefore;
  if (o.failure.empty() && !closing.empty()) o.failure = closing;
  if (o.failure.empty() && live != 0) o.failure = std::to_string(live) + " " + steps.leftBehind + " left behind";
  if (o.failure.empty() && checkHeap && heapGrown > 0)
    o.failure = std::to_string(heapGrown) + " blocks of the process heap left behind";
  if (!o.failure.empty()) ++failures;
  return o;
}

// A whole fuzzer's run over its kinds (the converters of replies, the kinds of
// operations), each run inside a window (RunWindow, with `steps`): a few of every kind
// first, not counted (what the platform sets up once stays allocated), in which only a
// failure is shown; then, with the heap checked, the regression cases, and every kind (or
// the one replayed), shown under `title`. `run(kind, seed, index, count, onlySeed)` runs
// `count` of a kind, or the one of `onlySeed`; `print(title, outcomes)` shows a table;
// `unit` names what `count` counts in the first line; `passed` ends the run when nothing
// failed. The program's exit status: 0, or 1 when a window failed.
template <class KindOutcome, class Kind, class KindOptions, class Print, class RunKind>
int RunFuzzer(const char* program, const std::vector<Kind>& kinds, const std::vector<RegressionCase>& regressions,
              const KindOptions& options, uint32_t count, const char* unit, const char* title,
              const WindowSteps<KindOutcome>& steps, Print print, RunKind run, const char* passed) {
  std::printf("%s: seed %s, %s, %u %s\n", program, Hex(options.seed).c_str(), options.full ? "full" : "short", count,
              unit);
  std::fflush(stdout);
  int failures = 0;
  bool checkHeap = false;
  auto window = [&](const std::function<KindOutcome()>& body) { return RunWindow(body, steps, checkHeap, failures); };
  std::vector<KindOutcome> warmUp;
  for (uint32_t k = 0; k < kinds.size(); ++k) {
    KindOutcome o = window([&] { return run(kinds[k], options.seed ^ 0xA5A5A5A5u, k, 20, nullptr); });
    if (!o.failure.empty()) warmUp.push_back(o);
  }
  if (!warmUp.empty()) print("warm-up", warmUp);
  checkHeap = true;
  std::vector<KindOutcome> regressionOutcomes;
  for (const RegressionCase& r : regressions) {
    for (uint32_t k = 0; k < kinds.size(); ++k) {
      if (std::strcmp(kinds[k].name, r.converter) != 0 || !options.replayName.empty()) continue;
      regressionOutcomes.push_back(window([&] {
        KindOutcome o = run(kinds[k], 0, k, 1, &r.seed);
        o.name = std::string(r.converter) + " " + Hex(r.seed);
        return o;
      }));
    }
  }
  if (!regressionOutcomes.empty()) print("regression cases", regressionOutcomes);
  std::vector<KindOutcome> outcomes;
  for (uint32_t k = 0; k < kinds.size(); ++k) {
    if (!options.replayName.empty() && options.replayName != kinds[k].name) continue;
    outcomes.push_back(window([&] {
      return options.replayName.empty() ? run(kinds[k], options.seed, k, count, nullptr)
                                        : run(kinds[k], 0, k, 1, &options.replaySeed);
    }));
  }
  print(title, outcomes);
  std::printf("%s: %s\n", program, failures ? "FAILED" : passed);
  return failures ? 1 : 0;
}

// The whole run of one program: the regression cases first, then every converter (or
// the one replayed), each inside a window of the allocation spy so that a system string
// left behind fails the converter. `prepare` and `finish` open and close what the
// converters need; `finish` returns a problem found on the way out and `problem` one
// found by an operation (both empty when none); `clientCalls` counts the calls of the
// client's notification interfaces so far (the table's "notified").
inline int RunAll(const char* program, const Options& options, const std::vector<Converter>& converters,
                  const std::vector<RegressionCase>& regressions, uint32_t shortReplies,
                  const std::function<void()>& prepare, const std::function<std::string()>& finish,
                  const std::function<std::string()>& problem, const std::function<uint64_t()>& clientCalls) {
  const uint32_t replies = options.count ? options.count : options.full ? 100000u : shortReplies;
  uint64_t calledBefore = 0;
  const WindowSteps<Outcome> steps{prepare, finish, "system strings or task allocations",
                                   [&] { calledBefore = clientCalls(); },
                                   [&](Outcome& o) { o.clientCalls = clientCalls() - calledBefore; }};
  return RunFuzzer<Outcome>(
      program, converters, regressions, options, replies, "replies per converter", "mutated replies", steps,
      &PrintTable,
      [&](const Converter& converter, uint32_t seed, uint32_t index, uint32_t count, const uint32_t* onlySeed) {
        return Run(converter, seed, index, count, problem, onlySeed);
      },
      "no crash, no hang, nothing leaked or freed twice");
}

}  // namespace phonefuzz
