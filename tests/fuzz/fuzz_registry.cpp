// The fuzzer of the registry values the library reads: the paths of the three service
// libraries ("OVMAPI64", "DXIFAPI", "KelAPI64") and "Options", written from a seed in every
// type and shape (missing, full, expanded, forward slashes, relative to the current folder
// or drive, long, outside the ANSI code page, without terminator, of an odd byte count, a
// text after the terminator, of another type, empty, another library's path, random
// bytes), then read and loaded as the bindings do. Each operation knows what must come of
// its value: the text read; the library loaded from the registered path (RC_OK), another
// library there (RC_ENTRY_POINT_MISSING), or nothing (RC_LIBRARY_NOT_FOUND, as no library
// of the default name is in the program's folder); a watcher unless "Options" holds bit 0
// as a REG_DWORD. Copies of the planted library (tests/support/planted_library.c) under
// each default name wait in the current folder and on PATH, and are never loaded. Linked
// against the library's code, so that the bindings are driven without handles around them.
// See fuzz_operations.h for the driver, the seeds and the options.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "binding/configuration_key.h"
#include "binding/library_path.h"
#include "binding/service_binding.h"
#include "fuzz_operations.h"
#include "planted_folders.h"

namespace {

using phonefuzz::Hex;
using phonefuzz::Mix;
using phonetest::Sim;

constexpr char kWorld[] = "[phone 3501]\nplatform = 0x2000020\nconnection = media=4\n";

// One service library as the registry and its binding know it.
struct Library {
  const char* valueName;
  const wchar_t* valueNameW;
  const wchar_t* fileName;
  phoneapi::ServiceBinding& (*binding)();
  uint32_t version;
  bool startsWatcher;
};
const Library kLibraries[] = {
    {"OVMAPI64", L"OVMAPI64", L"QenAPI64.dll", &phoneapi::DeviceManagementBinding, 30, false},
    {"DXIFAPI", L"DXIFAPI", L"TDMY_DXIFAPI.dll", &phoneapi::DxifBinding, 10, true},
    {"KelAPI64", L"KelAPI64", L"KelAPI64.dll", &phoneapi::KelBinding, 10, true},
};

// A value written from a seed, and what must come of it.
struct Value {
  bool present = false;
  DWORD type = REG_SZ;
  std::vector<BYTE> data;
  std::wstring read;  // the path the library reads; empty: none
  enum Load { kNothing, kTheLibrary, kAnotherLibrary } load = kNothing;
};

std::wstring Widen(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// The simulator's folder (with a trailing backslash).
const std::wstring& SimFolder() {
  static const std::wstring folder = Widen(phonetest::SimFolder());
  return folder;
}

std::vector<BYTE> Bytes(const std::wstring& text, bool terminator = true) {
  const BYTE* begin = reinterpret_cast<const BYTE*>(text.c_str());
  return std::vector<BYTE>(begin, begin + (text.size() + (terminator ? 1 : 0)) * sizeof(wchar_t));
}

// What a REG_SZ value of these bytes reads as: its characters (an odd last byte the low
// half of one) up to the first zero.
std::wstring TextOf(const std::vector<BYTE>& data) {
  std::wstring text;
  for (size_t i = 0; i < data.size(); i += 2) {
    const wchar_t c = static_cast<wchar_t>(data[i] | (i + 1 < data.size() ? data[i + 1] << 8 : 0));
    if (c == L'\0') break;
    text += c;
  }
  return text;
}

Value ValueFor(const Library& library, uint32_t seed) {
  const std::wstring path = SimFolder() + library.fileName;
  const Library& other = kLibraries[(&library - kLibraries + 1) % 3];
  Value v;
  v.present = true;
  auto text = [&](DWORD type, const std::wstring& written, const std::wstring& read, Value::Load load) {
    v.type = type;
    v.data = Bytes(written);
    v.read = read;
    v.load = load;
  };
  switch (seed % 24) {
    case 0: v.present = false; break;
    case 1: text(REG_SZ, path, path, Value::kTheLibrary); break;
    case 2: text(REG_EXPAND_SZ, L"%PHONEAPI_FUZZ_SIM%" + std::wstring(library.fileName), path, Value::kTheLibrary); break;
    case 3: {
      std::wstring slashes = path;
      for (wchar_t& c : slashes) c = c == L'\\' ? L'/' : c;
      text(REG_SZ, slashes, slashes, Value::kTheLibrary);
      break;
    }
    case 4: text(REG_SZ, library.fileName, library.fileName, Value::kNothing); break;
    case 5: text(REG_SZ, std::wstring(L"sim\\") + library.fileName, std::wstring(L"sim\\") + library.fileName, Value::kNothing); break;
    case 6: text(REG_SZ, path.substr(0, 2) + path.substr(3), path.substr(0, 2) + path.substr(3), Value::kNothing); break;
    case 7: text(REG_SZ, path.substr(2), path.substr(2), Value::kNothing); break;
    case 8: {
      const std::wstring longPath = L"C:\\" + std::wstring(300 + (seed >> 8) % 70000, L'l') + L"\\" + library.fileName;
      text(REG_SZ, longPath, longPath, Value::kNothing);
      break;
    }
    case 9: {
      const std::wstring unicode = L"C:\\Пример\\Служба\\" + std::wstring(library.fileName);
      text(REG_SZ, unicode, unicode, Value::kNothing);
      break;
    }
    case 10: text(REG_SZ, path, path, Value::kTheLibrary); v.data = Bytes(path, false); break;
    case 11:  // the path's last character without its high byte (a zero)
      text(REG_SZ, path, path, Value::kTheLibrary);
      v.data = Bytes(path, false);
      v.data.pop_back();
      break;
    case 12: text(REG_SZ, path + L'\0' + L"C:\\elsewhere\\x.dll", path, Value::kTheLibrary); break;
    case 13: v.type = REG_MULTI_SZ; v.data = Bytes(path + L'\0'); break;
    case 14: v.type = REG_BINARY; v.data = Bytes(path); break;
    case 15: v.type = REG_DWORD; v.data = {BYTE(seed >> 8), BYTE(seed >> 16), BYTE(seed >> 24), 0}; break;
    case 16: v.type = REG_QWORD; v.data = std::vector<BYTE>(8, BYTE(seed >> 8)); break;
    case 17: v.type = REG_NONE; v.data = Bytes(path); break;
    case 18: text(REG_SZ, L"", L"", Value::kNothing); break;
    case 19: v.type = REG_SZ; break;  // no data at all
    case 20: {
      const std::wstring otherPath = SimFolder() + other.fileName;
      text(REG_SZ, otherPath, otherPath, Value::kAnotherLibrary);
      break;
    }
    case 21: {
      const std::wstring unset = L"%PHONEAPI_FUZZ_UNSET%\\" + std::wstring(library.fileName);
      text(REG_EXPAND_SZ, unset, unset, Value::kNothing);
      break;
    }
    default: {  // random bytes of a string type
      v.type = (seed >> 5) % 2 ? REG_SZ : REG_EXPAND_SZ;
      uint32_t state = Mix(seed);
      v.data.resize((state >> 3) % 600);
      for (BYTE& b : v.data) b = static_cast<BYTE>(state = Mix(state));
      v.read = TextOf(v.data);
      // An expanded random text is not predicted; its load is, as random text is no path.
      if (v.type == REG_EXPAND_SZ) v.read = L"<expanded>";
      break;
    }
  }
  return v;
}

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.begin() + std::min<size_t>(text.size(), 80)); }

