// phone_window: a window program (plain Win32) that shows a phone as an application would:
// its device texts, battery and signal, its calls with Answer and Hang up, and its event
// log as it changes.
//   phone_window.exe [SERIAL]      (default: the default world's DXIF phone)
//
// The pattern a window program needs: the library calls the notification interfaces on
// each handle's own worker thread, never on the window's thread. The interfaces here copy
// what they need and hand it to the window's thread with PostMessage, which never waits;
// the window's thread alone touches the controls and calls the library. Closing the
// window unregisters the interfaces first (after that no method runs or posts again),
// then drops what was posted and not yet handled, then closes the handles; calls still in
// progress stay the phone's. Exit status 0, or 1 when a handle could not be opened.
#ifndef UNICODE
#define UNICODE  // the wide Win32 functions and resources
#endif
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "phoneapi.h"

namespace {

const wchar_t kTitle[] = L"PhoneAPI64 phone window";
const wchar_t kDefaultPhone[] = L"351756051234567";

// Control identifiers: a test reads the controls' texts by them.
enum : int {
  kPhoneText = 101,
  kBatteryText = 102,
  kSignalText = 103,
  kCallList = 110,
  kAnswerButton = 120,
  kHangUpButton = 121,
  kLogList = 130,
  kStatusText = 140,
};

// Messages the notification interfaces post to the window; lParam owns a heap copy.
enum : UINT { kCallMessage = WM_APP + 1, kLogMessage = WM_APP + 2, kStartMessage = WM_APP + 3 };
const UINT_PTR kRefreshTimer = 1;

// What a call notification carried, copied on the worker thread.
struct CallEvent {
  uint32_t kind;
  uint32_t value;
  bool hasCall;
  uint8_t callId;
  uint8_t state;
  std::wstring number;
};

// A call as the window shows it.
struct Call {
  uint8_t id;
  uint8_t state;
  std::wstring number;
};

// The simulated phones' call states; another phone's are its own, shown as numbers.
const wchar_t* StateName(uint8_t state) {
  switch (state) {
    case 1: return L"dialling";
    case 2: return L"ringing";
    case 3: return L"active";
    case 4: return L"held";
    default: return L"state";
  }
}

// Posts `event` to the window, or deletes it when the window takes no more messages.
template <class Event>
void PostToWindow(HWND window, UINT message, Event* event) {
  if (!::PostMessageW(window, message, 0, reinterpret_cast<LPARAM>(event))) delete event;
}

// Call notifications, on the call-control handle's worker thread: copy, post, return.
class CallRelay : public ICallControlNotify {
 public:
  explicit CallRelay(HWND window) : window_(window) {}
  uint32_t OnCallNotify(uint32_t, uint32_t kind, uint32_t value, CCAPI_CALL_INFO* info) override {
    // info is the library's, valid only during this call.
    auto* event = new CallEvent{kind, value, info != nullptr, 0, 0, std::wstring()};
    if (info) {
      event->callId = info->callId;
      event->state = info->callState;
      if (info->numberCount > 0 && info->numbers && info->numbers[0].number) event->number = info->numbers[0].number;
    }
    PostToWindow(window_, kCallMessage, event);
    return 0;
  }
  uint32_t OnLinkNotify() override { return 0; }

 private:
  HWND window_;
};

// Log change notices, on the event-log handle's worker thread.
class LogRelay : public IELogNotify {
 public:
  explicit LogRelay(HWND window) : window_(window) {}
  uint32_t OnLogNotify(uint32_t, ELOG_CHANGE_INFO* change) override {
    PostToWindow(window_, kLogMessage, new ELOG_CHANGE_INFO(*change));
    return 0;
  }
  uint32_t OnLinkNotify() override { return 0; }

 private:
  HWND window_;
};

// Everything of the window; lives on the window's thread.
class PhoneWindow {
 public:
  explicit PhoneWindow(std::wstring serial) : serial_(std::move(serial)) {}

