// OpenHandle+CloseHandle of every family on both platforms, cold (no handle open, so the
// message library is loaded and unloaded each time) and warm (another handle of the family
// keeps it loaded), each beside the floor of what an open and a close need, measured in
// the same run; the imported calls an open+close makes, counted; the cost of one call and
// of one open+close with 1, 10, 100 and 1,000 handles open on 100 phones; and the memory
// per open handle. A client of the built DLL; the simulator serves the phones.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_table.h"
#include "bench_world.h"
#include "floors.h"
#include "import_call_counter.h"
#include "simphone_loader.h"

namespace bench {
namespace {

constexpr uint32_t kColdRounds = 16;
constexpr uint32_t kWarmRounds = 40;
constexpr uint32_t kRepeats = 3;
// A figure and its floors are measured in turn this many times (the medians count); the
// floors with this share of their full rounds each time.
constexpr uint32_t kAlternations = 5;
constexpr double kFloorShare = 0.2;
constexpr uint32_t kCallRounds = 20000;
constexpr uint32_t kCallRepeats = 5;
constexpr uint32_t kScaledOpenCloseRounds = 20;
constexpr uint32_t kHandleCounts[] = {1, 10, 100, 1000};

struct Platform {
  const char* name;
  std::wstring (*serial)(uint32_t);
  const char* library;  // the message library's file, initialize and terminate entries
  const char* initialize;
  const char* terminate;
  const char* registryValue;
};

const Platform kDxif{"DXIF", &DxifSerial, "TDMY_DXIFAPI.dll", "DXIFAPI_Initialize", "DXIFAPI_Terminate", "DXIFAPI"};
const Platform kZ7{"Z7", &Z7Serial, "KelAPI64.dll", "KelAPI_Initialize", "KelAPI_Terminate", "KelAPI64"};

// Opens one handle; null (and the code printed) when the open failed.
PHONEAPI_HANDLE Open(const FamilyUnderTest& family, const std::wstring& serial) {
  uint32_t media = PHONEAPI_MEDIA_ANY;
  PHONEAPI_HANDLE handle = nullptr;
  const uint32_t opened = family.open(serial.c_str(), &media, 0, &handle);
  if (opened != 0) {
    std::printf("  %s_OpenHandle(%ls) failed: 0x%08X\n", family.name, serial.c_str(), opened);
    return nullptr;
  }
  return handle;
}

// Median microseconds of one open+close of `serial` over `rounds`.
double OpenCloseOnceUs(const FamilyUnderTest& family, const std::wstring& serial, uint32_t rounds) {
  return MedianUs(rounds, [&](uint32_t) {
    if (PHONEAPI_HANDLE handle = Open(family, serial)) family.close(handle);
  });
}

// The same, best of a few runs.
double OpenCloseUs(const FamilyUnderTest& family, const std::wstring& serial, uint32_t rounds) {
  return BestOf(kRepeats, [&] { return OpenCloseOnceUs(family, serial, rounds); });
}

// Committed private memory of the process (heaps, thread stacks, the simulator's share),
// by a walk of the address space: the process counters of the platform are not filled in
// everywhere.
size_t CommittedPrivateBytes() {
  size_t total = 0;
  MEMORY_BASIC_INFORMATION region;
  for (const char* address = nullptr; ::VirtualQuery(address, &region, sizeof region) == sizeof region;
       address = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += region.RegionSize;
  }
  return total;
}

DWORD WINAPI WaitingThread(void* release) {
  ::WaitForSingleObject(release, INFINITE);
  return 0;
}

// The committed memory of one thread that waits, as a worker does between records: its
// stack and what the platform keeps per thread. Measured over 100 threads at once.
double WaitingThreadBytes() {
  constexpr uint32_t kThreads = 100;
  HANDLE release = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  const size_t before = CommittedPrivateBytes();
  std::vector<HANDLE> threads;
  for (uint32_t i = 0; i < kThreads; ++i) threads.push_back(::CreateThread(nullptr, 0, &WaitingThread, release, 0, nullptr));
  const double perThread = static_cast<double>(CommittedPrivateBytes() - before) / kThreads;
  ::SetEvent(release);
  for (HANDLE thread : threads) {
    ::WaitForSingleObject(thread, INFINITE);
    ::CloseHandle(thread);
  }
  ::CloseHandle(release);
  return perThread;
}

class HandlesBench {
 public:
  HandlesBench(SimPhone& sim, ImportCallCounter& counter, const std::string& simFolder)
      : sim_(sim), counter_(counter), simFolder_(simFolder) {}

