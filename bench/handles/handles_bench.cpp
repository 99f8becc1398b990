// OpenHandle+CloseHandle of every family on both platforms, cold (no handle open, so the
// message library is loaded and unloaded each time) and warm (another handle of the family
// keeps it loaded), each beside the floor of what an open and a close need, measured in
// turn with it; the imported calls an open+close makes, counted; the growth of the cost of
// one call and of one open+close from 1 to 10, 100 and 1,000 handles open on 100 phones;
// and the memory per open handle, its worker's stack apart from the rest, beside a thread
// that waits and a bare link. A client of the built DLL; the simulator serves the phones.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bare_open_close.h"
#include "bench_table.h"
#include "bench_world.h"
#include "floors.h"
#include "handle_memory.h"
#include "import_call_counter.h"
#include "simphone_loader.h"

namespace bench {
namespace {

constexpr uint32_t kColdRounds = 16;
constexpr uint32_t kWarmRounds = 40;
// A figure and its floor are measured in turn this many times (the medians count).
constexpr uint32_t kAlternations = 5;
constexpr uint32_t kCallRounds = 10000;
constexpr uint32_t kCallRepeats = 10;
// An open+close with handles open, each beside a bare one (the same rounds count both).
constexpr uint32_t kScaledOpenCloseRounds = 30;
constexpr uint32_t kHandleCounts[] = {1, 10, 100, 1000};
constexpr size_t kSteps = sizeof kHandleCounts / sizeof kHandleCounts[0];
// Sweeps of the handle counts, up, down and up again: each is one repetition of every
// scaling row, and a drift of the machine's load weighs on both ends of a row alike.
constexpr uint32_t kSweeps = 5;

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
// Every load and unload of the device-management library the benchmark makes (each open
// makes one, and so does each bare open+close): the platform keeps some memory of every
// such load (see handle_memory.h).
uint64_t deviceLibraryLoads = 0;

PHONEAPI_HANDLE Open(const FamilyUnderTest& family, const std::wstring& serial) {
  uint32_t media = PHONEAPI_MEDIA_ANY;
  PHONEAPI_HANDLE handle = nullptr;
  ++deviceLibraryLoads;
  const uint32_t opened = family.open(serial.c_str(), &media, 0, &handle);
  if (opened != 0) {
    std::printf("  %s_OpenHandle(%ls) failed: 0x%08X\n", family.name, serial.c_str(), opened);
    return nullptr;
  }
  return handle;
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
    PrintOpenCloseFloors();
    const CommittedMemory thread = WaitingThreadMemory();
    std::vector<std::wstring> dxif, z7;
    for (uint32_t i = 0; i < kPhonesPerPlatform; ++i) {
      dxif.push_back(DxifSerial(i));
      z7.push_back(Z7Serial(i));
    }
    const double dxifLink = BareLinkBytes(simFolder_, false, dxif, 1000);
    const double kelLink = BareLinkBytes(simFolder_, true, z7, 1000);
    const double loadKept = LoadKeptBytes(simFolder_ + "QenAPI64.dll", 100);
    std::printf("  a thread that waits: stack %.1f KB, the rest %.1f KB; a bare link: DXIF %.1f KB, Kel %.1f KB;\n"
                "  kept of a load and unload of the device-management library: %.1f KB\n",
                thread.stackBytes / 1024, thread.otherBytes / 1024, dxifLink / 1024, kelLink / 1024, loadKept / 1024);
    for (const FamilyUnderTest& family : Families()) {
      // The handles alternate between the platforms a family serves.
      const double link = family.servesZ7 ? (dxifLink + kelLink) / 2 : dxifLink;
      ScalingRows(family, thread, link, loadKept);
    }
    PrintFloor("1 open", "the same measurement with 1 handle of the family open, in the same sweep of the handle counts "
                         "(1, 10, 100, 1,000, and back in the next sweep): the row is the growth of the cost");
    PrintFloor("1 open, grown as bare",
               "the same open+close with 1 handle of the family open, in the same sweep of the handle counts, times "
               "the growth of a bare warm open+close (as in the open+close rows) timed round by round beside each "
               "from 1 to n open: the row is the growth of the library's own share");
    PrintFloor("waiting thread's stack",
               "the stack of a thread that waits, as a handle's worker does between records (Wine commits a thread's "
               "whole stack, the program's reserve of 1 MB)");
    const std::string loads = ", and what the platform keeps of a load and unload of the device-management library "
                              "(each open makes one, and each bare open+close) for every one made between the sweep's two measurements";
    PrintFloor("thread's rest + link",
               "what a thread that waits commits beside its stack (Wine's own block per thread: its kernel-side stack "
               "and thread environment block), what the simulator keeps for a link opened straight on it" + loads);
    PrintFloor("link", "what the simulator keeps for a link opened straight on it (device control has no worker)" + loads);
  }

