// Reading a whole event log as a client: ELOGAPI_ReadBegin plus one ELOGAPI_ReadNext per
// item, at 1,000, 10,000 and 100,000 entries, for a Z7 phone (three folders walked entry by
// entry, items kept newest first) and for a DXIF phone (batches). Beside each figure, the
// simulator's own cost for the same replies, measured by sending exactly the requests the
// library sends straight to the simulated service library; the difference is the
// library's share. Printed per item, with the growth of the cost from one size to the next.
// Two goals of their own are rows of the table too, judged like the ratios: the cost per
// item grows at most 1.5 times from 10,000 to 100,000 entries, and at 100,000 the library
// adds at most 1 us per item to the simulator's replies.
// The library's read and the simulator's are measured in turn, five times (at 1,000
// entries each repetition is the median of ten such pairs); the lines below give the
// median of the five, the table each repetition.
#include <windows.h>
#include <oleauto.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench_table.h"
#include "floors.h"
#include "phoneapi.h"
#include "simphone_loader.h"

namespace {

constexpr uint32_t kSizes[] = {1000, 10000, 100000};
constexpr int kRuns = 5;
constexpr uint32_t kDxifBatch = 100;

// Pairs of reads per repetition: as many as make about 10,000 items, at least one.
uint32_t PairsPerRepetition(uint32_t entries) { return entries >= 10000 ? 1 : 10000 / entries; }

double Microseconds(int64_t ticks) {
  static const double perMicrosecond = [] {
    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    return static_cast<double>(frequency.QuadPart) / 1e6;
  }();
  return static_cast<double>(ticks) / perMicrosecond;
}

int64_t Now() {
  LARGE_INTEGER ticks;
  ::QueryPerformanceCounter(&ticks);
  return ticks.QuadPart;
}

// A world of one phone whose log has `entries` entries with one time stamp each; the time
// stamps repeat (a quarter as many distinct ones as entries), as a busy log's do.
std::string WorldOf(bool z7, uint32_t entries) {
  std::mt19937 random(entries);
  std::ostringstream world;
  world << "[phone " << (z7 ? "BENCHZ7" : "BENCHDX") << "]\n"
        << "platform = " << (z7 ? "0x1000001" : "0x2000020") << "\n"
        << "connection = media=2 value1=1\n";
  if (!z7) world << "log.batch = " << kDxifBatch << "\n";
  const uint32_t distinct = std::max<uint32_t>(entries / 4, 1);
  for (uint32_t i = 0; i < entries; ++i) {
    const uint32_t t = random() % distinct;
    char time[32];
    std::snprintf(time, sizeof time, "2026-%02u-%02uT%02u:%02u:%02u", 1 + t / 100000 % 12, 1 + t / 3600 % 28,
                  t / 60 % 24, t % 60, t * 7 % 60);
    if (z7) {
      world << "kellog = folder=" << 1 + i % 3 << " id=" << i + 1 << " text1=\"+49301" << i << "\" text2=\"Caller "
            << i % 97 << "\" time=" << time << " value=" << i << "\n";
    } else {
      world << "log = id=" << i + 1 << " category=1 kind=" << 1 + i % 3 << " value=" << i << " data1=" << i
            << " data2=0 text1=\"+49301" << i << "\" text2=\"Caller " << i % 97 << "\" extra=0 time=" << time << "\n";
    }
  }
  return world.str();
}

// ---- The library, as a client ----

struct ReadTime {
  double total = -1;  // ReadBegin and every ReadNext, microseconds; negative: the read failed
  double begin = -1;  // ReadBegin alone
};

// One whole read: ReadBegin and ReadNext to the end are timed; the client's FreeLogItem
// and ReadEnd are not.
ReadTime TimeLibraryRead(const wchar_t* serial, uint32_t expected) {
  ELOGAPI_Initialize(ELOGAPI_INTERFACE_VERSION, nullptr);
  uint32_t media = PHONEAPI_MEDIA_ANY;
  PHONEAPI_HANDLE handle = nullptr;
  ReadTime elapsed;
  if (ELOGAPI_OpenHandle(serial, &media, 0, &handle) == RC_OK) {
    std::vector<ELOG_ITEM> items(expected + 1);
    uint32_t count = 0;
    PHONEAPI_HANDLE read = nullptr;
    const int64_t start = Now();
    uint32_t rc = ELOGAPI_ReadBegin(handle, 0, &read);
    const int64_t begun = Now();
    while (rc == RC_OK && count <= expected) {
      ELOG_ITEM& item = items[count];
      item.size = sizeof item;
      rc = ELOGAPI_ReadNext(handle, 0, &item);
      if (rc == RC_OK) ++count;
    }
    const int64_t end = Now();
    for (uint32_t i = 0; i < count; ++i) ELOGAPI_FreeLogItem(&items[i]);
    ELOGAPI_ReadEnd(handle);
    ELOGAPI_CloseHandle(handle);
    if (count == expected) elapsed = {Microseconds(end - start), Microseconds(begun - start)};
    else std::fprintf(stderr, "read gave %u items, expected %u\n", count, expected);
  }
  ELOGAPI_Terminate(nullptr);
  return elapsed;
}

// ---- The simulator alone: the library's requests, straight to the service library ----

struct KelFolderRecord {
  uint32_t size;
  uint8_t operation, fixedOne, fixedZero, folder;
  uint16_t position;
  uint8_t zero[2];
  uint32_t entryId;
  uint8_t subBlockCount;
  uint8_t zero2[7];
  void* subBlocks;
};
static_assert(sizeof(KelFolderRecord) == 32);

struct DxifReadRecord {
  uint32_t size, identifier, entryCount, unused;
  void* entries;
};
static_assert(sizeof(DxifReadRecord) == 24);

template <typename F>
F Entry(HMODULE module, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

// The Z7 walk as the library makes it: per folder the two bounds, then the first entry and
// NEXT after each reply until the phone answers past the end; every reply released.
double TimeSimulatorKelWalk(const std::string& folder, const wchar_t* serial) {
  HMODULE kel = ::LoadLibraryA((folder + "KelAPI64.dll").c_str());
  if (!kel) return -1;
  auto initialize = Entry<uint32_t (*)(uint32_t, uintptr_t)>(kel, "KelAPI_Initialize");
  auto terminate = Entry<uint32_t (*)(uintptr_t)>(kel, "KelAPI_Terminate");
  auto open = Entry<uint32_t (*)(const wchar_t*, uint32_t*, void**)>(kel, "KelOpenConnectionUsingSN");
  auto close = Entry<uint32_t (*)(void*)>(kel, "KelCloseConnection");
  auto send = Entry<uint32_t (*)(void*, uint32_t, void*)>(kel, "KelSendMessage");
  auto release = Entry<uint32_t (*)(void*, uint32_t, void*)>(kel, "KelFreeMessage");
  initialize(10, 0);
  uint32_t media = 1;
  void* connection = nullptr;
  open(serial, &media, &connection);
  const int64_t start = Now();
  for (uint8_t f = 1; f <= 3; ++f) {
    KelFolderRecord record = {32, 2, 1, 0, f, 0};
    if (send(connection, 0x303, &record) == 0) release(connection, 0x303, &record);
    record.operation = 3;
    if (send(connection, 0x303, &record) == 0) release(connection, 0x303, &record);
    record = {32, 2, 1, 0, f, 0xFFFF};
    while (send(connection, 0x303, &record) == 0) {
      release(connection, 0x303, &record);
      record.operation = 4;
    }
  }
  const int64_t end = Now();
  close(connection);
  terminate(0);
  ::FreeLibrary(kel);
  return Microseconds(end - start);
}

// The DXIF batches as the library asks for them: READ_FIRST, then READ_MORE until a batch
// comes back empty; every reply released.
double TimeSimulatorDxifBatches(const std::string& folder, const wchar_t* serial) {
  HMODULE dxif = ::LoadLibraryA((folder + "TDMY_DXIFAPI.dll").c_str());
  if (!dxif) return -1;
  auto initialize = Entry<uint32_t (*)(uint32_t, uintptr_t)>(dxif, "DXIFAPI_Initialize");
  auto terminate = Entry<uint32_t (*)(uintptr_t)>(dxif, "DXIFAPI_Terminate");
  auto open = Entry<uint32_t (*)(const wchar_t*, uint32_t*, void**)>(dxif, "DXIFAPI_OpenHandle");
  auto close = Entry<uint32_t (*)(void*)>(dxif, "DXIFAPI_CloseHandle");
  auto send = Entry<uint32_t (*)(void*, void*, uint32_t)>(dxif, "DXIFAPI_SendMessage");
  auto release = Entry<uint32_t (*)(void*, void*)>(dxif, "DXIFAPI_FreeMessage");
  initialize(10, 0);
  uint32_t media = 1;
  void* link = nullptr;
  open(serial, &media, &link);
  const int64_t start = Now();
  uint32_t identifier = 0x1002;
  for (;;) {
    DxifReadRecord record = {24, identifier};
    if (send(link, &record, 0) != 0) break;
    const uint32_t count = record.entryCount;
    release(link, &record);
    if (count == 0) break;
    identifier = 0x1001;
  }
  const int64_t end = Now();
  close(link);
  terminate(0);
  ::FreeLibrary(dxif);
  return Microseconds(end - start);
}

struct Figures {
  double library;    // µs per item
  double begin;      // of which ReadBegin
  double simulator;  // µs per item
};

// What the library may add per item to the simulator's replies at the largest size, and
// how much the cost per item may grow from the second size to the largest: goals of
// their own, judged in the table like the ratios.
constexpr double kShareGoalUs = 1;
constexpr double kGrowthGoal = 1.5;

// Every repetition of one size, per item.
struct SizeRuns {
  std::vector<double> library;
  std::vector<double> simulator;
};

void RunFamily(SimPhone& sim, bool z7) {
  const wchar_t* serial = z7 ? L"BENCHZ7" : L"BENCHDX";
  const std::string folder = SimPhone::ProgramFolder() + "sim\\";
  const std::string platform = z7 ? "Z7" : "DXIF";
  std::vector<Figures> figures;
  std::vector<SizeRuns> runs;
  std::printf("\n%s\n", z7 ? "Z7 phone: three folders walked entry by entry, items kept newest first"
                           : "DXIF phone: batches of 100 entries, items in reply order");
  std::printf("  %8s  %16s  %16s  %18s  %16s  %8s\n", "entries", "library us/item", "of it ReadBegin",
              "simulator us/item", "library's share", "growth");
  // What the library must do for each item beyond the simulator's replies, at the
  // platform's cost: keep the item (one heap record, copies of its two texts) until ReadEnd,
  // hand the client its own copies of the two texts, and enter the ReadNext call.
  const double perItemNeeds = bench::BestOf(3, [] { return bench::RecordAllocationUs(100000); }) +
                              4 * bench::BestOf(3, [] { return bench::TextAllocationUs(100000); }) +
                              bench::BestOf(3, [] { return bench::LockPairUs(100000); }) +
                              bench::BestOf(3, [] { return bench::PointerCheckUs(100000); });
  std::printf("  per item, the platform's cost of what the library must do: %.3f us\n", perItemNeeds);
  for (uint32_t size : kSizes) {
    sim.reset();
    sim.load_world_text(WorldOf(z7, size).c_str());
    sim.install_registry(nullptr);
    bench::Row row{"event log", platform + " read per item, " + std::to_string(size) + " entries", "us",
                   "simulator's replies"};
    std::vector<double> begins;
    SizeRuns sizeRuns;
    bool failed = false;
    for (int run = 0; run < kRuns && !failed; ++run) {
      // Per repetition, the median of pairs of reads, one by the library and one straight
      // on the simulator in turn: a read of 1,000 entries lasts a millisecond or two, and a
      // burst of the machine's other work on one side of a single pair moves its ratio by a
      // tenth; the median of ten pairs is not at its mercy.
      bench::AlternateSamples(
          1, PairsPerRepetition(size), row,
          [&] {
            sim.journal_clear();
            const ReadTime library = TimeLibraryRead(serial, size);
            failed = failed || library.total < 0;
            begins.push_back(library.begin / size);
            return library.total / size;
          },
          [&] {
            sim.journal_clear();
            const double simulator = z7 ? TimeSimulatorKelWalk(folder, serial) : TimeSimulatorDxifBatches(folder, serial);
            failed = failed || simulator < 0;
            return simulator / size + perItemNeeds;
          });
      sizeRuns.library.push_back(row.figures.back());
      sizeRuns.simulator.push_back(row.floors.back() - perItemNeeds);
    }
    if (failed) {
      std::printf("  %8u  (read failed)\n", size);
      return;
    }
    figures.push_back({bench::Median(row.figures), bench::Median(begins), bench::Median(sizeRuns.simulator)});
    runs.push_back(std::move(sizeRuns));
    const Figures& f = figures.back();
    char growth[16] = "";
    if (figures.size() > 1) std::snprintf(growth, sizeof growth, "x%.2f", f.library / figures[figures.size() - 2].library);
    std::printf("  %8u  %16.3f  %16.3f  %18.3f  %16.3f  %8s\n", size, f.library, f.begin, f.simulator,
                f.library - f.simulator, growth);
    bench::PrintRow(row);
  }
  // The growth from the second size to the largest, repetition by repetition.
  const std::string largest = std::to_string(kSizes[2]);
  bench::Row growthRow{"event log", platform + " growth per item, " + std::to_string(kSizes[1]) + " to " + largest,
                       "us", "read at 10000 entries"};
  growthRow.goal = kGrowthGoal;
  growthRow.figures = runs[2].library;
  growthRow.floors = runs[1].library;
  bench::PrintRow(growthRow);
  // The library's share at the largest size: within the goal when the read costs at most
  // the simulator's replies plus kShareGoalUs per item.
  bench::Row shareRow{"event log", platform + " library's share, " + largest + " entries", "us",
                      "simulator's replies + 1 us"};
  shareRow.goal = 1;
  shareRow.figures = runs[2].library;
  for (double simulator : runs[2].simulator) shareRow.floors.push_back(simulator + kShareGoalUs);
  bench::PrintRow(shareRow);
  // Not a least-work floor but a bound: a ratio under 1 is the goal met, and well under it
  // says how much of the allowance the library leaves unused.
  bench::PrintNote(shareRow.benchmark,
                   "the floor is a bound, not the least the work needs: the simulator's replies plus the 1 us per item "
                   "the library may add; a ratio under 1 (under 0.95 too) is a share of less than 1 us");
}

}  // namespace

int main() {
  SimPhone sim = SimPhone::LoadBesideProgram();
  if (!sim) {
    std::fprintf(stderr, "bench_event_log: %s\n", sim.error().c_str());
    return 1;
  }
  std::printf("Event log read: ELOGAPI_ReadBegin + ELOGAPI_ReadNext per item, median of %d runs\n", kRuns);
  bench::PrintFloor("simulator's replies",
                    "the simulator's own replies per item, to exactly the library's requests sent straight to the "
                    "simulated library, plus what each item needs at the platform's cost: its stored record, the "
                    "stored and the client's copies of its 2 texts, one call's lock and pointer check");
  bench::PrintFloor("read at 10000 entries",
                    "the same read per item at 10,000 entries, in the same run: the row is the growth of the cost per "
                    "item from 10,000 to 100,000 entries (goal: at most 1.5 times)");
  bench::PrintFloor("simulator's replies + 1 us",
                    "the simulator's own replies per item, as in the read's row, plus the 1 us per item the library may "
                    "add to them: a ratio of at most 1 is a share of at most 1 us");
  RunFamily(sim, true);
  RunFamily(sim, false);
  sim.reset();
  return 0;
}
