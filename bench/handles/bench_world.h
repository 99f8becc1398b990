#pragma once
// The benchmarks' world: 100 simulated phones, half of the DXIF platform and half Z7,
// with invented serial numbers, and the handles of every family opened on them.
#include <cstdint>
#include <string>
#include <vector>

#include "phoneapi.h"

namespace bench {

constexpr uint32_t kPhonesPerPlatform = 50;

// Serial number of DXIF phone i or Z7 phone i (0 <= i < kPhonesPerPlatform).
std::wstring DxifSerial(uint32_t i);
std::wstring Z7Serial(uint32_t i);

// The world description of all 100 phones.
std::string BenchWorldText();

// One family as a client sees it: its open and close, and one typical call.
struct FamilyUnderTest {
  const char* name;
  uint32_t (*open)(const wchar_t*, uint32_t*, int32_t, PHONEAPI_HANDLE*);
  uint32_t (*close)(PHONEAPI_HANDLE);
  bool servesZ7;         // call control and the event log serve both platforms
  bool hasWorker;        // every family but device control runs a worker per handle
  const char* callName;  // what CallOnce does
  uint32_t (*callOnce)(PHONEAPI_HANDLE);
};

// Device information, call control, event log, device control.
const std::vector<FamilyUnderTest>& Families();

// Initializes and terminates all four families.
bool InitializeFamilies();
void TerminateFamilies();

}  // namespace bench