  bool Create(HINSTANCE instance) {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = &PhoneWindow::Procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = L"PhoneApiPhoneWindow";
    if (!::RegisterClassW(&windowClass)) return false;
    window_ = ::CreateWindowExW(0, windowClass.lpszClassName, kTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, 640, 480, nullptr, nullptr, instance, this);
    if (!window_) return false;
    ::ShowWindow(window_, SW_SHOW);
    ::PostMessageW(window_, kStartMessage, 0, 0);  // open the phone once the window shows
    return true;
  }

  int ExitStatus() const { return failed_ ? 1 : 0; }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
      auto* self = static_cast<PhoneWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
      ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
      self->window_ = window;
    }
    auto* self = reinterpret_cast<PhoneWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    return self ? self->Handle(message, wParam, lParam) : ::DefWindowProcW(window, message, wParam, lParam);
  }

  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
      case WM_CREATE: CreateControls(); return 0;
      case kStartMessage: OpenPhone(); return 0;
      case kCallMessage: {
        CallEvent* event = reinterpret_cast<CallEvent*>(lParam);
        OnCall(*event);
        delete event;
        return 0;
      }
      case kLogMessage: {
        auto* change = reinterpret_cast<ELOG_CHANGE_INFO*>(lParam);
        OnLogChange(*change);
        delete change;
        return 0;
      }
      case WM_TIMER: ShowDeviceValues(); return 0;
      case WM_COMMAND:
        if (LOWORD(wParam) == kAnswerButton) Answer();
        if (LOWORD(wParam) == kHangUpButton) HangUp();
        return 0;
      case WM_CLOSE: ClosePhone(); ::DestroyWindow(window_); return 0;
      case WM_DESTROY: ::PostQuitMessage(0); return 0;
      default: return ::DefWindowProcW(window_, message, wParam, lParam);
    }
  }

  void CreateControls() {
    auto make = [this](const wchar_t* kind, const wchar_t* text, DWORD style, int x, int y, int w, int h, int id) {
      ::CreateWindowExW(0, kind, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, window_,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    };
    make(L"STATIC", L"Phone: opening...", SS_LEFT, 10, 10, 610, 20, kPhoneText);
    make(L"STATIC", L"Battery: -", SS_LEFT, 10, 34, 300, 20, kBatteryText);
    make(L"STATIC", L"Signal: -", SS_LEFT, 320, 34, 300, 20, kSignalText);
    make(L"STATIC", L"Calls", SS_LEFT, 10, 62, 200, 18, 0);
    make(L"LISTBOX", L"", WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 10, 82, 500, 90, kCallList);
    make(L"BUTTON", L"Answer", BS_PUSHBUTTON, 520, 82, 100, 28, kAnswerButton);
    make(L"BUTTON", L"Hang up", BS_PUSHBUTTON, 520, 116, 100, 28, kHangUpButton);
    make(L"STATIC", L"Event log", SS_LEFT, 10, 180, 200, 18, 0);
    make(L"LISTBOX", L"", WS_BORDER | WS_VSCROLL, 10, 200, 610, 200, kLogList);
    make(L"STATIC", L"", SS_LEFT, 10, 410, 610, 20, kStatusText);
  }

  void SetText(int id, const std::wstring& text) { ::SetDlgItemTextW(window_, id, text.c_str()); }

  // Shows what a failed call returned; any failure makes the exit status 1.
  bool Check(const wchar_t* what, uint32_t rc) {
    wchar_t line[160];
    std::swprintf(line, 160, L"%ls: 0x%08X", what, rc);
    SetText(kStatusText, line);
    if (rc != RC_OK) failed_ = true;
    return rc == RC_OK;
  }

  // Opens the phone for the three families and registers the relays, the notifying
  // handles first: a phone's own events reach only the handles open when they happen.
  // Then shows what the phone holds.
  void OpenPhone() {
    callRelay_ = CallRelay(window_);
    logRelay_ = LogRelay(window_);
    CCAPI_Initialize(CCAPI_INTERFACE_VERSION, nullptr);
    ELOGAPI_Initialize(ELOGAPI_INTERFACE_VERSION, nullptr);
    DIAPI_Initialize(DIAPI_INTERFACE_VERSION, nullptr);
    uint32_t media = PHONEAPI_MEDIA_ANY;
    // Registered right after each open, so that no notification is missed.
    if (Check(L"CCAPI_OpenHandle", CCAPI_OpenHandle(serial_.c_str(), &media, 0, &callHandle_)))
      CCAPI_RegisterNotifyIF(callHandle_, NOTIFY_REGISTER, &callRelay_);
    media = PHONEAPI_MEDIA_ANY;
    if (Check(L"ELOGAPI_OpenHandle", ELOGAPI_OpenHandle(serial_.c_str(), &media, 0, &logHandle_)))
      ELOGAPI_RegisterNotifyIF(logHandle_, NOTIFY_REGISTER, &logRelay_);
    media = PHONEAPI_MEDIA_ANY;
    if (Check(L"DIAPI_OpenHandle", DIAPI_OpenHandle(serial_.c_str(), &media, 0, &deviceHandle_))) {
      DIAPI_DEVICE_INFO info = {};
      info.size = sizeof info;
      if (DIAPI_GetDeviceInfo(deviceHandle_, 0, &info) == RC_OK) {
        SetText(kPhoneText, L"Phone: " + std::wstring(info.text1 ? info.text1 : L"-") + L", " +
                                std::wstring(info.text3 ? info.text3 : L"-") + L" (" + serial_ + L")");
      }
      DIAPI_FreeDeviceInfo(&info);
      ShowDeviceValues();
      ::SetTimer(window_, kRefreshTimer, 5000, nullptr);
    }
    if (logHandle_) ShowLog();
    if (!failed_) SetText(kStatusText, L"Ready");
  }

  void ShowDeviceValues() {
    uint32_t first = 0, second = 0, level = 0;
    wchar_t line[80];
    if (DIAPI_GetBatteryInfo(deviceHandle_, 0, &first, &second) == RC_OK) {
      std::swprintf(line, 80, L"Battery: %u (%u)", first, second);
      SetText(kBatteryText, line);
    }
    if (DIAPI_GetNetworkLevel(deviceHandle_, 0, &level) == RC_OK) {
      std::swprintf(line, 80, L"Signal: %u", level);
      SetText(kSignalText, line);
    }
  }

  // The whole log, one line per item, in the order the phone gives.
  void ShowLog() {
    HWND list = ::GetDlgItem(window_, kLogList);
    PHONEAPI_HANDLE read = nullptr;
    if (ELOGAPI_ReadBegin(logHandle_, 0, &read) == RC_OK) {
      ELOG_ITEM item = {};
      item.size = sizeof item;
      while (ELOGAPI_ReadNext(read, 0, &item) == RC_OK) {
        wchar_t line[200];
        std::swprintf(line, 200, L"entry %u  %04u-%02u-%02u %02u:%02u  %ls  %ls", item.entryId, item.year, item.month,
                      item.day, item.hour, item.minute, item.text1 ? item.text1 : L"-", item.text2 ? item.text2 : L"-");
        ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
        ELOGAPI_FreeLogItem(&item);
      }
    }
    ELOGAPI_ReadEnd(logHandle_);
  }

  void OnLogChange(const ELOG_CHANGE_INFO& change) {
    wchar_t line[80];
    std::swprintf(line, 80, L"changed: entry %u (change %u)", change.entryId, change.change);
    ::SendMessageW(::GetDlgItem(window_, kLogList), LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(line));
  }

  // A call status notification brings the call's state; state 0 is a call that ended.
  void OnCall(const CallEvent& event) {
    if (event.kind != CC_NTF_CALL_STATUS || !event.hasCall) return;
    Update(event.callId, event.state, event.number);
  }

  void Update(uint8_t id, uint8_t state, const std::wstring& number) {
    for (auto it = calls_.begin(); it != calls_.end(); ++it) {
      if (it->id != id) continue;
      if (state == 0) {
        calls_.erase(it);
      } else {
        it->state = state;
        if (!number.empty()) it->number = number;
      }
      ShowCalls();
      return;
    }
    if (state != 0) calls_.push_back({id, state, number});
    ShowCalls();
  }

  void ShowCalls() {
    HWND list = ::GetDlgItem(window_, kCallList);
    ::SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (const Call& call : calls_) {
      wchar_t line[160];
      std::swprintf(line, 160, L"call %u: %ls (%u), %ls", call.id, StateName(call.state), call.state,
                    call.number.c_str());
      ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
    }
  }

  // The selected call, or else the first ringing one (Answer) or the first one (Hang up).
  const Call* Chosen(bool ringing) const {
    LRESULT selected = ::SendMessageW(::GetDlgItem(window_, kCallList), LB_GETCURSEL, 0, 0);
    if (selected >= 0 && static_cast<size_t>(selected) < calls_.size()) return &calls_[selected];
    for (const Call& call : calls_) {
      if (!ringing || call.state == 2) return &call;
    }
    return nullptr;
  }

  // The call operations wait for the phone's answer on this thread (the simulated phones
  // answer at once); the phone announces nothing of them, so the window asks for the
  // call's state afterwards.
  void Answer() {
    const Call* call = Chosen(true);
    if (!call || !callHandle_) return;
    const uint8_t id = call->id;
    uint32_t status = 0;
    if (!Check(L"answer", CCAPI_AnswerCall(callHandle_, 0, id, &status))) return;
    CCAPI_CALL_INFO info = {};
    info.size = sizeof info;
    info.callId = id;
    // A DXIF phone reports the call it chooses: only a report of this call counts.
    if (CCAPI_GetCallStatus(callHandle_, 0, &info, &status) == RC_OK && info.callId == id) {
      Update(id, info.callState, std::wstring());
      CCAPI_FreeCallInfoStruct(&info);
    }
    SetText(kStatusText, L"answered call " + std::to_wstring(id));
  }

  void HangUp() {
    const Call* call = Chosen(false);
    if (!call || !callHandle_) return;
    const uint8_t id = call->id;
    uint32_t status = 0;
    if (!Check(L"hang up", CCAPI_ReleaseCall(callHandle_, 0, id, &status))) return;
    Update(id, 0, std::wstring());
    SetText(kStatusText, L"hung up call " + std::to_wstring(id));
  }

  // Unregistering returns once no method of the relay is running, so nothing is posted
  // after it; what was posted before is dropped here, its copies deleted. The calls in
  // progress stay the phone's.
  void ClosePhone() {
    ::KillTimer(window_, kRefreshTimer);
    if (callHandle_) CCAPI_RegisterNotifyIF(callHandle_, NOTIFY_UNREGISTER, &callRelay_);
    if (logHandle_) ELOGAPI_RegisterNotifyIF(logHandle_, NOTIFY_UNREGISTER, &logRelay_);
    MSG pending;
    while (::PeekMessageW(&pending, window_, kCallMessage, kCallMessage, PM_REMOVE))
      delete reinterpret_cast<CallEvent*>(pending.lParam);
    while (::PeekMessageW(&pending, window_, kLogMessage, kLogMessage, PM_REMOVE))
      delete reinterpret_cast<ELOG_CHANGE_INFO*>(pending.lParam);
    if (callHandle_) CCAPI_CloseHandle(callHandle_);
    if (logHandle_) ELOGAPI_CloseHandle(logHandle_);
    if (deviceHandle_) DIAPI_CloseHandle(deviceHandle_);
    callHandle_ = logHandle_ = deviceHandle_ = nullptr;
    CCAPI_Terminate(nullptr);
    ELOGAPI_Terminate(nullptr);
    DIAPI_Terminate(nullptr);
  }

  std::wstring serial_;
  HWND window_ = nullptr;
  PHONEAPI_HANDLE deviceHandle_ = nullptr, callHandle_ = nullptr, logHandle_ = nullptr;
  // Borrowed by the library while registered: they live as long as the window object.
  CallRelay callRelay_{nullptr};
  LogRelay logRelay_{nullptr};
  std::vector<Call> calls_;
  bool failed_ = false;
};

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  // A serial number is digits: the command line's code page does not matter.
  std::wstring serial(kDefaultPhone);
  if (commandLine && *commandLine) {
    wchar_t wide[128] = {};
    if (::MultiByteToWideChar(CP_ACP, 0, commandLine, -1, wide, 127) > 0) serial = wide;
  }
  PhoneWindow phone(serial);
  if (!phone.Create(instance)) return 1;
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return phone.ExitStatus();
}