  void Run() {
    for (const FamilyUnderTest& family : Families()) {
      OpenCloseRows(family, kDxif);
      if (family.servesZ7) OpenCloseRows(family, kZ7);
    }
    for (const FamilyUnderTest& family : Families()) ScalingRows(family);
  }

 private:
  // The floors of one platform, measured beside a figure.
  struct PlatformFloors {
    Floors floors;
    double messageLibraryUs = 0;  // the message library's load, initialize, terminate, unload

  };

  PlatformFloors MeasureBeside(const Platform& platform) const {
    PlatformFloors measured;
    measured.floors = MeasureFloors(simFolder_ + "QenAPI64.dll", "OVMAPI_Initialize", "OVMAPI_Terminate", 30,
                                    "OVMAPI64", kFloorShare);
    measured.messageLibraryUs = BestOf(kRepeats, [&] {
      return LibraryLoadUs(simFolder_ + platform.library, platform.initialize, platform.terminate, 10, 20);
    });
    return measured;
  }

  // Runs `figure` and the floors in turn a few times and keeps the median of each: the
  // load of the machine changes from one second to the next, and a figure and its floor
  // must be measured under the same load to be compared; the median also leaves out a
  // run that a burst of the other programs slowed, or a floor caught in a lucky moment.
  template <class Figure>
  double Alternating(const Platform& platform, Figure figure, PlatformFloors& floors) const {
    std::vector<double> figures;
    std::vector<PlatformFloors> measured;
    for (uint32_t i = 0; i < kAlternations; ++i) {
      measured.push_back(MeasureBeside(platform));
      figures.push_back(figure());
    }
    auto median = [](std::vector<double> values) {
      std::sort(values.begin(), values.end());
      return values[values.size() / 2];
    };
    auto component = [&](auto field) {
      std::vector<double> values;
      for (const PlatformFloors& m : measured) values.push_back(field(m));
      return median(values);
    };
    floors.floors.pingPongUs = component([](const PlatformFloors& m) { return m.floors.pingPongUs; });
    floors.floors.libraryLoadUs = component([](const PlatformFloors& m) { return m.floors.libraryLoadUs; });
    floors.floors.threadUs = component([](const PlatformFloors& m) { return m.floors.threadUs; });
    floors.floors.comThreadUs = component([](const PlatformFloors& m) { return m.floors.comThreadUs; });
    floors.floors.registryReadUs = component([](const PlatformFloors& m) { return m.floors.registryReadUs; });
    floors.floors.eventUs = component([](const PlatformFloors& m) { return m.floors.eventUs; });
    floors.messageLibraryUs = component([](const PlatformFloors& m) { return m.messageLibraryUs; });
    return median(figures);
  }