void Write(const wchar_t* name, const Value& v) {
  phoneapi::UniqueRegKey key;
  ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, phoneapi::kConfigurationKeyW, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(),
                    nullptr);
  if (!v.present) {
    ::RegDeleteValueW(key.get(), name);
    return;
  }
  ::RegSetValueExW(key.get(), name, 0, v.type, v.data.empty() ? nullptr : v.data.data(),
                   static_cast<DWORD>(v.data.size()));
}

// "Options" from a seed; whether a message library's binding then starts its watcher.
bool WriteOptions(uint32_t seed) {
  Value v;
  v.present = seed % 5 != 0;
  const uint32_t value = Mix(seed) % 4;
  switch ((seed >> 4) % 5) {
    case 0: v.type = REG_DWORD; v.data = {BYTE(value), 0, 0, 0}; break;
    case 1: v.type = REG_SZ; v.data = Bytes(std::to_wstring(value)); break;
    case 2: v.type = REG_BINARY; v.data = {BYTE(value), 0, 0, 0}; break;
    case 3: v.type = REG_QWORD; v.data = {BYTE(value), 0, 0, 0, 0, 0, 0, 0}; break;
    default: v.type = REG_DWORD; v.data = {BYTE(value)}; break;  // a DWORD of one byte
  }
  Write(L"Options", v);
  return !(v.present && v.type == REG_DWORD && (value & 1) != 0);
}

// The read of a value written from the seed.
uint32_t ReadPath(uint32_t seed, std::string& problem) {
  const Library& library = kLibraries[(seed >> 28) % 3];
  const Value v = ValueFor(library, seed);
  Write(library.valueNameW, v);
  phoneapi::LibraryPath read;
  const bool got = phoneapi::ReadRegisteredPath(library.valueName, read);
  const std::wstring text = got ? std::wstring(read.get()) : std::wstring();
  if (got != (read.get() != nullptr) || (got && text.empty())) problem = "an empty path was read as one";
  else if (v.read != L"<expanded>" && text != v.read)
    problem = "read \"" + Narrow(text) + "\" for \"" + Narrow(v.read) + "\" (type " + std::to_string(v.type) + ")";
  return got ? 1 : 0;
}

