// The default world as the SDK ships it: each phone's scenario changes one log entry a
// second after the phone's first link opens, and the entry its notice names is one of the
// entries a read of that phone's log delivers.
#include <set>

#include "event_log_test.h"

namespace phonetest {
namespace {

TEST_F(EventLogTest, DefaultWorldChangeNoticesNameEntriesTheLogHolds) {
  ASSERT_EQ(SIM_OK, Sim().reset());
  ASSERT_EQ(SIM_OK, Sim().load_world_file((SimFolder() + "default_world.txt").c_str())) << Sim().last_error();
  ASSERT_EQ(RC_OK, CCAPI_Initialize(CCAPI_INTERFACE_VERSION, nullptr));
  for (const wchar_t* serial : {L"351756051234567", L"004402118888888"}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(serial)));
    // The Z7 phone's scenario starts with its first call-control link; the event-log
    // handle is open and heard before the change fires, a second later.
    uint32_t media = PHONEAPI_MEDIA_ANY;
    PHONEAPI_HANDLE calls = nullptr;
    ASSERT_EQ(RC_OK, CCAPI_OpenHandle(serial, &media, 0, &calls));
    RecordingLogSink sink;
    PHONEAPI_HANDLE log = Open(serial);
    ASSERT_NE(nullptr, log);
    ASSERT_EQ(RC_OK, ELOGAPI_RegisterNotifyIF(log, NOTIFY_REGISTER, &sink));

    std::set<uint32_t> entries;
    for (const ReadItem& item : ReadWholeLog(log).items) entries.insert(item.raw.entryId);
    ASSERT_FALSE(entries.empty());
    std::vector<RecordingLogSink::Notice> notices = sink.WaitFor(1);
    ASSERT_FALSE(notices.empty()) << "no change notice within " << kBoundedWait << " ms";
    ASSERT_FALSE(notices[0].link);
    EXPECT_TRUE(entries.count(notices[0].change.entryId))
        << "the notice names entry " << notices[0].change.entryId << ", which the log does not hold";

    ASSERT_EQ(RC_OK, ELOGAPI_RegisterNotifyIF(log, NOTIFY_UNREGISTER, &sink));
    Close(log);
    EXPECT_EQ(RC_OK, CCAPI_CloseHandle(calls));
  }
  EXPECT_EQ(RC_OK, CCAPI_Terminate(nullptr));
}

}  // namespace
}  // namespace phonetest