  // The platform's share of one open+close when the message library stays loaded: the
  // device lookup loads, initializes, terminates and unloads the device-management library
  // (its path read from the registry); a family with notifications starts a worker thread
  // in the multithreaded apartment with two events (stop and work), wakes it once to stop.
  static double WarmFloor(const FamilyUnderTest& family, const PlatformFloors& p) {
    const Floors& f = p.floors;
    double floor = f.libraryLoadUs + f.registryReadUs;
    if (family.hasWorker) floor += f.comThreadUs + f.WakeUpUs() + 2 * f.eventUs;
    return floor;
  }
  static std::string WarmFloorName(const FamilyUnderTest& family) {
    return family.hasWorker ? "QEN load + registry read + COM thread + wake-up + 2 events" : "QEN load + registry read";
  }
  // Cold adds the message library's load with its path read, and the process's watcher
  // that the message library's binding starts: the "Options" read, a thread with its stop
  // event, woken once to stop.
  static double ColdFloor(const FamilyUnderTest& family, const PlatformFloors& p) {
    const Floors& f = p.floors;
    return WarmFloor(family, p) + p.messageLibraryUs + 2 * f.registryReadUs + f.threadUs + f.WakeUpUs() + f.eventUs;
  }

  void OpenCloseRows(const FamilyUnderTest& family, const Platform& platform) {
    const std::wstring serial = platform.serial(0);
    const std::string label = std::string(family.name) + " " + platform.name;
    PlatformFloors floors;
    // Cold: nothing of any family is open, so the message library comes and goes.
    auto before = counter_.Snapshot();
    const double coldUs = Alternating(platform, [&] { return OpenCloseOnceUs(family, serial, kColdRounds); }, floors);
    PrintPerOperation((label + " cold open+close").c_str(), ImportCallCounter::Difference(before, counter_.Snapshot()),
                      kAlternations * kColdRounds);
    std::printf("  %s cold floors: QEN load %.1f, %s load %.1f, thread %.1f, COM thread %.1f, registry %.1f, event %.1f, "
                "ping-pong %.1f us\n",
                label.c_str(), floors.floors.libraryLoadUs, platform.name, floors.messageLibraryUs, floors.floors.threadUs,
                floors.floors.comThreadUs, floors.floors.registryReadUs, floors.floors.eventUs, floors.floors.pingPongUs);
    PrintRow({"open+close", label + " cold", coldUs, "us",
              WarmFloorName(family) + " + " + platform.name + " load + 2 registry reads + watcher thread + wake-up + event",
              ColdFloor(family, floors)});
    // Warm: a handle of the family on another phone keeps the message library loaded.
    PHONEAPI_HANDLE keeper = Open(family, platform.serial(1));
    if (keeper == nullptr) return;
    before = counter_.Snapshot();
    const double warmUs = Alternating(platform, [&] { return OpenCloseOnceUs(family, serial, kWarmRounds); }, floors);
    PrintPerOperation((label + " warm open+close").c_str(), ImportCallCounter::Difference(before, counter_.Snapshot()),
                      kAlternations * kWarmRounds);
    family.close(keeper);
    PrintRow({"open+close", label + " warm", warmUs, "us", WarmFloorName(family), WarmFloor(family, floors)});
    sim_.journal_clear();
  }