// The load of a library with a value and "Options" written from the seed.
uint32_t Load(uint32_t seed, std::string& problem) {
  const Library& library = kLibraries[(seed >> 28) % 3];
  const Value v = ValueFor(library, seed);
  Write(library.valueNameW, v);
  const bool watcherAllowed = WriteOptions(Mix(seed ^ 0x0F0F0F0Fu));
  phoneapi::ServiceBinding& binding = library.binding();
  const uint32_t acquired = binding.AcquireBinding(library.version, 0);
  const uint32_t expected = v.load == Value::kTheLibrary       ? RC_OK
                            : v.load == Value::kAnotherLibrary ? RC_ENTRY_POINT_MISSING
                                                               : RC_LIBRARY_NOT_FOUND;
  const bool watcher = binding.HasWatcher();
  const bool loaded = binding.IsLoaded();
  binding.ReleaseBinding(0);
  if (acquired != expected) {
    problem = "acquired " + Hex(acquired) + " where " + Hex(expected) + " was due (value \"" + Narrow(v.read) + "\")";
  } else if (loaded != (expected != RC_LIBRARY_NOT_FOUND)) {
    problem = loaded ? "a library is loaded though none was found" : "the library found is not loaded";
  } else if (watcher != (expected == RC_OK && library.startsWatcher && watcherAllowed)) {
    problem = watcher ? "a watcher runs though \"Options\" turns it off" : "no watcher runs";
  } else if (binding.ReferenceCount() != 0 || binding.IsLoaded()) {
    problem = "the binding is still held or loaded after its release";
  }
  return acquired;
}

void Prepare() {
  SimPhone& sim = Sim();
  sim.reset();
  sim.load_world_text(kWorld);
  sim.install_registry(nullptr);
}

// Registry back as the simulator wants it; nothing initialized or held.
std::string Finish() {
  SimPhone& sim = Sim();
  sim.wait_idle(5000);
  sim.install_registry(nullptr);
  Write(L"Options", Value{});
  SIM_COUNTERS c = phonetest::ReadCounters(sim);
  if (sim.outstanding() != 0 || c.bad_frees + c.double_frees != 0 ||
      c.initialized[SIM_LIB_QEN] + c.initialized[SIM_LIB_DXIF] + c.initialized[SIM_LIB_KEL] != 0) {
    return "left in the simulator: " + phonetest::DescribeOutstanding(sim);
  }
  return "";
}

// After every operation: no planted copy was loaded.
std::string NothingPlantedLoaded() {
  const std::wstring loads = phonetest::TakePlantedLoads();
  return loads.empty() ? std::string() : "a planted library was loaded: " + Narrow(loads);
}

}  // namespace

int main(int argc, char** argv) {
  phonefuzz::OperationOptions options;
  if (!phonefuzz::ParseOperationOptions(argc, argv, &options)) return 2;
  if (!Sim()) {
    std::fprintf(stderr, "fuzz_registry: %s\n", Sim().error().c_str());
    return 2;
  }
  ::SetEnvironmentVariableW(L"PHONEAPI_FUZZ_SIM", SimFolder().c_str());
  // The planted library under each default name, in the current folder and on PATH.
  phonetest::ScratchFolders scratch;
  const std::wstring current = scratch.Make(L"current");
  const std::wstring onPath = scratch.Make(L"on path");
  for (const Library& library : kLibraries) {
    phonetest::ScratchFolders::Copy(L"planted\\TDMY_DXIFAPI.dll", current, library.fileName);
    phonetest::ScratchFolders::Copy(L"planted\\TDMY_DXIFAPI.dll", onPath, library.fileName);
  }
  wchar_t startFolder[MAX_PATH] = {};
  ::GetCurrentDirectoryW(MAX_PATH, startFolder);
  ::SetCurrentDirectoryW(current.c_str());
  std::vector<wchar_t> path(32768);
  path.resize(::GetEnvironmentVariableW(L"PATH", path.data(), static_cast<DWORD>(path.size())));
  ::SetEnvironmentVariableW(L"PATH", (onPath + L";" + std::wstring(path.begin(), path.end())).c_str());

  const std::vector<phonefuzz::OperationKind> kinds = {
      {"registered path read", ReadPath},
      {"library load", Load},
  };
  const int status = phonefuzz::RunOperations("fuzz_registry", options, kinds, {}, 3000, 100000, Prepare, Finish,
                                              NothingPlantedLoaded);
  ::SetCurrentDirectoryW(startFolder);  // the scratch folder can then be removed
  return status;
}
