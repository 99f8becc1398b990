#include "bare_open_close.h"

#include <windows.h>
#include <aclapi.h>
#include <objbase.h>
#include <sddl.h>

#include <string>

namespace bench {
namespace {

constexpr char kConfigurationKey[] = "SOFTWARE\\Tandemy\\API\\";
constexpr uint32_t kDeviceManagementVersion = 30;
constexpr uint32_t kMessageLibraryVersion = 10;

using InitializeFunction = uint32_t (*)(uint32_t, uintptr_t);
using TerminateFunction = uint32_t (*)(uintptr_t);

// The access list the library creates its request events with: all access for the system
// and the administrators, waiting and reading it for everyone.
constexpr wchar_t kRequestEventSddl[] = L"D:P(A;;GA;;;SY)(A;;GA;;;BA)(A;;0x120000;;;WD)";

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

// Waiting, reading the owner and resetting, as a watcher asks for.
constexpr DWORD kWatcherRights = SYNCHRONIZE | READ_CONTROL | EVENT_MODIFY_STATE;

// Whether the event's owner is the process's user or its default owner: the owner read
// from the event and compared with the process token's.
bool OwnedByThisProcess(HANDLE event) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetSecurityInfo(event, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  bool trusted = false;
  HANDLE token = nullptr;
  if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
    alignas(void*) BYTE buffer[sizeof(TOKEN_OWNER) + SECURITY_MAX_SID_SIZE];
    DWORD length = 0;
    trusted = ::GetTokenInformation(token, TokenOwner, buffer, sizeof buffer, &length) &&
              ::EqualSid(owner, reinterpret_cast<TOKEN_OWNER*>(buffer)->Owner);
    ::CloseHandle(token);
  }
  ::LocalFree(descriptor);
  return trusted;
}

// Opens the request event `name`, or creates it with the access list `descriptor` when no
// process has it yet. An event this call did not create is one another process may have
// planted: its owner is read and checked. One the call created is its own.
HANDLE OpenOrCreateRequestEvent(const std::string& name, PSECURITY_DESCRIPTOR descriptor) {
  HANDLE event = ::OpenEventA(kWatcherRights, FALSE, name.c_str());
  bool created = false;
  if (event == nullptr) {
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    event = ::CreateEventExA(&attributes, name.c_str(), CREATE_EVENT_MANUAL_RESET, kWatcherRights);
    created = event != nullptr && ::GetLastError() != ERROR_ALREADY_EXISTS;
  }
  if (event != nullptr && !created && !OwnedByThisProcess(event)) {
    ::CloseHandle(event);
    return nullptr;
  }
  return event;
}

// What the watcher thread is handed: the events are opened before it starts, on the
// opening thread, so that a request signalled once the open has returned is never lost.
struct WatcherStart {
  HANDLE stop;
  HANDLE unload;
  HANDLE reload;
  HMODULE pinned;
};

DWORD WINAPI BareWatcher(void* parameter) {
  const WatcherStart& start = *static_cast<const WatcherStart*>(parameter);
  const HANDLE waitList[] = {start.stop, start.unload, start.reload};
  ::WaitForMultipleObjects(3, waitList, FALSE, INFINITE);
  ::CloseHandle(start.reload);
  ::CloseHandle(start.unload);
  ::FreeLibraryAndExitThread(start.pinned, 0);
}

// A reference on the module whose code a thread runs, dropped as the thread exits: what
// a thread of a library that a client may unload needs.
HMODULE PinModuleOf(const void* code) {
  HMODULE module = nullptr;
  ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, static_cast<LPCWSTR>(code), &module);
  return module;
}

struct WorkerEvents {
  HANDLE stop;
  HANDLE work;
  HMODULE pinned;
};

DWORD WINAPI BareWorker(void* parameter) {
  const WorkerEvents& events = *static_cast<const WorkerEvents*>(parameter);
  const HRESULT com = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED | COINIT_SPEED_OVER_MEMORY);
  const HANDLE waitList[] = {events.stop, events.work};
  ::WaitForMultipleObjects(2, waitList, FALSE, INFINITE);
  if (SUCCEEDED(com)) ::CoUninitialize();
  ::FreeLibraryAndExitThread(events.pinned, 0);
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
  WatcherStart watcher{nullptr, nullptr, nullptr, nullptr};
  HANDLE watcherThread = nullptr;
  if (work.cold) {
    messageLibrary = LoadAndInitialize(ReadPath(work.messageRegistryValue, work.messageLibrary),
                                       work.messageInitialize, kMessageLibraryVersion);
    ReadPath("Options", "");
    // The request events: opened (or created with their access list), requests signalled
    // before dropped, then the thread that waits for them.
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ::ConvertStringSecurityDescriptorToSecurityDescriptorW(kRequestEventSddl, SDDL_REVISION_1, &descriptor, nullptr);
    watcher.unload = OpenOrCreateRequestEvent(unloadName, descriptor);
    watcher.reload = OpenOrCreateRequestEvent(reloadName, descriptor);
    ::LocalFree(descriptor);
    ::ResetEvent(watcher.unload);
    ::ResetEvent(watcher.reload);
    watcher.stop = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    watcher.pinned = PinModuleOf(reinterpret_cast<const void*>(&BareWatcher));
    watcherThread = ::CreateThread(nullptr, 0, &BareWatcher, &watcher, 0, nullptr);
  }
  WorkerEvents events{nullptr, nullptr, nullptr};
  HANDLE workerThread = nullptr;
  if (work.worker) {
    events = {::CreateEventW(nullptr, TRUE, FALSE, nullptr), ::CreateEventW(nullptr, TRUE, FALSE, nullptr),
              PinModuleOf(reinterpret_cast<const void*>(&BareWorker))};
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
