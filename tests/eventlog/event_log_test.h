#pragma once
// The test bed of the event-log tests: PhoneAPI64.dll as a client loads it, over the
// simulated world of simphone.dll, with the event-log family's fixture, a recording
// IELogNotify, and helpers that read a whole log and look into the journal. At the end of
// every test nothing the simulator handed out may be outstanding and no service library
// may be left initialized (the shared fixture's clean end).
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "allocation_spy.h"
#include "message_ids.h"
#include "wait.h"
#include "family_fixture.h"

namespace phonetest {

inline constexpr DWORD kBoundedWait = 5000;

// An item as ReadNext delivered it, texts copied out (null texts kept apart).
struct ReadItem {
  ELOG_ITEM raw;  // texts cleared: the item's own texts were released after the copy
  bool hasText1 = false, hasText2 = false;
  std::wstring text1, text2;
};

// Every item of one read (ReadBegin, ReadNext until non-zero, ReadEnd), texts freed.
struct ReadResult {
  uint32_t begin = 0;
  uint32_t end = 0;  // ReadNext's non-zero result
  std::vector<ReadItem> items;
};

inline ReadItem TakeItem(ELOG_ITEM& item) {
  ReadItem read;
  read.raw = item;
  read.hasText1 = item.text1 != nullptr;
  read.hasText2 = item.text2 != nullptr;
  if (item.text1) read.text1.assign(item.text1, SysStringLen(item.text1));
  if (item.text2) read.text2.assign(item.text2, SysStringLen(item.text2));
  EXPECT_EQ(RC_OK, ELOGAPI_FreeLogItem(&item));
  read.raw.text1 = read.raw.text2 = nullptr;
  return read;
}

// Reads on until ReadNext fails (at most `limit` items, so a fault cannot loop forever).
inline std::vector<ReadItem> ReadRest(PHONEAPI_HANDLE handle, uint32_t* end, size_t limit = 300000) {
  std::vector<ReadItem> items;
  for (;;) {
    ELOG_ITEM item = {sizeof item};
    const uint32_t rc = ELOGAPI_ReadNext(handle, 0, &item);
    if (rc != RC_OK) {
      *end = rc;
      return items;
    }
    items.push_back(TakeItem(item));
    if (items.size() > limit) {
      ADD_FAILURE() << "the read did not end";
      *end = 0;
      return items;
    }
  }
}

inline ReadResult ReadWholeLog(PHONEAPI_HANDLE handle) {
  ReadResult result;
  PHONEAPI_HANDLE read = nullptr;
  result.begin = ELOGAPI_ReadBegin(handle, 0, &read);
  if (result.begin == RC_OK) EXPECT_EQ(handle, read) << "the read is identified by the handle";
  result.items = ReadRest(handle, &result.end);
  EXPECT_EQ(RC_OK, ELOGAPI_ReadEnd(handle));
  return result;
}

// A time stamp as the text the world format uses, to compare items briefly.
inline std::string TimeOf(const ELOG_ITEM& item) {
  char text[40];
  snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u", item.year, item.month, item.day, item.hour,
           item.minute, item.second);
  return text;
}

// A client interface that records every notice; the change information is copied during
// the call, as a client must.
class RecordingLogSink : public IELogNotify {
 public:
  struct Notice {
    bool link = false;
    uint32_t reserved = 0;
    ELOG_CHANGE_INFO change = {};
    const void* changeAddress = nullptr;
    DWORD thread = 0;
  };


  uint32_t OnLogNotify(uint32_t reserved, ELOG_CHANGE_INFO* change) override {
    Notice n;
    n.reserved = reserved;
    n.changeAddress = change;
    if (change) n.change = *change;
    Add(n);
    return 0;
  }
  uint32_t OnLinkNotify() override {
    Notice n;
    n.link = true;
    Add(n);
    return 0;
  }

  // Waits (bounded) until `count` notices have arrived; the notices so far.
  std::vector<Notice> WaitFor(size_t count) {
    WaitUntil([&] { return Notices().size() >= count; }, std::chrono::milliseconds(kBoundedWait));
    return Notices();
  }

  std::vector<Notice> Notices() {
    std::lock_guard<std::mutex> lock(mutex_);
    return notices_;
  }

 private:
  void Add(const Notice& n) {
    Notice copy = n;
    copy.thread = ::GetCurrentThreadId();
    std::lock_guard<std::mutex> lock(mutex_);
    notices_.push_back(copy);
  }

  std::mutex mutex_;
  std::vector<Notice> notices_;
};

// The family's fixture (family_fixture.h) with the event-log tests' helpers.
class EventLogTest : public FamilyTest {
 protected:
  explicit EventLogTest(TestPhone phone = {}) : FamilyTest(kEventLogFamily, phone) {}

  // Reads the whole log of `serial` (a library of `library`) and leaves a second read open
  // when the handle closes, once with sound replies and once with each kind of text the
  // library cannot read: no system string may outlive the read or the handle. (Strings
  // only: the spy sees system strings, not heap records.) The caller closes its other
  // handles first, so that only these reads' allocations are counted.
  void ExpectNoTextOutlivesTheReadOrTheHandle(uint32_t library, const wchar_t* serial) {
    ASSERT_TRUE(AllocationSpy::Instance().Start());
    for (uint32_t action : {0u, SIM_FAULT_UNTERMINATED_TEXT, SIM_FAULT_UNREADABLE_POINTER}) {
      SCOPED_TRACE(action);
      if (action != 0) AddFault(LibraryFault(library, "", 0, 0, action, 0, 0, 0));
      PHONEAPI_HANDLE phone = Open(serial);
      ReadResult r = ReadWholeLog(phone);
      EXPECT_FALSE(r.items.empty());
      // A second read left open when the handle closes.
      PHONEAPI_HANDLE read = nullptr;
      ASSERT_EQ(RC_OK, ELOGAPI_ReadBegin(phone, 0, &read));
      ELOG_ITEM item = {sizeof item};
      ASSERT_EQ(RC_OK, ELOGAPI_ReadNext(phone, 0, &item));
      EXPECT_EQ(RC_OK, ELOGAPI_FreeLogItem(&item));
      Close(phone);
      ASSERT_EQ(SIM_OK, Sim().fault_clear());
    }
    EXPECT_EQ(0, AllocationSpy::Instance().Stop()) << "system strings left behind";
  }

  // Journal indices of the Kel sends of `identifier`.
  static std::vector<uint32_t> KelSendsOf(uint32_t identifier) { return CallsOf("KelSendMessage", identifier); }
};

}  // namespace phonetest
