// The device record's string routines and its initial state.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "device/device_record.h"

namespace phoneapi {
namespace {

std::wstring Text(const OwnedString& s) { return s.IsNull() ? L"<null>" : std::wstring(s.get(), s.Length()); }

TEST(DeviceRecord, StartsEmptyWithPlatformZeroAndSyncFlagsSet) {
  CDeviceHandlerBase record;
  EXPECT_EQ(record.platform, 0u);
  EXPECT_EQ(record.connectionMedia, 0u);
  for (const OwnedString* s : {&record.deviceText1, &record.connectionText2, &record.informationText3,
                               &record.generation, &record.gamesFolder, &record.bookmarksFolder}) {
    EXPECT_TRUE(s->IsNull());
  }
  EXPECT_TRUE(record.phonebookSync10);
  EXPECT_TRUE(record.phonebookSync08);
  EXPECT_TRUE(record.phonebookSync04);
  EXPECT_FALSE(record.bookmarksSupported);
}

TEST(OwnedString, AssignFromRawTextCopiesOrClears) {
  OwnedString s;
  const wchar_t source[] = L"Orvik";
  s.Assign(source);
  EXPECT_NE(s.get(), source);
  EXPECT_EQ(Text(s), L"Orvik");
  s.Assign(static_cast<const wchar_t*>(nullptr));
  EXPECT_TRUE(s.IsNull());
}

TEST(OwnedString, AssignFromOwnedStringIsByteExactAndSelfSafe) {
  OwnedString source;
  source.Assign(L"ab");
  BSTR before = source.get();
  source.Assign(source);
  EXPECT_EQ(source.get(), before);

  OwnedString copy;
  copy.Assign(source);
  EXPECT_NE(copy.get(), source.get());
  EXPECT_EQ(::SysStringByteLen(copy.get()), ::SysStringByteLen(source.get()));
  EXPECT_EQ(std::memcmp(copy.get(), source.get(), ::SysStringByteLen(source.get())), 0);

  OwnedString empty;
  copy.Assign(empty);
  EXPECT_TRUE(copy.IsNull());
}

struct AppendCase {
  const char* name;
  const wchar_t* initial;  // null: the string starts null
  const wchar_t* text;
  uint32_t length;
  HRESULT result;
  const wchar_t* expected;  // null: stays null
};

TEST(OwnedString, AppendCases) {
  const AppendCase cases[] = {
      {"null source changes nothing", L"ab", nullptr, 3, S_OK, L"ab"},
      {"zero length on a set string changes nothing", L"ab", L"cd", 0, S_OK, L"ab"},
      {"zero length on a null string gives an empty string", nullptr, L"cd", 0, S_OK, L""},
      {"appends the given length only", L"\\\\", L"Apps!!", 4, S_OK, L"\\\\Apps"},
      {"appends to a null string", nullptr, L"cd", 2, S_OK, L"cd"},
      {"overflowing length fails and leaves the string", L"ab", L"cd", 0xFFFFFFFFu,
       static_cast<HRESULT>(0x8007000E), L"ab"},
  };
  for (const AppendCase& c : cases) {
    SCOPED_TRACE(c.name);
    OwnedString s;
    if (c.initial) s.Assign(c.initial);
    EXPECT_EQ(s.Append(c.text, c.length), c.result);
    if (c.expected == nullptr) {
      EXPECT_TRUE(s.IsNull());
    } else {
      ASSERT_FALSE(s.IsNull());
      EXPECT_EQ(Text(s), c.expected);
      EXPECT_EQ(s.get()[s.Length()], L'\0');
    }
  }
}

}  // namespace
}  // namespace phoneapi
