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

// The command line of an operation fuzzer: the count is --operations, per kind.
using OperationOptions = Options;
inline bool ParseOperationOptions(int argc, char** argv, OperationOptions* options) {
  return ParseOptions(argc, argv, options, "--operations", 0x5EED0024u);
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
  const uint32_t count = options.count ? options.count : options.full ? fullCount : shortCount;
  const WindowSteps<KindOutcome> steps{prepare, finish, "system strings", nullptr, nullptr};
  return RunFuzzer<KindOutcome>(
      program, kinds, regressions, options, count, "operations per kind", "operations", steps, &PrintKinds,
      [&](const OperationKind& kind, uint32_t seed, uint32_t index, uint32_t n, const uint32_t* onlySeed) {
        return RunKind(kind, seed, index, n, after, onlySeed);
      },
      "no crash, no hang, every invariant held, nothing leaked");
}

}  // namespace phonefuzz