 private:
  // What the platform must do for one open+close of `family` on `platform`.
  OpenCloseWork Work(const FamilyUnderTest& family, const Platform& platform, bool cold) const {
    return {simFolder_ + "QenAPI64.dll", simFolder_ + platform.library, platform.initialize, platform.terminate,
            platform.registryValue, cold, family.hasWorker};
  }
  static std::string FloorKey(const FamilyUnderTest& family, bool cold) {
    return std::string(cold ? "cold" : "warm") + (family.hasWorker ? " open, worker" : " open, no worker");
  }
  static void PrintOpenCloseFloors() {
    const std::string lookup = "the platform's share of an open and a close, done bare in the library's order: the "
                               "device lookup's (the device-management library's path read from the registry, the "
                               "library loaded, initialized, terminated and unloaded)";
    const std::string message = ", the message library's (its path read, loaded, initialized, terminated, unloaded), "
                                "\"Options\" read, the request watcher (on the opening thread its two named request "
                                "events created with their access list and reset, and a stop event; a thread that "
                                "pins its module and waits, stopped and joined after the unload)";
    const std::string worker = ", the worker (its stop and work events, a thread that pins its module, enters the "
                               "multithreaded apartment and waits, stopped and joined at the close)";
    const std::string beside = "; the threads start beside the opening thread, as the library's do";
    PrintFloor("warm open, worker", lookup + worker + beside);
    PrintFloor("warm open, no worker", lookup);
    PrintFloor("cold open, worker", lookup + message + worker + beside);
    PrintFloor("cold open, no worker", lookup + message + beside);
  }

  // One open+close and one bare open+close in turn, `rounds` times for each of
  // kAlternations repetitions: the load of the machine changes from one moment to the
  // next, and a figure and its floor must be measured under the same load to be compared.
  Row Alternating(const FamilyUnderTest& family, const Platform& platform, bool cold, uint32_t rounds) const {
    Row row{"open+close", std::string(family.name) + " " + platform.name + (cold ? " cold" : " warm"), "us",
            FloorKey(family, cold)};
    const OpenCloseWork work = Work(family, platform, cold);
    const std::wstring serial = platform.serial(0);
    AlternateRounds(
        kAlternations, rounds, row,
        [&] {
          if (PHONEAPI_HANDLE handle = Open(family, serial)) family.close(handle);
        },
        [&] { BareOpenClose(work); });
    return row;
  }

  void OpenCloseRows(const FamilyUnderTest& family, const Platform& platform) {
    const std::string label = std::string(family.name) + " " + platform.name;
    // Cold: nothing of any family is open, so the message library comes and goes.
    auto before = counter_.Snapshot();
    const Row coldRow = Alternating(family, platform, true, kColdRounds);
    PrintPerOperation((label + " cold open+close").c_str(), ImportCallCounter::Difference(before, counter_.Snapshot()),
                      kAlternations * kColdRounds);
    PrintRow(coldRow);
    // Warm: a handle of the family on another phone keeps the message library loaded.
    PHONEAPI_HANDLE keeper = Open(family, platform.serial(1));
    if (keeper == nullptr) return;
    before = counter_.Snapshot();
    const Row warmRow = Alternating(family, platform, false, kWarmRounds);
    PrintPerOperation((label + " warm open+close").c_str(), ImportCallCounter::Difference(before, counter_.Snapshot()),
                      kAlternations * kWarmRounds);
    family.close(keeper);
    PrintRow(warmRow);
    sim_.journal_clear();
  }

  // The handles of one family, opened and closed one at a time, spread over the phones it
  // serves (alternating between the platforms when it serves both).
  class OpenHandles {
   public:
    OpenHandles(const FamilyUnderTest& family, SimPhone& sim) : family_(family), sim_(sim) {}
    ~OpenHandles() { CloseTo(0); }
    bool OpenTo(uint32_t n) {
      while (handles_.size() < n) {
        const uint32_t i = static_cast<uint32_t>(handles_.size());
        const bool z7 = family_.servesZ7 && (i % 2 == 1);
        const std::wstring serial = z7 ? Z7Serial((i / 2) % kPhonesPerPlatform)
                                       : DxifSerial((family_.servesZ7 ? i / 2 : i) % kPhonesPerPlatform);
        PHONEAPI_HANDLE handle = Open(family_, serial);
        // The simulator's journal of the open's calls would grow with every handle.
        sim_.journal_clear();
        if (handle == nullptr) return false;
        handles_.push_back({handle, z7});
      }
      return true;
    }
    void CloseTo(uint32_t n) {
      while (handles_.size() > n) {
        family_.close(handles_.back().handle);
        sim_.journal_clear();
        handles_.pop_back();
      }
    }
    // The DXIF handles, on which the family's typical call is made.
    std::vector<PHONEAPI_HANDLE> Dxif() const {
      std::vector<PHONEAPI_HANDLE> dxif;
      for (const auto& h : handles_) {
        if (!h.z7) dxif.push_back(h.handle);
      }
      return dxif;
    }

   private:
    struct Opened {
      PHONEAPI_HANDLE handle;
      bool z7;
    };
    const FamilyUnderTest& family_;
    SimPhone& sim_;
    std::vector<Opened> handles_;
  };

