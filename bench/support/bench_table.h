#pragma once
// The rows of the one table that `./run bench` prints from every benchmark program
// (bench/support/table.awk renders it).
//
// A program prints what it likes as it goes (details, counts) and, tab-separated:
//   ROW    group  benchmark  unit  goal  floor key  figures  floors
//   FLOOR  floor key  description
//   NOTE   benchmark  text
// `figures` and `floors` are comma-separated, one of each per repetition: a figure and
// its floor, the least the same work needs on this platform, are measured in turn, so
// that both see the same load of the machine. The table shows the repetition whose ratio
// figure / floor is the median, and a row is over its goal only when it is over in most
// of its repetitions. Every goal a benchmark has is a row: a goal that is not a ratio to a
// floor is written as one (at most 1 us above the simulator: figure / (simulator + 1 us)
// at most 1), and a program prints no verdict of its own. The goal most rows share stands
// in the table's header line; a row with another one shows it beside its ratio. The
// legend under the table explains each floor key once (FLOOR); a ratio under 0.5 needs a
// NOTE that says why. A program written in another language only has to print the same
// lines.
//
// Typical usage:
//   bench::Row row{"call", "CCAPI_AnswerCall round trip, DXIF", "us", "bare call"};
//   bench::Alternate(5, row, [&] { return ThroughTheDll(); }, [&] { return StraightToTheSimulator(); });
//   bench::PrintFloor("bare call", "the same exchange sent straight to the simulated library");
//   bench::PrintRow(row);
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace bench {

struct Row {
  Row(std::string group, std::string benchmark, std::string unit, std::string floorKey)
      : group(std::move(group)), benchmark(std::move(benchmark)), unit(std::move(unit)), floorKey(std::move(floorKey)) {}

  std::string group;      // which benchmark program or area the row belongs to
  std::string benchmark;  // what was measured, at most 40 characters
  std::string unit;       // "us", "KB", ...
  std::string floorKey;   // the legend entry that says what the floor is made of
  std::vector<double> figures;  // one per repetition
  std::vector<double> floors;   // the floor measured beside each figure
  double goal = 1.25;           // figure / floor aimed at: at most this
};

// Prints one ROW line (and flushes, so rows survive a later crash of the program).
void PrintRow(const Row& row);
// Prints the legend entry of a floor key.
void PrintFloor(const std::string& key, const std::string& description);
// Prints the explanation that goes with a row's ratio.
void PrintNote(const std::string& benchmark, const std::string& text);

// Measures `figure` and then `floor`, `repetitions` times, into the row.
template <class Figure, class Floor>
void Alternate(uint32_t repetitions, Row& row, Figure figure, Floor floor) {
  for (uint32_t i = 0; i < repetitions; ++i) {
    row.figures.push_back(figure());
    row.floors.push_back(floor());
  }
}

// Microseconds on the performance counter.
double NowUs();

// The median of `values` (the lower of the middle two for an even count).
double Median(std::vector<double> values);

// For each of `repetitions`: `rounds` pairs of one sample of `figure` and one of `floor`,
// taken in turn (each callable measures its own sample and returns it: a latency, say),
// and the median of each side into the row. For work whose cost the machine moves in
// steps that last longer than a sample: under Wine a wake-up of another thread, and with
// it an open+close or the delivery of a record, takes one of two times for seconds at a
// time. Each pair sees the same state, which alternating whole measurements would not
// ensure (a figure could fall in one state and its floor in the other).
template <class Figure, class Floor>
void AlternateSamples(uint32_t repetitions, uint32_t rounds, Row& row, Figure figure, Floor floor) {
  for (uint32_t r = 0; r < repetitions; ++r) {
    std::vector<double> figures, floors;
    for (uint32_t i = 0; i < rounds; ++i) {
      figures.push_back(figure());
      floors.push_back(floor());
    }
    row.figures.push_back(Median(std::move(figures)));
    row.floors.push_back(Median(std::move(floors)));
  }
}

// The same with each round of `figure` and of `floor` timed here, in microseconds.
template <class Figure, class Floor>
void AlternateRounds(uint32_t repetitions, uint32_t rounds, Row& row, Figure figure, Floor floor) {
  auto timed = [](auto& body) {
    const double start = NowUs();
    body();
    return NowUs() - start;
  };
  AlternateSamples(
      repetitions, rounds, row, [&] { return timed(figure); }, [&] { return timed(floor); });
}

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
  return Median(std::move(samples));
}

// The best of `repeats` means: the figure least disturbed by the rest of the machine.
template <class Measure>
double BestOf(uint32_t repeats, Measure measure) {
  double best = measure();
  for (uint32_t i = 1; i < repeats; ++i) best = std::min(best, measure());
  return best;
}

}  // namespace bench
