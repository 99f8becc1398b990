#include "bench_table.h"

#include <windows.h>

#include <cstdio>

namespace bench {

// Tabs and line ends inside a field would break the row apart; they become spaces.
static std::string Field(std::string text) {
  for (char& c : text) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

void PrintRow(const Row& row) {
  std::printf("ROW\t%s\t%s\t%.3f\t%s\t%s\t%.3f\t%.2f\n", Field(row.group).c_str(), Field(row.benchmark).c_str(),
              row.figure, Field(row.unit).c_str(), Field(row.floorName).c_str(), row.floor, row.goal);
  std::fflush(stdout);
}

double NowUs() {
  static const double ticksPerUs = [] {
    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    return static_cast<double>(frequency.QuadPart) / 1e6;
  }();
  LARGE_INTEGER ticks;
  ::QueryPerformanceCounter(&ticks);
  return static_cast<double>(ticks.QuadPart) / ticksPerUs;
}

}  // namespace bench
