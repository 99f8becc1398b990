#include "bare_open_close.h"

#include <windows.h>
#include <objbase.h>

#include <string>

namespace bench {
namespace {

constexpr char kConfigurationKey[] = "SOFTWARE\\Tandemy\\API\\";
constexpr uint32_t kDeviceManagementVersion = 30;
constexpr uint32_t kMessageLibraryVersion = 10;

using InitializeFunction = uint32_t (*)(uint32_t, uintptr_t);
using TerminateFunction = uint32_t (*)(uintptr_t);

// A library's path as the library reads it: the key opened, one value read, the key closed.
std::string ReadPath(const char* valueName, const std::string& fallback) {
  char path[261] = {};
  DWORD size = sizeof path - 1;
  HKEY key = nullptr;
  bool read = false;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kConfigurationKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    read = ::RegQueryValueExA(key, valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(path), &size) == ERROR_SUCCESS;
    ::RegCloseKey(key);
  }
  return read ? std::string(path) : fallback;
}

// Loads and initializes a service library; null when either fails.
HMODULE LoadAndInitialize(const std::string& path, const char* initializeEntry, uint32_t version) {
  HMODULE module = ::LoadLibraryA(path.c_str());
  if (module == nullptr) return nullptr;
  auto initialize = reinterpret_cast<InitializeFunction>(reinterpret_cast<void*>(::GetProcAddress(module, initializeEntry)));
  if (initialize == nullptr || initialize(version, 0) != 0) {
    ::FreeLibrary(module);
    return nullptr;
  }
  return module;
}

void TerminateAndUnload(HMODULE module, const char* terminateEntry) {
  if (module == nullptr) return;
  auto terminate = reinterpret_cast<TerminateFunction>(reinterpret_cast<void*>(::GetProcAddress(module, terminateEntry)));
  if (terminate != nullptr) terminate(0);
  ::FreeLibrary(module);
}

// The request events of the replay's watcher: named as the library's are, but its own.
std::string RequestEventName(const char* request) {
  return std::string("PhoneAPI64 bench ") + request + " request " + std::to_string(::GetCurrentProcessId());
}

struct WatcherStart {
  HANDLE stop;
  const std::string* unloadName;
  const std::string* reloadName;
};

HANDLE OpenOrCreateEvent(const std::string& name) {
  HANDLE event = ::OpenEventA(EVENT_ALL_ACCESS, FALSE, name.c_str());
  return event != nullptr ? event : ::CreateEventA(nullptr, TRUE, FALSE, name.c_str());
}

DWORD WINAPI BareWatcher(void* parameter) {
  const WatcherStart& start = *static_cast<const WatcherStart*>(parameter);
  HANDLE unload = OpenOrCreateEvent(*start.unloadName);
  HANDLE reload = OpenOrCreateEvent(*start.reloadName);
  ::ResetEvent(unload);
  ::ResetEvent(reload);
  const HANDLE waitList[] = {start.stop, unload, reload};
  ::WaitForMultipleObjects(3, waitList, FALSE, INFINITE);
  ::CloseHandle(reload);
  ::CloseHandle(unload);
  return 0;
}

struct WorkerEvents {
  HANDLE stop;
  HANDLE work;
};

DWORD WINAPI BareWorker(void* parameter) {
  const WorkerEvents& events = *static_cast<const WorkerEvents*>(parameter);
  const HRESULT com = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED | COINIT_SPEED_OVER_MEMORY);
  const HANDLE waitList[] = {events.stop, events.work};
  ::WaitForMultipleObjects(2, waitList, FALSE, INFINITE);
  if (SUCCEEDED(com)) ::CoUninitialize();
  return 0;
}

// Sets the thread's stop event, waits for it to end, closes the thread.
void StopAndJoin(HANDLE stop, HANDLE thread) {
  ::SetEvent(stop);
  ::WaitForSingleObject(thread, INFINITE);
  ::CloseHandle(thread);
}

}  // namespace

void BareOpenClose(const OpenCloseWork& work) {
  static const std::string unloadName = RequestEventName("unload");
  static const std::string reloadName = RequestEventName("reload");
  // The device lookup holds the device-management library for its own length only.
  TerminateAndUnload(LoadAndInitialize(ReadPath("OVMAPI64", work.deviceManagementLibrary), "OVMAPI_Initialize",
                                       kDeviceManagementVersion),
                     "OVMAPI_Terminate");
  HMODULE messageLibrary = nullptr;
  WatcherStart watcher{nullptr, &unloadName, &reloadName};
  HANDLE watcherThread = nullptr;
  if (work.cold) {
    messageLibrary = LoadAndInitialize(ReadPath(work.messageRegistryValue, work.messageLibrary),
                                       work.messageInitialize, kMessageLibraryVersion);
    ReadPath("Options", "");
    watcher.stop = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    watcherThread = ::CreateThread(nullptr, 0, &BareWatcher, &watcher, 0, nullptr);
  }
  WorkerEvents events{nullptr, nullptr};
  HANDLE workerThread = nullptr;
  if (work.worker) {
    events = {::CreateEventW(nullptr, TRUE, FALSE, nullptr), ::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    workerThread = ::CreateThread(nullptr, 0, &BareWorker, &events, 0, nullptr);
  }
  // The close.
  if (work.worker) {
    StopAndJoin(events.stop, workerThread);
    ::CloseHandle(events.work);
    ::CloseHandle(events.stop);
  }
  if (work.cold) {
    TerminateAndUnload(messageLibrary, work.messageTerminate);
    StopAndJoin(watcher.stop, watcherThread);
    ::CloseHandle(watcher.stop);
  }
}

}  // namespace bench
