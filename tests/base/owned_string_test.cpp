// The device record's string routines and its initial state.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "device/device_record.h"
#include "phoneapi.h"

namespace phoneapi {
namespace {

// Takes the length from the string rather than from a terminator, and gives a null string its own
// marker text so a failed comparison tells it from an empty one.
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
  EXPECT_EQ(s.Assign(source), RC_OK);
  // A different pointer shows that the text was copied, so the string does not depend on the
  // caller's buffer.
  EXPECT_NE(s.get(), source);
  EXPECT_EQ(Text(s), L"Orvik");
  // The cast selects the raw-text overload; a null source clears the string and still counts as
  // success.
  EXPECT_EQ(s.Assign(static_cast<const wchar_t*>(nullptr)), RC_OK);
  EXPECT_TRUE(s.IsNull());
}

TEST(OwnedString, AssignFromOwnedStringIsByteExactAndSelfSafe) {
  OwnedString source;
  ASSERT_EQ(source.Assign(L"ab"), RC_OK);
  BSTR before = source.get();
  EXPECT_EQ(source.Assign(source), RC_OK);
  // The unchanged pointer shows that self-assignment neither frees nor replaces the buffer it
  // would be copying from.
  EXPECT_EQ(source.get(), before);

  OwnedString copy;
  EXPECT_EQ(copy.Assign(source), RC_OK);
  EXPECT_NE(copy.get(), source.get());
  // Byte lengths leave out the terminator: two wide characters give 4 bytes, which memcmp then
  // compares.
  EXPECT_EQ(::SysStringByteLen(copy.get()), ::SysStringByteLen(source.get()));
  EXPECT_EQ(std::memcmp(copy.get(), source.get(), ::SysStringByteLen(source.get())), 0);

  OwnedString empty;
  // A null source leaves the target null, not empty.
  EXPECT_EQ(copy.Assign(empty), RC_OK);
  EXPECT_TRUE(copy.IsNull());
}

struct AppendCase {
  const char* name;
  const wchar_t* initial;  // null: the string starts null
  const wchar_t* text;
  uint32_t length;
  uint32_t result;
  const wchar_t* expected;  // null: stays null
};

TEST(OwnedString, AppendCases) {
  const AppendCase cases[] = {
      {"null source changes nothing", L"ab", nullptr, 3, RC_OK, L"ab"},
      {"zero length on a set string changes nothing", L"ab", L"cd", 0, RC_OK, L"ab"},
      {"zero length on a null string gives an empty string", nullptr, L"cd", 0, RC_OK, L""},
      {"appends the given length only", L"\\\\", L"Apps!!", 4, RC_OK, L"\\\\Apps"},
      {"appends to a null string", nullptr, L"cd", 2, RC_OK, L"cd"},
      {"overflowing length fails and leaves the string", L"ab", L"cd", 0xFFFFFFFFu,
       RC_UNEXPECTED_EXCEPTION, L"ab"},
  };
  for (const AppendCase& c : cases) {
    SCOPED_TRACE(c.name);
    OwnedString s;
    if (c.initial) ASSERT_EQ(s.Assign(c.initial), RC_OK);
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
