/*
 * Times small Windows operations in microseconds, so that a benchmark's own cost can be set
 * against them. Each measuring function prepares what it needs, hands one operation as a lambda to
 * MedianUs or MeanUs, and releases what is left after the timing. MeasureFloors runs six of these
 * measurements one after another, keeps the BestOf the repeats for each, and returns them in a
 * Floors that PrintFloors writes out. The lock, pointer, allocation and ResetEvent figures are not
 * part of that set; callers ask for them directly.
 */
#include "floors.h"

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <cstdio>
#include <thread>
#include <vector>

#include "bench_table.h"

namespace bench {
namespace {

constexpr uint32_t kFullRepeats = 3;
constexpr char kConfigurationKey[] = "SOFTWARE\\Tandemy\\API\\";

DWORD WINAPI EmptyThread(void*) { return 0; }

// Differs from EmptyThread only in entering and leaving COM, so the gap between the two thread
// figures is the cost of COM on a new thread.
DWORD WINAPI ComThread(void*) {
  const HRESULT initialized = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED | COINIT_SPEED_OVER_MEMORY);
  if (initialized == S_OK) ::CoUninitialize();
  return 0;
}

double ThreadStartJoinUs(LPTHREAD_START_ROUTINE body, uint32_t rounds) {
  return MedianUs(rounds, [body](uint32_t) {
    HANDLE thread = ::CreateThread(nullptr, 0, body, nullptr, 0, nullptr);
    ::WaitForSingleObject(thread, INFINITE);
    ::CloseHandle(thread);
  });
}

using InitializeFunction = uint32_t (*)(uint32_t, uintptr_t);
using TerminateFunction = uint32_t (*)(uintptr_t);

}  // namespace

double LibraryLoadUs(const std::string& path, const char* initializeEntry, const char* terminateEntry,
                     uint32_t version, uint32_t rounds) {
  return MedianUs(rounds, [&](uint32_t) {
    HMODULE module = ::LoadLibraryA(path.c_str());
    if (module == nullptr) return;
    auto initialize = reinterpret_cast<InitializeFunction>(reinterpret_cast<void*>(::GetProcAddress(module, initializeEntry)));
    auto terminate = reinterpret_cast<TerminateFunction>(reinterpret_cast<void*>(::GetProcAddress(module, terminateEntry)));
    // Both entry points are checked before initialize runs, so the DLL is never initialized
    // without a way to terminate it; terminate follows only a result of 0.
    if (initialize != nullptr && terminate != nullptr && initialize(version, 0) == 0) terminate(0);
    ::FreeLibrary(module);
  });
}

namespace {

double RegistryReadUs(const char* valueName, uint32_t rounds) {
  return MedianUs(rounds, [valueName](uint32_t) {
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kConfigurationKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    char value[260] = {};
    // RegQueryValueExA takes the buffer's capacity here and overwrites it with the data's length,
    // so it is set afresh each round.
    DWORD size = sizeof value;
    ::RegQueryValueExA(key, valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
    ::RegCloseKey(key);
  });
}

double EventCreateSetCloseUs(uint32_t rounds) {
  return MedianUs(rounds, [](uint32_t) {
    HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ::SetEvent(event);
    ::CloseHandle(event);
  });
}

}  // namespace

double PingPongRoundTripUs(uint32_t rounds) {
  // Auto-reset events: each wait consumes the signal that released it, so one SetEvent lets
  // exactly one wait through and the rounds stay in step.
  HANDLE ping = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE pong = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
  // The partner answers exactly `rounds` pings and then ends, so the join below returns only once
  // the timed body has sent that many.
  std::thread partner([&] {
    for (uint32_t i = 0; i < rounds; ++i) {
      ::WaitForSingleObject(ping, INFINITE);
      ::SetEvent(pong);
    }
  });
  const double us = MedianUs(rounds, [&](uint32_t) {
    ::SetEvent(ping);
    ::WaitForSingleObject(pong, INFINITE);
  });
  partner.join();
  ::CloseHandle(ping);
  ::CloseHandle(pong);
  return us;
}

double LockPairUs(uint32_t rounds) {
  SRWLOCK lock = SRWLOCK_INIT;
  return MeanUs(rounds, [&lock](uint32_t) {
    ::AcquireSRWLockExclusive(&lock);
    ::ReleaseSRWLockExclusive(&lock);
  });
}

double PointerCheckUs(uint32_t rounds) {
  static char readable[16];
  // The volatile store keeps the result observable, so the compiler cannot drop it.
  volatile BOOL bad = FALSE;
  const double us = MeanUs(rounds, [&bad](uint32_t) { bad = ::IsBadCodePtr(reinterpret_cast<FARPROC>(readable)); });
  return us;
}

double TextAllocationUs(uint32_t rounds) {
  // Sized before the timing, so storing a string never grows the vector; the index passed to the
  // lambda must stay below `rounds`.
  std::vector<BSTR> texts(rounds);
  const double us = MeanUs(rounds, [&texts](uint32_t i) { texts[i] = ::SysAllocStringLen(L"+4930112345", 11); });
  for (BSTR text : texts) ::SysFreeString(text);
  return us;
}

double RecordAllocationUs(uint32_t rounds) {
  std::vector<void*> records(rounds);
  // Zeroing the 80 bytes is part of the timed cost; the frees are not.
  const double us =
      MeanUs(rounds, [&records](uint32_t i) { records[i] = ::HeapAlloc(::GetProcessHeap(), HEAP_ZERO_MEMORY, 80); });
  for (void* record : records) ::HeapFree(::GetProcessHeap(), 0, record);
  return us;
}

double ResetEventUs(uint32_t rounds) {
  HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  const double us = MeanUs(rounds, [event](uint32_t) { ::ResetEvent(event); });
  ::CloseHandle(event);
  return us;
}

Floors MeasureFloors(const std::string& serviceLibrary, const char* initializeEntry, const char* terminateEntry,
                     uint32_t version, const char* registryValue, double share) {
  // Scales a full count by share, with a floor of 10 rounds: share 0.25 turns 100 into 25, while
  // share 0.05 would give 5 and so yields 10.
  auto rounds = [share](uint32_t full) { return full * share < 10 ? 10u : static_cast<uint32_t>(full * share); };
  // A shortened run is one of several beside a figure, which keeps the best of them.
  const uint32_t kRepeats = share < 1 ? 1 : kFullRepeats;
  Floors floors;
  floors.pingPongUs = BestOf(kRepeats, [&] { return PingPongRoundTripUs(rounds(1000)); });
  floors.libraryLoadUs = BestOf(
      kRepeats, [&] { return LibraryLoadUs(serviceLibrary, initializeEntry, terminateEntry, version, rounds(100)); });
  floors.threadUs = BestOf(kRepeats, [&] { return ThreadStartJoinUs(&EmptyThread, rounds(100)); });
  floors.comThreadUs = BestOf(kRepeats, [&] { return ThreadStartJoinUs(&ComThread, rounds(100)); });
  floors.registryReadUs = BestOf(kRepeats, [&] { return RegistryReadUs(registryValue, rounds(500)); });
  floors.eventUs = BestOf(kRepeats, [&] { return EventCreateSetCloseUs(rounds(1000)); });
  return floors;
}

void PrintFloors(const Floors& f) {
  std::printf("  floors: event ping-pong %.1f us, library load %.1f us, thread %.1f us, COM thread %.1f us,\n"
              "    registry read %.1f us, event created+set+closed %.1f us\n",
              f.pingPongUs, f.libraryLoadUs, f.threadUs, f.comThreadUs, f.registryReadUs, f.eventUs);
}

}  // namespace bench
