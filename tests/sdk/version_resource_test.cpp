// The version resource of the built PhoneAPI64.dll, read the way Windows' file properties
// read it (GetFileVersionInfo, VerQueryValue): four version numbers and the texts.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

// The project version (PHONEAPI_PROJECT_VERSION, "10.0") as the four numbers Windows shows.
std::vector<WORD> ProjectVersionParts() {
  std::vector<WORD> parts;
  std::string text = PHONEAPI_PROJECT_VERSION;
  size_t start = 0;
  // The bound is inclusive because the last part is pushed with start at most at the end of the
  // text. For "10.0" the passes push 10 (start 0, dot 2) and 0 (start 3, dot 4), then start
  // becomes 5 and the loop ends. An empty text or a trailing dot hands std::stoul an empty string,
  // which throws instead of giving 0.
  while (start <= text.size()) {
    size_t dot = text.find('.', start);
    if (dot == std::string::npos) dot = text.size();
    parts.push_back(static_cast<WORD>(std::stoul(text.substr(start, dot - start))));
    start = dot + 1;
  }
  // Pads "10.0" to {10, 0, 0, 0} and cuts a fifth part, so callers can index v[0] to v[3] without
  // a check.
  parts.resize(4, 0);
  return parts;
}

// Widens char by char without a code page, which is right for ASCII text such as a version number.
std::wstring Widen(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// The whole version resource of bin\PhoneAPI64.dll (beside this test program).
std::vector<BYTE> ReadVersionResource() {
  wchar_t path[MAX_PATH] = {};
  DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring dll(path, n);
  // Keeps the folder with its last separator. Without a separator find_last_of gives npos, npos +
  // 1 wraps to 0, and the bare DLL name remains.
  dll = dll.substr(0, dll.find_last_of(L"\\/") + 1) + L"PhoneAPI64.dll";
  DWORD ignored = 0;
  DWORD size = ::GetFileVersionInfoSizeW(dll.c_str(), &ignored);
  std::vector<BYTE> data(size);
  // An empty vector is the single failure signal for callers. A size of 0 skips the second call.
  if (size == 0 || !::GetFileVersionInfoW(dll.c_str(), 0, size, data.data())) data.clear();
  return data;
}

TEST(VersionResource, FixedFileInfoCarriesTheProjectVersionAsFileAndProductVersion) {
  std::vector<BYTE> data = ReadVersionResource();
  ASSERT_FALSE(data.empty()) << "PhoneAPI64.dll has no version resource (error " << ::GetLastError() << ")";
  // VerQueryValueW sets this pointer into data, so data must stay alive and unchanged while fixed
  // is read.
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(::VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  std::vector<WORD> v = ProjectVersionParts();
  // MAKELONG takes the low word first, so the minor number comes before the major one: "10.0"
  // gives 0x000A0000.
  EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(v[1], v[0])) << std::hex << fixed->dwFileVersionMS;
  EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(v[3], v[2])) << std::hex << fixed->dwFileVersionLS;
  EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
  EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
  // Masks the debug bit alone; other file flags may be set without failing the test.
  EXPECT_EQ(fixed->dwFileFlags & VS_FF_DEBUG, 0u);
}

TEST(VersionResource, TextsNameTheLibraryItsFileAndItsVersion) {
  std::vector<BYTE> data = ReadVersionResource();
  ASSERT_FALSE(data.empty());
  // The one translation the resource declares is where Explorer looks for the texts.
  struct Translation {
    WORD language, codePage;
  }* translation = nullptr;
  UINT length = 0;
  ASSERT_TRUE(::VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                               &length));
  // Equal length means exactly one language and code page pair. A second translation would double
  // the length and fail here.
  ASSERT_EQ(length, sizeof(Translation));
  wchar_t block[64];
  // Both numbers need four hex digits with leading zeros: language 0x0409 and code page 0x04b0
  // give \StringFileInfo\040904b0\, to which the loop appends the name of a text.
  swprintf(block, 64, L"\\StringFileInfo\\%04x%04x\\", translation->language, translation->codePage);

  std::vector<WORD> v = ProjectVersionParts();
  const std::wstring fileVersion = std::to_wstring(v[0]) + L"." + std::to_wstring(v[1]) + L"." +
                                   std::to_wstring(v[2]) + L"." + std::to_wstring(v[3]);
  struct Case {
    const wchar_t* name;
    std::wstring expected;  // empty: any non-empty text naming PhoneAPI64
  } cases[] = {
      {L"FileDescription", L""},
      {L"ProductName", L"PhoneAPI64"},
      {L"OriginalFilename", L"PhoneAPI64.dll"},
      {L"InternalName", L"PhoneAPI64"},
      {L"FileVersion", fileVersion},
      {L"ProductVersion", Widen(PHONEAPI_PROJECT_VERSION)},
  };
  for (const Case& c : cases) {
    wchar_t* text = nullptr;
    UINT chars = 0;
    std::wstring query = std::wstring(block) + c.name;
    ASSERT_TRUE(::VerQueryValueW(data.data(), query.c_str(), reinterpret_cast<void**>(&text), &chars))
        << "no " << std::string(query.begin(), query.end());
    std::wstring value(text);
    std::string shown(value.begin(), value.end());
    if (c.expected.empty())
      EXPECT_NE(value.find(L"PhoneAPI64"), std::wstring::npos) << "FileDescription: " << shown;
    else
      EXPECT_EQ(value, c.expected) << std::string(query.begin(), query.end()) << ": " << shown;
  }
}

}  // namespace
