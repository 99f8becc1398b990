#include "console_interrupt.h"

#include <chrono>
#include <mutex>
#include <string>

namespace phonectl {
namespace {

constexpr ConsoleInterrupt::Kind kCtrlC = {"Ctrl-C", 130};
constexpr ConsoleInterrupt::Kind kCtrlBreak = {"Ctrl-Break", 130};
// The signals the launcher turns into a Ctrl-C, as it names them in the signal file.
constexpr ConsoleInterrupt::Kind kForwardedSignals[] = {{"SIGTERM", 143}, {"SIGHUP", 129}};

constexpr wchar_t kSignalFileVariable[] = L"PHONECTL_SIGNAL_FILE";

// The handler is one function for the process: it finds the live object here, under a
// lock that the destructor takes too, so that no event reaches an object being destroyed.
std::mutex gCurrentLock;
ConsoleInterrupt* gCurrent = nullptr;
// Whether an interrupt has arrived in this process; the handler, once installed, stays
// installed so that it can take later ones as the same request.
std::atomic<bool> gInterrupted{false};
bool gHandlerInstalled = false;  // under gCurrentLock

// The file the launcher names a forwarded signal in; empty when there is none.
std::wstring SignalFilePath() {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = ::GetEnvironmentVariableW(kSignalFileVariable, path, MAX_PATH);
  return length == 0 || length >= MAX_PATH ? std::wstring() : std::wstring(path, length);
}

// Whether the launcher has written a name into the signal file.
bool SignalFileHoldsAName(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  return ::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) &&
         (data.nFileSizeLow != 0 || data.nFileSizeHigh != 0);
}

// The signal the launcher forwarded as this Ctrl-C, from the file it wrote the name in;
// Ctrl-C itself when there is no such file or it names nothing known. The file is the
// user's own, and only the known names are taken from it.
const ConsoleInterrupt::Kind& ForwardedSignal() {
  const std::wstring path = SignalFilePath();
  if (path.empty()) return kCtrlC;
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return kCtrlC;
  char text[16] = {};
  DWORD got = 0;
  const BOOL read = ::ReadFile(file, text, sizeof text - 1, &got, nullptr);
  ::CloseHandle(file);
  if (!read) return kCtrlC;
  const std::string name(text, got);
  for (const ConsoleInterrupt::Kind& kind : kForwardedSignals) {
    if (name.rfind(kind.name, 0) == 0) return kind;
  }
  return kCtrlC;
}

}  // namespace

ConsoleInterrupt::ConsoleInterrupt(std::function<void()> onInterrupt) : onInterrupt_(std::move(onInterrupt)) {
  {
    std::lock_guard<std::mutex> guard(gCurrentLock);
    gCurrent = this;
    if (!gHandlerInstalled) gHandlerInstalled = ::SetConsoleCtrlHandler(&ConsoleInterrupt::OnControlEvent, TRUE) != FALSE;
  }
  if (!SignalFilePath().empty()) fileWatcher_ = std::thread([this] { WatchSignalFile(); });
}

ConsoleInterrupt::~ConsoleInterrupt() {
  // The watcher first, outside the handler's lock: it may be inside the handler.
  if (fileWatcher_.joinable()) {
    {
      std::lock_guard<std::mutex> guard(watcherLock_);
      ending_ = true;
    }
    watcherWake_.notify_all();
    fileWatcher_.join();
  }
  std::lock_guard<std::mutex> guard(gCurrentLock);
  gCurrent = nullptr;
}

void ConsoleInterrupt::WatchSignalFile() {
  const std::wstring path = SignalFilePath();
  std::unique_lock<std::mutex> lock(watcherLock_);
  while (!watcherWake_.wait_for(lock, std::chrono::milliseconds(100), [this] { return ending_; })) {
    if (happened() || !SignalFileHoldsAName(path)) continue;
    lock.unlock();
    OnControlEvent(CTRL_C_EVENT);
    lock.lock();
  }
}

const char* ConsoleInterrupt::name() const {
  const Kind* kind = kind_.load();
  return kind ? kind->name : "";
}

int ConsoleInterrupt::exitStatus() const {
  const Kind* kind = kind_.load();
  return kind ? kind->exitStatus : 0;
}

BOOL WINAPI ConsoleInterrupt::OnControlEvent(DWORD event) {
  // Closing the console, logging off and shutting down end the process as usual.
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  std::lock_guard<std::mutex> guard(gCurrentLock);
  if (gCurrent == nullptr) return gInterrupted.load() ? TRUE : FALSE;
  gInterrupted = true;
  const Kind* none = nullptr;
  const Kind* kind = event == CTRL_BREAK_EVENT ? &kCtrlBreak : &ForwardedSignal();
  if (gCurrent->kind_.compare_exchange_strong(none, kind)) gCurrent->onInterrupt_();
  return TRUE;
}

}  // namespace phonectl
