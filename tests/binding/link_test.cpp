// The DXIF link and the Kel connection as every handler uses them: open, register the
// callback interface (and subscribe), receive the library's calls in the right slots on
// the library's threads, unregister, close.
#include <gtest/gtest.h>

#include <atomic>

#include "binding/dxif_link.h"
#include "binding/kel_link.h"
#include "binding_session.h"

namespace phoneapi::testing {
namespace {

// Drives one DXIF link and one Kel connection against two simulated phones, with counting sinks
// standing in for a handler's callback object. A test first acquires the binding, then opens,
// registers a sink, raises simulator events and waits for idle before it reads the counts.
// Teardown runs in reverse and ends with the binding's release, because the session's own teardown
// expects reference counts of zero. The last test skips the acquisition to pin down the refusal.
constexpr char kPhones[] =
    "[phone 3501]\nplatform = 0x2000020\nconnection = media=4\n"
    "[phone 7701]\nplatform = 0x1000001\nconnection = media=2\n";

// Counts the calls of each slot and the thread that made the last one.
class CountingDxifSink : public IDXIFAPINotification {
 public:
  uint32_t MessageArrived(DxifMessageHeader* message) override {
    // A null message is still counted but leaves identifier 0, so a check for a real identifier
    // fails instead of the callback crashing.
    lastIdentifier = message ? message->identifier : 0;
    ++messages;
    thread = ::GetCurrentThreadId();
    return 0;
  }
  uint32_t LinkNotice() override {
    ++notices;
    thread = ::GetCurrentThreadId();
    return 0;
  }
  // Atomic because the callbacks write these on a library thread while the test thread reads them.
  std::atomic<int> messages{0}, notices{0};
  std::atomic<uint32_t> lastIdentifier{0};
  std::atomic<DWORD> thread{0};
};

class CountingKelSink : public IKelNotify {
 public:
  uint32_t LinkNotice() override {
    ++notices;
    thread = ::GetCurrentThreadId();
    return 0;
  }
  // The identifier arrives as its own argument here, so the payload can be ignored, unlike the
  // DXIF sink, which reads it from the header.
  uint32_t MessageArrived(uint32_t identifier, void*) override {
    lastIdentifier = identifier;
    ++messages;
    thread = ::GetCurrentThreadId();
    return 0;
  }
  std::atomic<int> messages{0}, notices{0};
  std::atomic<uint32_t> lastIdentifier{0};
  std::atomic<DWORD> thread{0};
};

class LinkTest : public SimSession {
 protected:
  void SetUp() override {
    SimSession::SetUp();
    // Must follow the base SetUp, which loads and resets the simulator.
    LoadWorld(kPhones);
  }
};

TEST_F(LinkTest, DxifLinkDeliversNoticesAndMessagesToTheRightSlotsUntilUnregistered) {
  ASSERT_EQ(DxifBinding().AcquireBinding(10, 0), RC_OK);
  DxifLink link;
  CountingDxifSink sink;
  uint32_t media = 4;
  ASSERT_EQ(link.Open(L"3501", &media), RC_OK);
  ASSERT_TRUE(link.IsOpen());
  ASSERT_EQ(link.RegisterNotification(&sink), RC_OK);
  EXPECT_EQ(ReadCounters(sim_).dxif_interfaces, 1u);

  ASSERT_EQ(sim_.event_link_notice("3501"), SIM_OK);
  ASSERT_EQ(sim_.event_log_change("3501", 12, 1, 0), SIM_OK);
  // Delivery is asynchronous, so the counts mean something only once the simulator is idle.
  ASSERT_EQ(sim_.wait_idle(5000), SIM_OK);
  EXPECT_EQ(sink.notices, 1);
  EXPECT_EQ(sink.messages, 1);
  EXPECT_EQ(sink.lastIdentifier, 0x10FFu);
  EXPECT_NE(sink.thread, ::GetCurrentThreadId());

  EXPECT_EQ(link.UnregisterNotification(&sink), RC_OK);
  ASSERT_EQ(sim_.event_link_notice("3501"), SIM_OK);
  ASSERT_EQ(sim_.wait_idle(5000), SIM_OK);
  // Still 1 after a second notice was raised, which shows that unregistering stopped delivery
  // while the link was open.
  EXPECT_EQ(sink.notices, 1);

  EXPECT_EQ(link.Close(), RC_OK);
  EXPECT_FALSE(link.IsOpen());
  EXPECT_EQ(DxifBinding().ReleaseBinding(0), RC_OK);
}

TEST_F(LinkTest, KelConnectionDeliversOnlySubscribedMessages) {
  ASSERT_EQ(KelBinding().AcquireBinding(10, 0), RC_OK);
  KelLink connection;
  CountingKelSink sink;
  uint32_t media = 2;
  ASSERT_EQ(connection.Open(L"7701", &media), RC_OK);
  ASSERT_EQ(connection.RegisterNotification(&sink), RC_OK);

  // Not yet subscribed: the log change does not arrive, the notice does.
  ASSERT_EQ(sim_.event_log_change("7701", 3, 1, 1), SIM_OK);
  ASSERT_EQ(sim_.event_link_notice("7701"), SIM_OK);
  ASSERT_EQ(sim_.wait_idle(5000), SIM_OK);
  // The notice proves the sink is registered, so the zero messages below come from the missing
  // subscription.
  EXPECT_EQ(sink.notices, 1);
  EXPECT_EQ(sink.messages, 0);

  ASSERT_EQ(connection.Subscribe(0x31E), RC_OK);
  EXPECT_EQ(ReadCounters(sim_).kel_subscriptions, 1u);
  ASSERT_EQ(sim_.event_log_change("7701", 3, 1, 1), SIM_OK);
  ASSERT_EQ(sim_.wait_idle(5000), SIM_OK);
  EXPECT_EQ(sink.messages, 1);
  EXPECT_EQ(sink.lastIdentifier, 0x31Eu);
  EXPECT_NE(sink.thread, ::GetCurrentThreadId());

  EXPECT_EQ(connection.Unsubscribe(0x31E), RC_OK);
  EXPECT_EQ(connection.UnregisterNotification(&sink), RC_OK);
  EXPECT_EQ(connection.Close(), RC_OK);
  EXPECT_FALSE(connection.IsOpen());
  EXPECT_EQ(KelBinding().ReleaseBinding(0), RC_OK);
}

TEST_F(LinkTest, LinkCallsWithoutTheLibraryAnswerNotLoaded) {
  DxifLink link;
  uint32_t media = 4;
  EXPECT_EQ(link.Open(L"3501", &media), RC_SERVICE_NOT_LOADED);
  EXPECT_FALSE(link.IsOpen());
  KelLink connection;
  // Here media is still 4 although phone 7701 is configured with 2; the answer is the same because
  // no library is loaded.
  EXPECT_EQ(connection.Open(L"7701", &media), RC_SERVICE_NOT_LOADED);
  EXPECT_EQ(connection.Close(), RC_SERVICE_NOT_LOADED);
}

}  // namespace
}  // namespace phoneapi::testing
