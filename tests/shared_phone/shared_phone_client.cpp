// shared_phone_client.exe: one of many programs that use one phone of the phone service
// at once (shared_phone_many_test.cpp starts sixteen). Each does one kind of work for a
// number of rounds and checks what it sees against what the others may do:
//   dial SERIAL ROUNDS SLOT   place calls and end them
//   ring SERIAL ROUNDS SLOT   ring the phone from the console's side, answer and end the call
//   log SERIAL ROUNDS SLOT    read the whole event log, which nobody changes
// A call identifier the phone gives this program must not be held by another program at
// that moment: each program claims the identifiers of its calls in a table shared by all
// of them (the file mapping named by SHARED_PHONE_CLAIMS), and a claim already taken is
// an inconsistency. Prints one line per problem and a summary; exit status 0 when none.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "phoneapi.h"
#include "simphone_loader.h"

namespace {

constexpr uint32_t kCallIds = 16;

class Counter : public ICallControlNotify {
 public:
  uint32_t OnCallNotify(uint32_t, uint32_t, uint32_t, CCAPI_CALL_INFO*) override {
    ++heard;
    return 0;
  }
  uint32_t OnLinkNotify() override { return 0; }
  std::atomic<uint32_t> heard{0};
};

int problems = 0;
void Problem(const std::string& text) {
  ++problems;
  std::printf("problem: %s\n", text.c_str());
}

// The shared table of claims: one slot per call identifier, 0 free, else the slot of the
// program that holds the call.
volatile LONG* Claims() {
  char name[64] = {};
  if (::GetEnvironmentVariableA("SHARED_PHONE_CLAIMS", name, sizeof name) == 0) return nullptr;
  HANDLE mapping = ::OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name);
  if (!mapping) return nullptr;
  return static_cast<volatile LONG*>(::MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, kCallIds * sizeof(LONG)));
}

void Claim(volatile LONG* claims, uint8_t id, LONG slot) {
  if (id >= kCallIds) return Problem("call identifier " + std::to_string(id) + " out of range");
  const LONG held = ::InterlockedCompareExchange(&claims[id], slot, 0);
  if (held != 0) Problem("call " + std::to_string(id) + " given to this program is held by program " + std::to_string(held));
}

void Unclaim(volatile LONG* claims, uint8_t id, LONG slot) {
  if (id < kCallIds && ::InterlockedCompareExchange(&claims[id], 0, slot) != slot)
    Problem("call " + std::to_string(id) + " was not this program's any more");
}

uint32_t Dial(PHONEAPI_HANDLE handle, uint8_t* id) {
  CCAPI_NUMBER_INFO number = {};
  number.size = sizeof number;
  number.numberKind = 1;
  number.number = const_cast<wchar_t*>(L"+4930555000");
  number.numberType = 1;
  uint32_t status = 0;
  return CCAPI_CreateCall(handle, 0, 0, &number, id, &status);
}

