/*
 * Writes the tab-separated lines the result table is rendered from, and supplies the clock and the
 * median that the measurements use. Text passes through Field and number lists through List, so a
 * value cannot add a column or a line of its own. Each Print function flushes stdout.
 */
#include "bench_table.h"

#include <windows.h>

#include <cstdio>

namespace bench {

// Tabs and line ends inside a field would break the line apart; they become spaces.
static std::string Field(std::string text) {
  for (char& c : text) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

static std::string List(const std::vector<double>& values) {
  std::string list;
  char number[32];
  for (double value : values) {
    std::snprintf(number, sizeof number, "%s%.6g", list.empty() ? "" : ",", value);
    list += number;
  }
  return list;
}

void PrintRow(const Row& row) {
  std::printf("ROW\t%s\t%s\t%s\t%.2f\t%s\t%s\t%s\n", Field(row.group).c_str(), Field(row.benchmark).c_str(),
              Field(row.unit).c_str(), row.goal, Field(row.floorKey).c_str(), List(row.figures).c_str(),
              List(row.floors).c_str());
  std::fflush(stdout);
}

void PrintFloor(const std::string& key, const std::string& description) {
  std::printf("FLOOR\t%s\t%s\n", Field(key).c_str(), Field(description).c_str());
  std::fflush(stdout);
}

void PrintNote(const std::string& benchmark, const std::string& text) {
  std::printf("NOTE\t%s\t%s\n", Field(benchmark).c_str(), Field(text).c_str());
  std::fflush(stdout);
}

double NowUs() {
  // Computed once, on the first call: a counter of 10,000,000 ticks per second gives 10 ticks per
  // microsecond.
  static const double ticksPerUs = [] {
    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    return static_cast<double>(frequency.QuadPart) / 1e6;
  }();
  LARGE_INTEGER ticks;
  ::QueryPerformanceCounter(&ticks);
  return static_cast<double>(ticks.QuadPart) / ticksPerUs;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  // Four values give index 1, the lower middle; nth_element places just that one, in the
  // function's own copy.
  const size_t middle = (values.size() - 1) / 2;
  std::nth_element(values.begin(), values.begin() + middle, values.end());
  return values[middle];
}

}  // namespace bench