  // With n handles of the family open (spread over the phones it serves): the mean cost
  // of its typical call on those handles in turn, of one more open+close, and the memory
  // each open handle takes.
  void ScalingRows(const FamilyUnderTest& family) {
    double callUs[4] = {1e300, 1e300, 1e300, 1e300};
    double openCloseUs[4] = {1e300, 1e300, 1e300, 1e300};
    double bytesPerHandle[4] = {};
    // Two sweeps, up and then down, each figure the lower of its two: the machine's load
    // drifts over the seconds a sweep takes, and a drift then weighs on both ends alike.
    for (size_t pass = 0; pass < 2 * 4; ++pass) {
      const size_t step = pass < 4 ? pass : 7 - pass;
      const uint32_t n = kHandleCounts[step];
      sim_.journal_clear();
      const size_t bytesBefore = CommittedPrivateBytes();
      std::vector<PHONEAPI_HANDLE> open;
      std::vector<PHONEAPI_HANDLE> dxifHandles;
      for (uint32_t i = 0; i < n; ++i) {
        const bool z7 = family.servesZ7 && (i % 2 == 1);
        const std::wstring serial = z7 ? Z7Serial((i / 2) % kPhonesPerPlatform)
                                       : DxifSerial((family.servesZ7 ? i / 2 : i) % kPhonesPerPlatform);
        PHONEAPI_HANDLE handle = Open(family, serial);
        if (handle == nullptr) break;
        open.push_back(handle);
        if (!z7) dxifHandles.push_back(handle);
      }
      sim_.journal_clear();
      if (pass < 4) bytesPerHandle[step] = static_cast<double>(CommittedPrivateBytes() - bytesBefore) / n;
      if (!dxifHandles.empty()) {
        callUs[step] = std::min(callUs[step], BestOf(kCallRepeats, [&] {
          return MeanUs(kCallRounds, [&](uint32_t i) { family.callOnce(dxifHandles[i % dxifHandles.size()]); });
        }));
        sim_.journal_clear();
        openCloseUs[step] = std::min(openCloseUs[step],
                                     OpenCloseUs(family, DxifSerial(kPhonesPerPlatform - 1), kScaledOpenCloseRounds));
      }
      for (PHONEAPI_HANDLE handle : open) family.close(handle);
      sim_.journal_clear();
      std::printf("  %s with %u handles open: %s %.1f us, open+close %.1f us, %.0f bytes per handle\n", family.name,
                  n, family.callName, callUs[step], openCloseUs[step], bytesPerHandle[step]);
    }
    const std::string name = family.name;
    for (size_t step : {0, 2, 3}) {
      const std::string open = std::to_string(kHandleCounts[step]) + " open";
      PrintRow({"scaling", name + " " + family.callName + ", " + open, callUs[step], "us",
                "the same with 10 open", callUs[1]});
      PrintRow({"scaling", name + " open+close, " + open, openCloseUs[step], "us", "the same with 10 open",
                openCloseUs[1]});
    }
    for (size_t step : {2, 3}) {
      PrintRow({"memory", name + " per open handle, " + std::to_string(kHandleCounts[step]) + " open",
                bytesPerHandle[step] / 1024, "KB", "the same with 10 open", bytesPerHandle[1] / 1024});
    }
    // What a handle needs at the least: a family with notifications has its worker thread.
    if (family.hasWorker) {
      const double threadBytes = WaitingThreadBytes();
      PrintRow({"memory", name + " per open handle, 1000 open, beside its worker", bytesPerHandle[3] / 1024, "KB",
                "a thread that waits", threadBytes / 1024});
    }
  }

  SimPhone& sim_;
  ImportCallCounter& counter_;
  const std::string simFolder_;
};

int Main() {
  std::printf("handle benchmark: OpenHandle+CloseHandle cold and warm, scaling with open handles\n");
  SimPhone sim = SimPhone::LoadBesideProgram();
  if (!sim) {
    std::printf("  %s\n", sim.error().c_str());
    return 1;
  }
  char folder[MAX_PATH] = {};
  sim.module_folder(folder, sizeof folder);
  if (sim.reset() != SIM_OK || sim.install_registry(nullptr) != SIM_OK ||
      sim.load_world_text(BenchWorldText().c_str()) != SIM_OK) {
    std::printf("  the simulator could not be prepared: %s\n", sim.last_error());
    return 1;
  }
  ImportCallCounter counter;
  if (!counter.Install(::GetModuleHandleA("PhoneAPI64.dll"))) std::printf("  (imported calls not counted)\n");
  if (!InitializeFamilies()) {
    std::printf("  a family did not initialize\n");
    return 1;
  }
  PrintFloors(
      MeasureFloors(std::string(folder) + "QenAPI64.dll", "OVMAPI_Initialize", "OVMAPI_Terminate", 30, "OVMAPI64"));
  HandlesBench(sim, counter, folder).Run();
  TerminateFamilies();
  if (const uint32_t outstanding = sim.outstanding()) std::printf("  simulator: %u still outstanding\n", outstanding);
  return 0;
}

}  // namespace
}  // namespace bench

int main() { return bench::Main(); }
