#pragma once
// The driver of the fuzzers whose unit is an operation of their own rather than a mutated
// reply: calls of the exports with arguments drawn from a seed (fuzz_exports), values of
// the configuration key drawn from a seed and the loads they lead to (fuzz_registry).
// Each kind of operation runs from a seed, returns its result code and names any
// invariant it found broken; RunOperations runs every kind for its count of operations
// and checks after each operation what the program says must hold (`after`), after each
// kind that no system string was left behind (the allocation spy) and no block of the
// process heap; and prints one table: operations, operations per second and the result
// codes per kind. A hang or a crash prints the kind and the seed in flight (InFlight).
//
// Seeds: the run seed is printed first; operation i of kind k has the seed
// OperationSeed(run, k, i), so a failure prints the one seed that replays it
// (`--replay NAME SEED`), and such a seed stays in the program's regression cases, which
// every run replays first.
//
// Usage: fuzz_x.exe [--short | --full] [--seed N] [--operations N] [--replay NAME SEED]
//   --short (default) the program's short count per kind, the size of `./run test`;
//   --full its full count (100,000 and more), with a new seed unless one is given.
// Exit status 0 when no check failed.
#include "fuzz_run.h"

namespace phonefuzz {

struct OperationKind {
  const char* name;
  // One operation from `seed`: its result code; a broken invariant goes to `problem`.
  std::function<uint32_t(uint32_t seed, std::string& problem)> run;
};

struct OperationOptions {
  bool full = false;
  uint32_t seed = 0x5EED0024u;  // --short is the same on every run
  uint32_t operations = 0;      // per kind; 0: as the mode says
  std::string replayName;
  uint32_t replaySeed = 0;
};

inline bool ParseOperationOptions(int argc, char** argv, OperationOptions* options) {
  if (::GetEnvironmentVariableA("OANOCACHE", nullptr, 0) == 0) {
    std::fprintf(stderr, "%s: run with OANOCACHE=1 in the environment (./run fuzz and CTest set it)\n", argv[0]);
    return false;
  }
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
    } else if (arg == "--operations" && i + 1 < argc) {
      options->operations = ParseNumber(argv[++i]);
    } else if (arg == "--replay" && i + 2 < argc) {
      options->replayName = argv[++i];
      options->replaySeed = ParseNumber(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: %s [--short | --full] [--seed N] [--operations N] [--replay NAME SEED]\n",
                   argv[0]);
      return false;
    }
  }
  if (options->full && !seedGiven) options->seed = ::GetTickCount() * 2654435761u;
  return true;
}

struct KindOutcome {
  std::string name;
  uint64_t operations = 0;
  double seconds = 0;
  std::map<uint32_t, uint64_t> results;
  std::string failure;      // empty when every check held
  bool seeded = false;      // the failure is that of one operation, of failedSeed
  uint32_t failedSeed = 0;
};

// Runs `count` operations of `kind` (only the one of `onlySeed` when given), stopping at
// the first broken invariant.
inline KindOutcome RunKind(const OperationKind& kind, uint32_t runSeed, uint32_t index, uint32_t count,
                           const std::function<std::string()>& after, const uint32_t* onlySeed = nullptr) {
  KindOutcome outcome;
  outcome.name = kind.name;
  LARGE_INTEGER frequency, start, end;
  ::QueryPerformanceFrequency(&frequency);
  ::QueryPerformanceCounter(&start);
  for (uint32_t i = 0; i < (onlySeed ? 1u : count); ++i) {
    const uint32_t seed = onlySeed ? *onlySeed : OperationSeed(runSeed, index, i);
    std::string problem;
    InFlight::Instance().Begin(kind.name, seed);
    ++outcome.results[kind.run(seed, problem)];
    InFlight::Instance().End();
    ++outcome.operations;
    if (problem.empty()) problem = after();
    if (!problem.empty()) {
      outcome.failure = problem;
      outcome.seeded = true;
      outcome.failedSeed = seed;
      break;
    }
    if (i % 128 == 127) phonetest::Sim().journal_clear();
  }
  ::QueryPerformanceCounter(&end);
  outcome.seconds = double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart);
  phonetest::Sim().journal_clear();
  return outcome;
}