// Whether a refusal is the phone's table being full: the other programs' calls.
bool TableFull(uint32_t rc) { return rc == RC_REJECTED_BY_DEVICE || rc == SIM_E_CALL_STATE; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::printf("usage: shared_phone_client dial|ring|log SERIAL ROUNDS SLOT\n");
    return 2;
  }
  const std::string role = argv[1];
  const std::string serial = argv[2];
  const std::wstring wide(serial.begin(), serial.end());
  const int rounds = std::atoi(argv[3]);
  const LONG slot = std::atoi(argv[4]);
  volatile LONG* claims = Claims();
  SimPhone sim = SimPhone::LoadRegistered();
  if (!claims || !sim || sim.mode() != SIM_MODE_SHARED) {
    std::printf("problem: no claims table, no simulator or no phone service\n");
    return 1;
  }

  uint32_t media = PHONEAPI_MEDIA_ANY;
  PHONEAPI_HANDLE calls = nullptr, log = nullptr;
  Counter counter;
  CCAPI_Initialize(CCAPI_INTERFACE_VERSION, nullptr);
  if (CCAPI_OpenHandle(wide.c_str(), &media, 0, &calls) != RC_OK) Problem("the call-control handle does not open");
  CCAPI_RegisterNotifyIF(calls, NOTIFY_REGISTER, &counter);
  ELOGAPI_Initialize(ELOGAPI_INTERFACE_VERSION, nullptr);
  media = PHONEAPI_MEDIA_ANY;
  if (ELOGAPI_OpenHandle(wide.c_str(), &media, 0, &log) != RC_OK) Problem("the event-log handle does not open");

  uint32_t done = 0, full = 0;
  std::vector<uint32_t> firstRead;
  for (int round = 0; round < rounds && problems == 0; ++round) {
    uint8_t id = 0;
    uint32_t status = 0;
    if (role == "dial") {
      const uint32_t rc = Dial(calls, &id);
      if (TableFull(rc)) {
        ++full;
        continue;
      }
      if (rc != RC_OK) {
        Problem("CreateCall " + std::to_string(rc));
        continue;
      }
      Claim(claims, id, slot);
      // A Z7 phone reports the call asked for: still dialling, whatever the others do.
      if (serial.rfind("990026000000002", 0) == 0) {
        CCAPI_CALL_INFO info = {};
        info.size = sizeof info;
        info.callId = id;
        const uint32_t rc = CCAPI_GetCallStatus(calls, 0, &info, &status);
        if (rc != RC_OK || info.callState != 1) Problem("call " + std::to_string(id) + " not dialling: " + std::to_string(rc));
        CCAPI_FreeCallInfoStruct(&info);
      }
      Unclaim(claims, id, slot);
      if (CCAPI_ReleaseCall(calls, 0, id, &status) != RC_OK) Problem("ReleaseCall of call " + std::to_string(id));
    } else if (role == "ring") {
      uint32_t rung = 0;
      const uint32_t rc = sim.event_incoming_call(serial.c_str(), "+4940000111", 0, &rung);
      if (rc == SIM_E_BAD_ARGUMENT) {  // every identifier in use
        ++full;
        continue;
      }
      if (rc != SIM_OK) {
        Problem("sim_event_incoming_call " + std::to_string(rc));
        continue;
      }
      id = static_cast<uint8_t>(rung);
      Claim(claims, id, slot);
      // Nobody else touches a call that is not theirs: this program's answer must work.
      const uint32_t answered = CCAPI_AnswerCall(calls, 0, id, &status);
      if (answered != RC_OK) Problem("AnswerCall of call " + std::to_string(id) + ": " + std::to_string(answered));
      Unclaim(claims, id, slot);
      if (CCAPI_ReleaseCall(calls, 0, id, &status) != RC_OK) Problem("ReleaseCall of call " + std::to_string(id));
    } else if (role == "log") {
      std::vector<uint32_t> read;
      PHONEAPI_HANDLE reading = nullptr;
      if (ELOGAPI_ReadBegin(log, 0, &reading) != RC_OK) Problem("ReadBegin");
      for (;;) {
        ELOG_ITEM item = {};
        item.size = sizeof item;
        if (ELOGAPI_ReadNext(log, 0, &item) != RC_OK) break;
        read.push_back(item.entryId);
        ELOGAPI_FreeLogItem(&item);
      }
      ELOGAPI_ReadEnd(log);
      if (round == 0) firstRead = read;
      if (read.empty() || read != firstRead) Problem("a read of " + std::to_string(read.size()) + " entries, not as the first");
    } else {
      Problem("unknown role " + role);
    }
    ++done;
  }

  CCAPI_RegisterNotifyIF(calls, NOTIFY_UNREGISTER, &counter);
  CCAPI_CloseHandle(calls);
  CCAPI_Terminate(nullptr);
  ELOGAPI_CloseHandle(log);
  ELOGAPI_Terminate(nullptr);
  std::printf("%s %s: %u rounds done, %u with the table full, %u call notifications heard, %d problems\n", role.c_str(),
              serial.c_str(), done, full, counter.heard.load(), problems);
  return problems == 0 ? 0 : 1;
}