  // Sweeps of 1, 10, 100 and 1,000 handles of the family open: at each count the mean
  // cost of its typical call on those handles in turn and of one more open+close; each row
  // is the growth from 1 handle, one repetition per sweep. In the sweeps up, the memory per
  // handle from 1 to 1,000 open, its worker's stack apart from the rest, taken before the
  // measurements at each end.
  void ScalingRows(const FamilyUnderTest& family, const CommittedMemory& thread, double linkBytes, double loadKept) {
    const std::string name = family.name;
    std::vector<Row> calls, openCloses;
    for (size_t step = 1; step < kSteps; ++step) {
      const std::string open = ", " + std::to_string(kHandleCounts[step]) + " open";
      calls.push_back({"scaling", name + " " + family.callName + open, "us", "1 open"});
      openCloses.push_back({"scaling", name + " open+close" + open, "us", "1 open, grown as bare"});
    }
    Row stack{"memory", name + " per handle: worker stack", "KB", "waiting thread's stack"};
    Row rest{"memory", name + " per handle: the rest", "KB", family.hasWorker ? "thread's rest + link" : "link"};
    const double restFloor = family.hasWorker ? thread.otherBytes + linkBytes : linkBytes;

    // The bare open+close beside each one: warm (the handles keep the message library
    // loaded), with the family's worker.
    const OpenCloseWork bareWork = Work(family, kDxif, false);
    OpenHandles handles(family, sim_);
    for (uint32_t sweep = 0; sweep < kSweeps; ++sweep) {
      const bool up = sweep % 2 == 0;
      double oneCall = 0, oneOpenClose = 0, oneBare = 0;
      double baresAt[kSteps - 1] = {};
      CommittedMemory atOne, atAll;
      uint64_t loadsAtOne = 0;
      for (size_t visit = 0; visit < kSteps; ++visit) {
        const size_t step = up ? visit : kSteps - 1 - visit;
        const uint32_t n = kHandleCounts[step];
        sim_.journal_clear();
        if (!handles.OpenTo(n)) return;
        handles.CloseTo(n);
        sim_.journal_clear();
        if (up && step == 0) {
          atOne = CommittedPrivateMemory();
          loadsAtOne = deviceLibraryLoads;
        }
        if (up && step == kSteps - 1) {
          atAll = CommittedPrivateMemory();
          const uint32_t added = kHandleCounts[kSteps - 1] - kHandleCounts[0];
          const CommittedMemory perHandle = (atAll - atOne) / added;
          stack.figures.push_back(perHandle.stackBytes / 1024);
          stack.floors.push_back(thread.stackBytes / 1024);
          rest.figures.push_back(perHandle.otherBytes / 1024);
          rest.floors.push_back((restFloor + loadKept * static_cast<double>(deviceLibraryLoads - loadsAtOne) / added) / 1024);
          std::printf("  %s per handle from 1 to 1,000 open: %.1f KB = stacks %.1f KB + the rest %.1f KB (%llu loads)\n",
                      family.name, (perHandle.stackBytes + perHandle.otherBytes) / 1024, perHandle.stackBytes / 1024,
                      perHandle.otherBytes / 1024, static_cast<unsigned long long>(deviceLibraryLoads - loadsAtOne));
        }
        const std::vector<PHONEAPI_HANDLE> dxif = handles.Dxif();
        const double callUs = BestOf(kCallRepeats, [&] {
          return MeanUs(kCallRounds, [&](uint32_t i) { family.callOnce(dxif[i % dxif.size()]); });
        });
        sim_.journal_clear();
        // The open+close round by round beside a bare one: the machine's state, and
        // Wine's own growth with the threads and mappings of the open handles, weigh on
        // both alike.
        Row openClose{"", "", "us", ""};
        const std::wstring serial = DxifSerial(kPhonesPerPlatform - 1);
        AlternateRounds(
            1, kScaledOpenCloseRounds, openClose,
            [&] {
              if (PHONEAPI_HANDLE handle = Open(family, serial)) family.close(handle);
            },
            [&] {
              ++deviceLibraryLoads;
              BareOpenClose(bareWork);
            });
        sim_.journal_clear();
        const double openCloseUs = openClose.figures[0];
        const double bareUs = openClose.floors[0];
        std::printf("  %s with %u handles open: %s %.3f us, open+close %.1f us (bare %.1f us)\n", family.name, n,
                    family.callName, callUs, openCloseUs, bareUs);
        if (step == 0) {
          oneCall = callUs;
          oneOpenClose = openCloseUs;
          oneBare = bareUs;
        } else {
          calls[step - 1].figures.push_back(callUs);
          openCloses[step - 1].figures.push_back(openCloseUs);
          baresAt[step - 1] = bareUs;
        }
      }
      for (size_t step = 1; step < kSteps; ++step) {
        calls[step - 1].floors.push_back(oneCall);
        // The open+close with 1 open, grown as the bare one grew from 1 to n open.
        openCloses[step - 1].floors.push_back(oneOpenClose * baresAt[step - 1] / oneBare);
      }
    }
    for (const Row& row : calls) PrintRow(row);
    for (const Row& row : openCloses) PrintRow(row);
    if (family.hasWorker) PrintRow(stack);
    PrintRow(rest);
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
