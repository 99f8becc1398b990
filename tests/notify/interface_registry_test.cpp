// The registry of the notification channel on its own: registration, the walk a delivery
// makes over it, and the unregistration that waits for a call in progress, driven from the
// test's own threads with no worker.
#include <atomic>
#include <thread>
#include <vector>

#include "notify/interface_registry.h"
#include "notify_test_support.h"
#include "wait.h"

namespace notify_test {
namespace {

using phoneapi::InterfaceRegistry;
using phoneapi::InterfaceWalk;
using phonetest::WaitUntil;

// Addresses that stand for client interfaces: the registry never calls through them.
void* Interface(int n) { return reinterpret_cast<void*>(static_cast<uintptr_t>(0x1000 * n)); }

// Every interface a whole walk visits, in its order.
std::vector<void*> Walk(InterfaceRegistry& registry) {
  std::vector<void*> visited;
  InterfaceWalk walk;
  for (void* sink = registry.NextCall(walk); sink != nullptr; sink = registry.NextCall(walk)) visited.push_back(sink);
  return visited;
}

TEST(InterfaceRegistry, RegistersEachInterfaceOnceAndUnregistersWhatIsNotThereWithoutComplaint) {
  InterfaceRegistry registry;
  registry.Register(Interface(2));
  registry.Register(Interface(2));
  EXPECT_TRUE(registry.Contains(Interface(2)));
  EXPECT_EQ(Walk(registry), std::vector<void*>{Interface(2)});
  EXPECT_EQ(registry.Unregister(Interface(2), 0), RC_OK);
  EXPECT_FALSE(registry.Contains(Interface(2)));
  EXPECT_EQ(registry.Unregister(Interface(7), 0), RC_OK);
  EXPECT_TRUE(Walk(registry).empty());
}

// Ascending address order whatever the registration order; what is registered during a
// walk waits for the next one, what is unregistered before its turn is skipped.
TEST(InterfaceRegistry, AWalkVisitsTheInterfacesRegisteredWhenItBeganInAddressOrder) {
  InterfaceRegistry registry;
  for (int n : {3, 1, 4}) registry.Register(Interface(n));
  InterfaceWalk walk;
  EXPECT_EQ(registry.NextCall(walk), Interface(1));
  registry.Register(Interface(2));
  registry.Register(Interface(5));
  EXPECT_EQ(registry.Unregister(Interface(4), 0), RC_OK);
  EXPECT_EQ(registry.NextCall(walk), Interface(3));
  EXPECT_EQ(registry.NextCall(walk), nullptr);
  EXPECT_EQ(Walk(registry), (std::vector<void*>{Interface(1), Interface(2), Interface(3), Interface(5)}));
}

// A call in progress on the walk's thread: an unregistration on another thread waits for
// it (and is seen waiting), and returns once the walk's next step has ended the call; one
// that may not wait says the call is still running; the walk's own thread never waits.
TEST(InterfaceRegistry, UnregisteringWaitsForTheCallInProgressOnAnotherThreadOnly) {
  InterfaceRegistry registry;
  registry.Register(Interface(1));
  registry.Register(Interface(2));
  InterfaceWalk walk;
  ASSERT_EQ(registry.NextCall(walk), Interface(1));  // the call to 1 is in progress here

  uint32_t atOnce = 0;
  std::thread([&] { atOnce = registry.Unregister(Interface(1), 0); }).join();
  EXPECT_EQ(atOnce, RC_NOTIFICATION_STILL_RUNNING);
  registry.Register(Interface(1));

  std::atomic<uint32_t> waited{0xFFFFFFFF};
  std::thread unregistering([&] { waited = registry.Unregister(Interface(1), 30000); });
  ASSERT_TRUE(WaitUntil([&] { return registry.WaitingUnregistrations() == 1; }));
  EXPECT_EQ(waited, 0xFFFFFFFFu) << "returned while the call was in progress";
  EXPECT_EQ(registry.NextCall(walk), Interface(2)) << "the call to 1 ends as the walk moves on";
  unregistering.join();
  EXPECT_EQ(waited, RC_OK);
  EXPECT_EQ(registry.WaitingUnregistrations(), 0u);

  // The call to 2 is this thread's own: its unregistration here does not wait.
  EXPECT_EQ(registry.Unregister(Interface(2), 30000), RC_OK);
  EXPECT_EQ(registry.NextCall(walk), nullptr);
}

// A walk left before its end gives its call back, so an unregistration does not wait for it.
TEST(InterfaceRegistry, AWalkLeftEarlyEndsItsCall) {
  InterfaceRegistry registry;
  registry.Register(Interface(1));
  InterfaceWalk walk;
  ASSERT_EQ(registry.NextCall(walk), Interface(1));
  registry.EndWalk(walk);
  uint32_t result = 0xFFFFFFFF;
  std::thread([&] { result = registry.Unregister(Interface(1), 0); }).join();
  EXPECT_EQ(result, RC_OK);
}

// A restart ends the call in progress (an unregistration waiting for it returns) and begins
// a new walk at the first interface, one registered during the old walk included; each call
// says whether it is the walk's last, interfaces registered after the walk began not counted.
TEST(InterfaceRegistry, ARestartEndsTheCallAndBeginsANewWalkThatSeesLaterRegistrations) {
  InterfaceRegistry registry;
  registry.Register(Interface(2));
  registry.Register(Interface(3));
  InterfaceWalk walk;
  ASSERT_EQ(registry.NextCall(walk), Interface(2));
  EXPECT_FALSE(walk.last);
  registry.Register(Interface(1));
  registry.Register(Interface(4));
  ASSERT_EQ(registry.NextCall(walk), Interface(3));
  EXPECT_TRUE(walk.last) << "4 was registered after the walk began";

  std::atomic<uint32_t> waited{0xFFFFFFFF};
  std::thread unregistering([&] { waited = registry.Unregister(Interface(3), 30000); });
  ASSERT_TRUE(WaitUntil([&] { return registry.WaitingUnregistrations() == 1; }));
  EXPECT_EQ(registry.RestartWalk(walk), Interface(1)) << "the new walk sees 1";
  unregistering.join();
  EXPECT_EQ(waited, RC_OK) << "the restart ended the call to 3";
  EXPECT_FALSE(walk.last);
  EXPECT_EQ(registry.NextCall(walk), Interface(2));
  EXPECT_EQ(registry.NextCall(walk), Interface(4));
  EXPECT_TRUE(walk.last);
  EXPECT_EQ(registry.NextCall(walk), nullptr);
}

}  // namespace
}  // namespace notify_test
