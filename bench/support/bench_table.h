#pragma once
// The rows of the one table that `./run bench` prints from every benchmark program.
//
// A program prints what it likes as it goes (details, counts) and one ROW line per figure:
//   ROW <tab> group <tab> benchmark <tab> figure <tab> unit <tab> floor <tab> floor figure <tab> goal
// `figure` is what the benchmark measured, `floor figure` the platform's own cost of what
// the design needs for the same work, measured in the same run (see floors.h), so the
// ratio figure / floor means the same on any machine; `goal` is the ratio aimed at.
// ./run bench gathers the ROW lines of every program into the table and computes the
// ratios. A program written in another language only has to print the same line.
//
// Typical usage:
//   const double floorUs = floors.libraryLoadUs + floors.comThreadUs + 2 * floors.eventUs;
//   bench::PrintRow({"open+close", "DIAPI warm", openCloseUs, "us", "library load + COM thread + 2 events", floorUs});
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct Row {
  std::string group;      // which benchmark program or area the row belongs to
  std::string benchmark;  // what was measured
  double figure = 0;
  std::string unit;       // "us", "KB", ...
  std::string floorName;  // what the floor is made of
  double floor = 0;
  double goal = 1.25;     // figure / floor aimed at
};

// Prints one ROW line (and flushes, so rows survive a later crash of the program).
void PrintRow(const Row& row);

// Microseconds on the performance counter.
double NowUs();

// Mean microseconds per call of `body` over `rounds` calls.
template <class Body>
double MeanUs(uint32_t rounds, Body body) {
  const double start = NowUs();
  for (uint32_t i = 0; i < rounds; ++i) body(i);
  return (NowUs() - start) / rounds;
}

// Median microseconds of one call of `body` over `rounds` calls, each timed alone: on a
// loaded machine the median is the figure least moved by the other programs' bursts, and
// floors and figures taken the same way compare under the same load.
template <class Body>
double MedianUs(uint32_t rounds, Body body) {
  std::vector<double> samples(rounds);
  for (uint32_t i = 0; i < rounds; ++i) {
    const double start = NowUs();
    body(i);
    samples[i] = NowUs() - start;
  }
  std::nth_element(samples.begin(), samples.begin() + rounds / 2, samples.end());
  return samples[rounds / 2];
}

// The best of `repeats` means: the figure least disturbed by the rest of the machine.
template <class Measure>
double BestOf(uint32_t repeats, Measure measure) {
  double best = measure();
  for (uint32_t i = 1; i < repeats; ++i) {
    const double next = measure();
    if (next < best) best = next;
  }
  return best;
}

}  // namespace bench