inline void PrintKinds(const char* title, const std::vector<KindOutcome>& outcomes) {
  std::printf("\n%s\n%-32s %9s %9s  %s\n", title, "operation", "ops", "ops/s", "result codes (code:count)");
  for (const KindOutcome& o : outcomes) {
    std::printf("%-32s %9llu %9.0f  %s\n", o.name.c_str(), static_cast<unsigned long long>(o.operations),
                o.seconds > 0 ? double(o.operations) / o.seconds : 0.0, Histogram(o.results).c_str());
    if (o.failure.empty()) continue;
    if (o.seeded) {
      std::printf("  FAILED seed %s: %s (replay: --replay \"%s\" %s)\n", Hex(o.failedSeed).c_str(), o.failure.c_str(),
                  o.name.c_str(), Hex(o.failedSeed).c_str());
    } else {
      std::printf("  FAILED %s\n", o.failure.c_str());
    }
  }
  std::fflush(stdout);
}

// The whole run: a few operations of every kind first (what the platform sets up once
// stays allocated, so only the windows after them are held to an unchanged heap), the
// regression cases, then every kind (or the one replayed). `prepare` and `finish` open
// and close what the kinds need around each window; `finish` names a problem found on
// the way out.
inline int RunOperations(const char* program, const OperationOptions& options, const std::vector<OperationKind>& kinds,
                         const std::vector<RegressionCase>& regressions, uint32_t shortCount, uint32_t fullCount,
                         const std::function<void()>& prepare, const std::function<std::string()>& finish,
                         const std::function<std::string()>& after) {
  const uint32_t count = options.operations ? options.operations : options.full ? fullCount : shortCount;
  std::printf("%s: seed %s, %s, %u operations per kind\n", program, Hex(options.seed).c_str(),
              options.full ? "full" : "short", count);
  std::fflush(stdout);
  int failures = 0;
  bool checkHeap = false;
  auto window = [&](const std::function<KindOutcome()>& body) {
    const int heapBefore = HeapBusyBlocks();
    prepare();
    phonetest::AllocationSpy& spy = phonetest::AllocationSpy::Instance();
    const bool spying = spy.Start();
    KindOutcome o = body();
    const std::string closing = finish();
    const LONG live = spying ? spy.Stop() : 0;
    const int heapGrown = HeapBusyBlocks() - heapBefore;
    if (o.failure.empty() && !closing.empty()) o.failure = closing;
    if (o.failure.empty() && live != 0) o.failure = std::to_string(live) + " system strings left behind";
    if (o.failure.empty() && checkHeap && heapGrown > 0)
      o.failure = std::to_string(heapGrown) + " blocks of the process heap left behind";
    if (!o.failure.empty()) ++failures;
    return o;
  };
  std::vector<KindOutcome> warmUp;
  for (uint32_t k = 0; k < kinds.size(); ++k) {
    KindOutcome o = window([&] { return RunKind(kinds[k], options.seed ^ 0xA5A5A5A5u, k, 20, after); });
    if (!o.failure.empty()) warmUp.push_back(o);
  }
  if (!warmUp.empty()) PrintKinds("warm-up", warmUp);
  checkHeap = true;
  std::vector<KindOutcome> regressionOutcomes;
  for (const RegressionCase& r : regressions) {
    for (uint32_t k = 0; k < kinds.size(); ++k) {
      if (std::strcmp(kinds[k].name, r.converter) != 0 || !options.replayName.empty()) continue;
      regressionOutcomes.push_back(window([&] {
        KindOutcome o = RunKind(kinds[k], 0, k, 1, after, &r.seed);
        o.name = std::string(r.converter) + " " + Hex(r.seed);
        return o;
      }));
    }
  }
  if (!regressionOutcomes.empty()) PrintKinds("regression cases", regressionOutcomes);
  std::vector<KindOutcome> outcomes;
  for (uint32_t k = 0; k < kinds.size(); ++k) {
    if (!options.replayName.empty() && options.replayName != kinds[k].name) continue;
    outcomes.push_back(window([&] {
      return options.replayName.empty() ? RunKind(kinds[k], options.seed, k, count, after)
                                        : RunKind(kinds[k], 0, k, 1, after, &options.replaySeed);
    }));
  }
  PrintKinds("operations", outcomes);
  std::printf("%s: %s\n", program, failures ? "FAILED" : "no crash, no hang, every invariant held, nothing leaked");
  return failures ? 1 : 0;
}

}  // namespace phonefuzz
