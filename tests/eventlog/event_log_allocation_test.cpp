// Every allocation the event-log handlers make, failed on purpose, as a client and the
// message library meet it: the code each one answers, which items the read still
// delivers, which notices arrive, and nothing left behind (the fixture's clean end).
#include <windows.h>
#include <oleauto.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "event_log_test.h"
#include "failing_allocations.h"

namespace phonetest {
namespace {

// The test world's logs: DX100 holds entries 31 and 32 (one batch), Z7100 entry 41 in
// folder 1 and entry 42 in folder 3.
constexpr char kDxifSerial[] = "DX100";
constexpr char kZ7Serial[] = "Z7100";

class EventLogAllocationTest : public EventLogTest {
 protected:
  void RunSite(const AllocationSite& site) {
    SCOPED_TRACE(site.name);
    serial_ = site.phone == kDxifPhone ? kDxifSerial : kZ7Serial;
    OpenTestHandle(site.phone);
    ASSERT_EQ(RC_OK, ELOGAPI_RegisterNotifyIF(handle_, NOTIFY_REGISTER, &sink_));
    notices_ = sink_.Notices().size();
    Sim().journal_clear();
    ExpectSiteAnswers(*failing_, site);
    ELOGAPI_ReadEnd(handle_);
    EXPECT_EQ(RC_OK, ELOGAPI_RegisterNotifyIF(handle_, NOTIFY_UNREGISTER, &sink_));
    Close(handle_);
    ExpectCleanEnd();
  }

  uint32_t ReadBegin() {
    PHONEAPI_HANDLE read = nullptr;
    return ELOGAPI_ReadBegin(handle_, 0, &read);
  }
  // The entries of the items the rest of the read delivers, and how it ends.
  std::vector<uint32_t> RestOfTheRead(uint32_t expectedEnd) {
    uint32_t end = 0;
    std::vector<uint32_t> entries;
    for (const ReadItem& item : ReadRest(handle_, &end)) entries.push_back(item.raw.entryId);
    EXPECT_EQ(expectedEnd, end) << std::hex << "ended with 0x" << end;
    return entries;
  }
  uint32_t ChangeNotice() {
    // Change 1 is one that a Z7 phone passes on to clients, so its absence comes from the failed
    // allocation and not from an ignored change byte.
    EXPECT_EQ(SIM_OK, Sim().event_log_change(serial_, 31, 1, 2));
    // The delivery must be in the journal before its result is looked up.
    EXPECT_EQ(SIM_OK, Sim().wait_idle(kBoundedWait));
    return LastResultOf("MessageArrived");
  }
  uint32_t LinkNotice() {
    EXPECT_EQ(SIM_OK, Sim().event_link_notice(serial_));
    EXPECT_EQ(SIM_OK, Sim().wait_idle(kBoundedWait));
    return LastResultOf("LinkNotice");
  }
  static uint32_t LastResultOf(const char* method) {
    // Stays when no delivery matches, so that a missing delivery cannot pass for RC_OK.
    uint32_t result = 0xDEAD;
    for (uint32_t i = 0, n = Sim().journal_count(); i < n; ++i) {
      SIM_JOURNAL_ENTRY entry = Journal(i);
      if (entry.kind == SIM_JOURNAL_DELIVERY && std::string(entry.entry).find(method) != std::string::npos) {
        // No break: a later match replaces an earlier one, which leaves the newest delivery's
        // result.
        result = entry.result;
      }
    }
    return result;
  }
  // Nothing heard since the site began: a link notice raised now is the first notice.
  void ExpectNothingHeard() {
    // Silence cannot be waited for, so a notice that must arrive marks the end: a site starting at
    // 2 has to hold exactly 3 afterwards, and a notice that slipped through would make it 4.
    EXPECT_EQ(RC_OK, LinkNotice());
    const auto notices = sink_.WaitFor(notices_ + 1);
    // Must stop here on a mismatch: after a timeout the list may be empty, and back() needs an
    // element.
    ASSERT_EQ(notices_ + 1, notices.size()) << "heard something besides the notice";
    EXPECT_TRUE(notices.back().link);
  }

