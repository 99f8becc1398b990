#pragma once
// Handlers of the tests' own for each family: every operation records that it ran and
// then does what the test scripted (return a code, throw, fault, or block until the test
// lets it go). Construction enters the family's handle set as a real handler does.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "api/family_counters.h"
#include "handles/handle_base.h"
#include "callcontrol/call_control_handler.h"
#include "devicecontrol/device_control_handler.h"
#include "deviceinfo/device_info_handler.h"
#include "eventlog/event_log_handler.h"

namespace phoneapi::test {

// What an operation does after recording itself.
enum class Behaviour { Return, ThrowCode, ThrowNoMemory, ThrowOther, Fault, RaiseForeign, Block };

// An event owned by the test; waits are bounded so a hang fails the test.
class TestEvent {
 public:
  TestEvent() : event_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~TestEvent() { ::CloseHandle(event_); }
  TestEvent(const TestEvent&) = delete;
  TestEvent& operator=(const TestEvent&) = delete;
  void Set() { ::SetEvent(event_); }
  bool Wait(DWORD ms) { return ::WaitForSingleObject(event_, ms) == WAIT_OBJECT_0; }

 private:
  HANDLE event_;
};

// The script and the record shared by the test and a handler (outlives the handler).
struct HandlerScript {
  Behaviour behaviour = Behaviour::Return;
  uint32_t result = 0;      // returned by the operations (Return) or thrown (ThrowCode)
  uint32_t closeResult = 0; // returned by Close
  DWORD blockLimitMs = 5000;
  TestEvent entered;        // set when a Block operation is inside
  TestEvent release;        // set by the test to let a Block operation return
  std::atomic<int> sequence{0};
  std::atomic<int> operationsRun{0};
  std::atomic<int> closeCalls{0};
  std::atomic<int> closedAt{0};     // sequence number of Close
  std::atomic<int> leftAt{0};       // sequence number at which a Block operation left
  std::atomic<int> destroyedAt{0};  // sequence number of the destructor, 0 while alive
  std::atomic<int> ranAfterDestruction{0};
  std::atomic<const char*> lastOperation{""};

  // Runs the scripted behaviour of one operation named `name`.
  uint32_t Run(const char* name) {
    if (destroyedAt != 0) ++ranAfterDestruction;
    lastOperation = name;
    ++operationsRun;
    return Act(behaviour, result);
  }
  uint32_t RunClose() {
    ++closeCalls;
    closedAt = ++sequence;
    return Act(closeBehaviour, closeResult);
  }

  Behaviour closeBehaviour = Behaviour::Return;

 private:
  uint32_t Act(Behaviour what, uint32_t code) {
    switch (what) {
      case Behaviour::Return: return code;
      case Behaviour::ThrowCode: throw code;
      case Behaviour::ThrowNoMemory: throw std::bad_alloc();
      case Behaviour::ThrowOther: throw std::runtime_error("scripted");
      case Behaviour::Fault: {
        volatile uint32_t* nowhere = nullptr;
        return *nowhere;
      }
      case Behaviour::RaiseForeign:
        ::RaiseException(0xE06D7363, 0, 0, nullptr);
        return code;
      case Behaviour::Block:
        entered.Set();
        release.Wait(blockLimitMs);
        leftAt = ++sequence;
        return code;
    }
    return code;
  }
};

// Shared by the four test handlers: the script and the destruction record.
template <class Handler>
class Scripted : public Handler {
 public:
  explicit Scripted(HandlerScript& script) : script_(script) {}
  ~Scripted() override { script_.destroyedAt = ++script_.sequence; }
  void* Handle() { return HandleOf<Handler::kFamily>(this); }
  uint32_t Open(const wchar_t*, uint32_t*) override { return 0; }
  uint32_t Close() override { return script_.RunClose(); }

 protected:
  HandlerScript& script_;
};

class TestDeviceInfoHandler : public Scripted<CDeviceInfoHandler> {
 public:
  using Scripted::Scripted;
  uint32_t GetDeviceInfo(DIAPI_DEVICE_INFO*) override { return script_.Run("GetDeviceInfo"); }
  uint32_t GetPlatformInfo(DIAPI_PLATFORM_INFO*) override { return script_.Run("GetPlatformInfo"); }
  uint32_t GetBatteryInfo(uint32_t*, uint32_t*) override { return script_.Run("GetBatteryInfo"); }
  uint32_t GetNetworkLevel(uint32_t*) override { return script_.Run("GetNetworkLevel"); }
  uint32_t GetOperatorInfo(DIAPI_OPERATOR_INFO*) override { return script_.Run("GetOperatorInfo"); }
};

class TestCallControlHandler : public Scripted<CCallControlHandler> {
 public:
  using Scripted::Scripted;
  uint32_t CreateCall(uint8_t, CCAPI_NUMBER_INFO*, uint8_t*, uint32_t*) override { return script_.Run("CreateCall"); }
  uint32_t AnswerCall(uint8_t, uint32_t*) override { return script_.Run("AnswerCall"); }
  uint32_t ReleaseCall(uint8_t, uint32_t*) override { return script_.Run("ReleaseCall"); }
  uint32_t ControlCall(uint8_t, uint8_t, uint32_t*) override { return script_.Run("ControlCall"); }
  uint32_t GetCallStatus(uint8_t, CCAPI_CALL_INFO*, uint32_t*) override { return script_.Run("GetCallStatus"); }
};

class TestEventLogHandler : public Scripted<CEventLogHandler> {
 public:
  using Scripted::Scripted;
  uint32_t ReadBegin() override { return script_.Run("ReadBegin"); }
  uint32_t ReadNext(ELOG_ITEM*) override { return script_.Run("ReadNext"); }
  uint32_t ReadEnd() override { return script_.Run("ReadEnd"); }
};

class TestDeviceControlHandler : public Scripted<CDeviceControlHandler> {
 public:
  using Scripted::Scripted;
  uint32_t SetWallpaper(const wchar_t*) override { return script_.Run("SetWallpaper"); }
  uint32_t SetRingingtone(uint32_t, const wchar_t*) override { return script_.Run("SetRingingtone"); }
};

// The counters of every family at one moment, to compare before and after a call.
struct CounterSnapshot {
  uint32_t calls[4];
  uint32_t inits[4];
  bool operator==(const CounterSnapshot& other) const;
};
CounterSnapshot TakeCounters();

// A page the process cannot read: a handle value whose memory is unreadable.
void* UnreadableAddress();

}  // namespace phoneapi::test
