// The worker of the notification channel on its own: CKelThread running a task of the
// test's own, its stop and abandonment, a stop made on a worker thread, and the deadline
// the close-all's stops share.
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "notify/worker_thread.h"
#include "notify_test_support.h"
#include "wait.h"

namespace notify_test {
namespace {

using phoneapi::CKelThread;
using phoneapi::CKelThreadTask;
using phoneapi::SharedStopDeadline;
using phonetest::WaitUntil;

// A task whose work the test scripts; it counts its runs and where they ran.
class ScriptedTask : public CKelThreadTask {
 public:
  void OnWorkEvent() override {
    onWorker = phoneapi::OnWorkerThread();
    ++runs;
    if (work) work();
  }
  std::function<void()> work;
  std::atomic<int> runs{0};
  std::atomic<bool> onWorker{false};
};

// A CKelThread whose work signal the test gives.
class TestWorker : public CKelThread {
 public:
  explicit TestWorker(std::shared_ptr<ScriptedTask> task) : CKelThread(std::move(task)) {}
  using CKelThread::SignalWork;
};

// A task that enters a client's method and stays there until let go (bounded).
void HoldInClientMethod(ScriptedTask& task, HANDLE inside, HANDLE letGo, std::atomic<bool>* mayGoOn) {
  task.work = [inside, letGo, mayGoOn] {
    if (!phoneapi::BeginClientMethod()) return;
    ::SetEvent(inside);
    ::WaitForSingleObject(letGo, 60000);
    phoneapi::EndClientMethod();
    *mayGoOn = phoneapi::BeginClientMethod();  // false once the worker was given up
    if (*mayGoOn) phoneapi::EndClientMethod();
  };
}

TEST(WorkerThread, RunsTheTaskOnItsOwnThreadForEachSignalAndStopsWhenAsked) {
  auto task = std::make_shared<ScriptedTask>();
  TestWorker worker(task);
  EXPECT_EQ(worker.WorkerThreadId(), 0u);
  ASSERT_EQ(worker.Start(), RC_OK);
  UniqueHandle thread = OpenWorker(worker.WorkerThreadId());
  worker.SignalWork();
  ASSERT_TRUE(WaitUntil([&] { return task->runs == 1; }));
  EXPECT_TRUE(task->onWorker);
  EXPECT_FALSE(phoneapi::OnWorkerThread());
  EXPECT_EQ(worker.Stop(30000), RC_OK);
  EXPECT_EQ(worker.WorkerThreadId(), 0u);
  EXPECT_TRUE(Signalled(thread.get(), 0)) << "a stop that waits returns once the thread has ended";
  worker.SignalWork();  // no worker: nothing happens
  EXPECT_EQ(task->runs, 1);
}

// A stop whose time-out passes while the worker is inside a client's method gives the
// worker up without killing it: the stop says a method still runs, the owner may go, and
// the worker, let go, begins no further method and ends by itself, its task still there.
TEST(WorkerThread, AWorkerThatOutlivesItsStopIsAbandonedAndEndsByItself) {
  auto task = std::make_shared<ScriptedTask>();
  UniqueHandle inside(NewEvent()), letGo(NewEvent());
  std::atomic<bool> mayGoOn{true};
  HoldInClientMethod(*task, inside.get(), letGo.get(), &mayGoOn);
  UniqueHandle thread;
  {
    TestWorker worker(task);
    ASSERT_EQ(worker.Start(), RC_OK);
    thread = OpenWorker(worker.WorkerThreadId());
    worker.SignalWork();
    ASSERT_TRUE(Signalled(inside.get()));
    EXPECT_EQ(worker.Stop(100), RC_NOTIFICATION_STILL_RUNNING);
    EXPECT_EQ(::WaitForSingleObject(thread.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "killed";
  }
  EXPECT_GE(task.use_count(), 2) << "the abandoned thread holds the task";
  ::SetEvent(letGo.get());
  ASSERT_TRUE(Signalled(thread.get()));
  EXPECT_FALSE(mayGoOn) << "an abandoned worker began another client method";
  EXPECT_TRUE(WaitUntil([&] { return task.use_count() == 1; })) << "the ended thread let go of the task";
}

// On a worker thread a stop never waits (the worker it stops may be waiting for this very
// notification): it gives the other worker up at once and says that a method still runs.
TEST(WorkerThread, AStopMadeOnAWorkerThreadDoesNotWait) {
  auto held = std::make_shared<ScriptedTask>();
  UniqueHandle inside(NewEvent()), letGo(NewEvent());
  std::atomic<bool> mayGoOn{true};
  HoldInClientMethod(*held, inside.get(), letGo.get(), &mayGoOn);
  TestWorker heldWorker(held);
  ASSERT_EQ(heldWorker.Start(), RC_OK);
  UniqueHandle heldThread = OpenWorker(heldWorker.WorkerThreadId());
  heldWorker.SignalWork();
  ASSERT_TRUE(Signalled(inside.get()));

  auto stopper = std::make_shared<ScriptedTask>();
  std::atomic<uint32_t> stopped{0xFFFFFFFF};
  stopper->work = [&] { stopped = heldWorker.Stop(30000); };
  TestWorker stopperWorker(stopper);
  ASSERT_EQ(stopperWorker.Start(), RC_OK);
  stopperWorker.SignalWork();
  ASSERT_TRUE(WaitUntil([&] { return stopped != 0xFFFFFFFF; })) << "the stop on a worker waited";
  EXPECT_EQ(stopped, RC_NOTIFICATION_STILL_RUNNING);
  EXPECT_EQ(::WaitForSingleObject(heldThread.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
  ::SetEvent(letGo.get());
  ASSERT_TRUE(Signalled(heldThread.get()));
  EXPECT_FALSE(mayGoOn);
  EXPECT_EQ(stopperWorker.Stop(30000), RC_OK);
}

// Within a collecting deadline the stops hand their workers to the scope, which then waits
// for all of them at once: two workers that each go on only once both were asked to stop
// end, and every stop returned before either had ended.
TEST(WorkerThread, ACollectingDeadlineAsksEveryWorkerToStopBeforeWaitingForAny) {
  std::atomic<int> asked{0};
  auto makeTask = [&] {
    auto task = std::make_shared<ScriptedTask>();
    task->work = [&asked] {
      if (phoneapi::CurrentWorkerStopRequested()) return;
      WaitUntil([] { return phoneapi::CurrentWorkerStopRequested(); });
      ++asked;
      WaitUntil([&asked] { return asked == 2; });
    };
    return task;
  };
  auto firstTask = makeTask(), secondTask = makeTask();
  TestWorker first(firstTask), second(secondTask);
  ASSERT_EQ(first.Start(), RC_OK);
  ASSERT_EQ(second.Start(), RC_OK);
  UniqueHandle threads[2] = {OpenWorker(first.WorkerThreadId()), OpenWorker(second.WorkerThreadId())};
  first.SignalWork();
  second.SignalWork();
  ASSERT_TRUE(WaitUntil([&] { return firstTask->runs == 1 && secondTask->runs == 1; }));
  {
    SharedStopDeadline deadline(30000, SharedStopDeadline::Stops::kTogether);
    EXPECT_EQ(first.Stop(30000), RC_OK);
    EXPECT_EQ(::WaitForSingleObject(threads[0].get(), 0), static_cast<DWORD>(WAIT_TIMEOUT))
        << "the first worker ended before the second was asked";
    EXPECT_EQ(second.Stop(30000), RC_OK);
    EXPECT_EQ(deadline.WaitForStoppedWorkers(), RC_OK);
  }
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(Signalled(threads[0].get(), 0));
  EXPECT_TRUE(Signalled(threads[1].get(), 0));
}

// Nested deadlines: the inner scope ends by the earlier of the two.
TEST(WorkerThread, ANestedStopDeadlineKeepsTheEarlierEnd) {
  SharedStopDeadline outer(1000);
  SharedStopDeadline inner(60000);
  EXPECT_LE(inner.RemainingMs(), 1000u);
  EXPECT_LE(SharedStopDeadline::WaitEnd(60000).RemainingMs(), 1000u);
  EXPECT_EQ(SharedStopDeadline::Collecting(), nullptr) << "neither scope collects";
}

}  // namespace
}  // namespace notify_test