  FailingAllocationsOfTest failing_;
  RecordingLogSink sink_;
  RecordingLogSink late_;  // registered by a site whose registration fails
  const char* serial_ = nullptr;
  size_t notices_ = 0;
};

TEST_F(EventLogAllocationTest, EachSiteAnswersWithItsCode) {
  const AllocationSite sites[] = {
      {"DXIF read: a stored item", kDxifPhone, Allocation::kHeapBlock, {sizeof(ELOG_ITEM), kThisThread}, 2,
       [this] { return ReadBegin(); }, RC_NO_MEMORY,
       [this] {
         // The item converted before stays stored; the reply was released (clean end).
         EXPECT_EQ(std::vector<uint32_t>{31}, RestOfTheRead(RC_UNEXPECTED_EXCEPTION));
       }},
      {"DXIF read: the stored items' storage", kDxifPhone, Allocation::kObject, {sizeof(void*), kThisThread}, 1,
       [this] { return ReadBegin(); }, RC_UNEXPECTED_EXCEPTION,
       [this] { EXPECT_TRUE(RestOfTheRead(RC_UNEXPECTED_EXCEPTION).empty()); }},
      {"DXIF read: the client's copy of a text", kDxifPhone, Allocation::kSystemString, {11, kThisThread}, 1,
       [this] {
         EXPECT_EQ(RC_OK, ReadBegin());
         ELOG_ITEM item = {sizeof item};
         const uint32_t rc = ELOGAPI_ReadNext(handle_, 0, &item);
         EXPECT_EQ(31u, item.entryId);
         EXPECT_EQ(nullptr, item.text1) << "a text that cannot be copied reaches the client as null";
         ELOGAPI_FreeLogItem(&item);
         return rc;
       },
       RC_OK, nullptr},
      {"Z7 read: an item", kZ7Phone, Allocation::kHeapBlock, {sizeof(ELOG_ITEM), kThisThread}, 1,
       [this] { return ReadBegin(); }, RC_OK,
       [this] { EXPECT_EQ(std::vector<uint32_t>{42}, RestOfTheRead(RC_NO_MORE_ITEMS)) << "the item is skipped"; }},
      {"Z7 read: a folder walk's visited positions", kZ7Phone, Allocation::kObject, {65536 / 8, kThisThread}, 1,
       [this] { return ReadBegin(); }, RC_OK,
       [this] {
         EXPECT_EQ(std::vector<uint32_t>{42}, RestOfTheRead(RC_NO_MORE_ITEMS)) << "folder 1 is not read";
       }},
      // The two items' keys find no room: they are ordered in place, newest first (42 was
      // stored after 41 and is the later).
      {"Z7 read: the time order's working storage", kZ7Phone, Allocation::kObject, {32, kThisThread}, 1,
       [this] { return ReadBegin(); }, RC_OK,
       [this] { EXPECT_EQ((std::vector<uint32_t>{42, 41}), RestOfTheRead(RC_NO_MORE_ITEMS)); }},
      {"DXIF change notice: the record", kDxifPhone, Allocation::kObject, {16}, 1, [this] { return ChangeNotice(); },
       RC_OK, [this] { ExpectNothingHeard(); }},
      {"DXIF change notice: its change information", kDxifPhone, Allocation::kHeapBlock,
       {sizeof(ELOG_CHANGE_INFO)}, 1, [this] { return ChangeNotice(); }, RC_OK, [this] { ExpectNothingHeard(); }},
      {"DXIF link notice: the record", kDxifPhone, Allocation::kObject, {16}, 1, [this] { return LinkNotice(); },
       RC_OK, [this] { ExpectNothingHeard(); }},
      {"Z7 change notice: the record", kZ7Phone, Allocation::kObject, {16}, 1, [this] { return ChangeNotice(); },
       RC_OK, [this] { ExpectNothingHeard(); }},
      {"Z7 change notice: its change information", kZ7Phone, Allocation::kHeapBlock, {sizeof(ELOG_CHANGE_INFO)},
       1, [this] { return ChangeNotice(); }, RC_OK, [this] { ExpectNothingHeard(); }},
      {"Z7 link notice: the record", kZ7Phone, Allocation::kObject, {16}, 1, [this] { return LinkNotice(); }, RC_OK,
       [this] { ExpectNothingHeard(); }},
      {"registration: the interface set's entry", kZ7Phone, Allocation::kObject, {0, kThisThread}, 1,
       [this] { return ELOGAPI_RegisterNotifyIF(handle_, NOTIFY_REGISTER, &late_); }, RC_UNEXPECTED_EXCEPTION,
       [this] {
         ExpectNothingHeard();
         EXPECT_TRUE(late_.Notices().empty()) << "an interface that is not registered";
       }},
  };
  for (const AllocationSite& site : sites) RunSite(site);
}

}  // namespace
}  // namespace phonetest
