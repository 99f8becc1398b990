#include "value_names.h"

#include "phoneapi.h"
#include "report.h"

namespace phonectl {
namespace {

struct ValueName {
  uint32_t value;
  const char* name;
};

template <size_t N>
const char* Lookup(const ValueName (&names)[N], uint32_t value) {
  for (const ValueName& entry : names) {
    if (entry.value == value) return entry.name;
  }
  return nullptr;
}

constexpr ValueName kCallNotificationKinds[] = {
    {CC_NTF_CALL_CAUSE, "call cause"},   {CC_NTF_LINK, "link notice"},          {CC_NTF_CALL_EVENT, "call event"},
    {CC_NTF_CALL_FLAGS, "call flags"},   {CC_NTF_CALL_STATUS, "call status"},
};

// The states the simulated phones report (a call that is released leaves the phone).
constexpr ValueName kCallStates[] = {
    {0, "released"}, {1, "dialling"}, {2, "ringing"}, {3, "active"}, {4, "held"},
};

constexpr ValueName kCallStateDetails[] = {{0, "none"}};

// The library builds records with numbers of kinds 1, 4 and 5.
constexpr ValueName kNumberKinds[] = {{1, "called number"}, {4, "connected number"}, {5, "caller's number"}};

// Z7 phones report 1 and 2; DXIF phones their own change code.
constexpr ValueName kLogChanges[] = {{1, "added"}, {2, "changed"}};

}  // namespace

const char* CallNotificationKindName(uint32_t kind) { return Lookup(kCallNotificationKinds, kind); }
const char* CallStateName(uint32_t state) { return Lookup(kCallStates, state); }
const char* CallStateDetailName(uint32_t detail) { return Lookup(kCallStateDetails, detail); }
const char* NumberKindName(uint32_t kind) { return Lookup(kNumberKinds, kind); }
const char* LogChangeName(uint32_t change) { return Lookup(kLogChanges, change); }

std::string Named(const char* name, uint32_t value) {
  return name == nullptr ? std::to_string(value) : std::string(name) + " (" + std::to_string(value) + ")";
}

std::string NameJson(const char* name) { return name == nullptr ? std::string("null") : JsonQuote(name); }

}  // namespace phonectl
