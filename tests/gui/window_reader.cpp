// window_reader: reads and drives another program's window from outside, as a tester's
// tool would: finds the top-level window by its title and its controls by their
// identifiers, reads their texts (a list box's items one by one), clicks a button, asks
// the window to close. Every wait is bounded and named by the state it waits for.
//   window_reader wait TITLE ID PATTERN TIMEOUT_MS   until a text of control ID (a list
//                                                    box: one of its items) contains PATTERN;
//                                                    prints that text
//   window_reader absent TITLE ID PATTERN TIMEOUT_MS until no text of control ID contains
//                                                    PATTERN any more
//   window_reader dump TITLE                         prints every control: ID, class, texts
//   window_reader click TITLE ID                     clicks the button ID (BM_CLICK)
//   window_reader close TITLE                        posts WM_CLOSE to the window
// Exit status: 0 done, 1 the state was not reached in time (the controls are printed),
// 2 bad command line.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const UINT kMessageTimeoutMs = 5000;

std::wstring Widen(const char* text) {
  wchar_t wide[1024] = {};
  ::MultiByteToWideChar(CP_UTF8, 0, text, -1, wide, 1023);
  return wide;
}

std::string Narrow(const std::wstring& text) {
  char narrow[4096] = {};
  ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, narrow, sizeof narrow - 1, nullptr, nullptr);
  return narrow;
}

std::wstring ClassOf(HWND control) {
  wchar_t name[64] = {};
  ::GetClassNameW(control, name, 63);
  return name;
}

// The control's texts: a list box's items, else its window text (asked by message, which
// the system carries across processes for its own controls).
std::vector<std::wstring> TextsOf(HWND control) {
  std::vector<std::wstring> texts;
  DWORD_PTR result = 0;
  if (_wcsicmp(ClassOf(control).c_str(), L"ListBox") == 0) {
    if (!::SendMessageTimeoutW(control, LB_GETCOUNT, 0, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs, &result)) return texts;
    const LRESULT count = static_cast<LRESULT>(result);
    for (LRESULT i = 0; i < count; ++i) {
      wchar_t item[1024] = {};
      DWORD_PTR length = 0;
      if (!::SendMessageTimeoutW(control, LB_GETTEXTLEN, i, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs, &length) ||
          length >= 1024)
        continue;
      ::SendMessageTimeoutW(control, LB_GETTEXT, i, reinterpret_cast<LPARAM>(item), SMTO_ABORTIFHUNG,
                            kMessageTimeoutMs, &result);
      texts.push_back(item);
    }
    return texts;
  }
  wchar_t text[1024] = {};
  ::SendMessageTimeoutW(control, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                        kMessageTimeoutMs, &result);
  texts.push_back(text);
  return texts;
}

BOOL CALLBACK PrintControl(HWND control, LPARAM) {
  const int id = ::GetDlgCtrlID(control);
  for (const std::wstring& text : TextsOf(control))
    std::printf("%d %s: %s\n", id, Narrow(ClassOf(control)).c_str(), Narrow(text).c_str());
  return TRUE;
}

void Dump(HWND window) {
  std::printf("window \"%s\":\n", Narrow(TextsOf(window).front()).c_str());
  ::EnumChildWindows(window, PrintControl, 0);
  std::fflush(stdout);
}

// The window titled `title`, waiting for it at most `timeoutMs`.
HWND FindTitled(const std::wstring& title, DWORD timeoutMs) {
  const ULONGLONG until = ::GetTickCount64() + timeoutMs;
  for (;;) {
    HWND window = ::FindWindowW(nullptr, title.c_str());
    if (window || ::GetTickCount64() >= until) return window;
    ::Sleep(50);
  }
}

int Usage() {
  std::fprintf(stderr,
               "usage: window_reader wait|absent TITLE ID PATTERN TIMEOUT_MS | dump TITLE | click TITLE ID | "
               "close TITLE\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string command = argv[1];
  const std::wstring title = Widen(argv[2]);
  const bool waits = (command == "wait" || command == "absent") && argc == 6;
  const DWORD timeoutMs = waits ? std::strtoul(argv[5], nullptr, 10) : 10000;
  HWND window = FindTitled(title, timeoutMs);
  if (!window) {
    std::printf("no window \"%s\"\n", argv[2]);
    return 1;
  }
  if (command == "dump" && argc == 3) {
    Dump(window);
    return 0;
  }
  if (command == "close" && argc == 3) return ::PostMessageW(window, WM_CLOSE, 0, 0) ? 0 : 1;
  if (command == "click" && argc == 4) {
    HWND button = ::GetDlgItem(window, std::atoi(argv[3]));
    DWORD_PTR result = 0;
    // The window's handler may wait for the phone: up to 30 s for the click to be handled.
    if (button && ::SendMessageTimeoutW(button, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 30000, &result)) return 0;
    std::printf("the button %s could not be clicked\n", argv[3]);
    Dump(window);
    return 1;
  }
  if (waits) {
    const bool present = command == "wait";
    const int id = std::atoi(argv[3]);
    const std::wstring pattern = Widen(argv[4]);
    const ULONGLONG until = ::GetTickCount64() + timeoutMs;
    for (;;) {
      std::wstring shown;
      bool found = false;
      if (HWND control = ::GetDlgItem(window, id)) {
        for (const std::wstring& text : TextsOf(control)) {
          if (text.find(pattern) != std::wstring::npos) {
            found = true;
            shown = text;
            break;
          }
        }
      }
      if (found == present) {
        if (present) std::printf("%s\n", Narrow(shown).c_str());
        return 0;
      }
      if (::GetTickCount64() >= until) break;
      ::Sleep(50);  // the window's state is read again; the wait ends with it
    }
    std::printf("control %d %s \"%s\" within %lu ms\n", id, present ? "never showed" : "still shows", argv[4],
                static_cast<unsigned long>(timeoutMs));
    Dump(window);
    return 1;
  }
  return Usage();
}
