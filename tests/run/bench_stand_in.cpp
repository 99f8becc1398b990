// A stand-in benchmark program for the tests of ./run bench: what it does follows from the
// name it is copied under (stand_in_release/), so that one program plays each kind:
//   bench_rows.exe      a detail line, a row of the table and its floor; exit status 0
//   bench_crashes.exe   the same, then an access violation nothing handles
//   bench_fails.exe     the same, then exit status 3
//   bench_no_rows.exe   a detail line only; exit status 0
#include <windows.h>

#include <cstdio>
#include <cstring>

int main() {
  char path[MAX_PATH] = {};
  ::GetModuleFileNameA(nullptr, path, sizeof path);
  const char* slash = std::strrchr(path, '\\');
  const char* name = slash != nullptr ? slash + 1 : path;
  std::printf("detail line of %s\n", name);
  if (std::strcmp(name, "bench_no_rows.exe") == 0) return 0;
  std::printf("ROW\tstand-in\t%s\tus\t1.25\tstand-in floor\t1.1,1.2,1.1\t1,1,1\n", name);
  std::printf("FLOOR\tstand-in floor\twhat the stand-in compares with\n");
  std::fflush(stdout);
  if (std::strcmp(name, "bench_crashes.exe") == 0) *static_cast<volatile int*>(nullptr) = 1;
  if (std::strcmp(name, "bench_fails.exe") == 0) return 3;
  return 0;
}
