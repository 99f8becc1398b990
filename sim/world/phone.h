#pragma once
// One simulated phone: what the device-management library reports about it, what it
// answers over DXIF or Kel, its call table, its event log and its settings.
#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace simphone {

using Text = std::optional<std::wstring>;  // nullopt: the phone gives no text (null pointer)

constexpr uint32_t kPlatformZ7 = 0x1000001;
constexpr uint32_t kPlatformDxif = 0x2000020;

struct Connection {
  uint32_t value1 = 1;
  uint32_t media = 2;
  Text text1, text2;
  uint32_t value2 = 0;
};

struct TimeStamp {
  uint16_t year = 0;
  uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

struct DxifLogEntry {
  uint32_t entryId = 0;
  uint8_t category = 0, kind = 0;
  uint32_t value = 0;
  uint64_t data1 = 0, data2 = 0;
  Text text1, text2;
  uint32_t extra = 0;
  TimeStamp time;
};

struct KelLogEntry {
  uint8_t folder = 1;
  uint16_t position = 0;
  uint32_t entryId = 0;
  Text text1, text2;
  std::vector<TimeStamp> times;
  std::vector<uint32_t> values;  // in sub-block order
};

// Call states as this simulator's phones report them.
constexpr uint8_t kCallReleased = 0;
constexpr uint8_t kCallDialing = 1;
constexpr uint8_t kCallRinging = 2;
constexpr uint8_t kCallActive = 3;
constexpr uint8_t kCallHeld = 4;

struct Call {
  uint8_t id = 0;
  uint8_t idFlags = 0;  // flag bits reported with the identifier byte
  uint8_t type = 0, state = kCallDialing, detail = 0;
  uint8_t numberAttribute = 0, numberType = 0;
  std::wstring number;
  uint32_t cause = 0;
  uint32_t lastOperation = 0;
};

struct ScenarioStep {  // an event a little after the first link of the phone opens
  enum Kind { kIncomingCall, kLogChange } kind = kIncomingCall;
  std::wstring number;  // incoming call
  uint8_t callType = 0;
  uint32_t entryId = 0, change = 0, position = 0;  // log change
  uint32_t delayMs = 500;
};

struct Phone {
  std::wstring serial;
  uint32_t platform = kPlatformDxif;
  // The phone's link is unplugged (the console): its libraries' requests fail with
  // SIM_E_UNPLUGGED and no link opens until it is plugged in again.
  bool unplugged = false;
  // Device management
  Text deviceText[4];
  std::vector<Connection> connections;
  Text infoText[3];
  uint32_t infoValue[2] = {0, 0};
  std::map<std::wstring, Text> properties;  // answered properties; absent = not answered
  uint32_t propertyResult = 0;              // non-zero: the property query fails with it
  // DXIF device information
  Text diText1, diText3, diText4;
  bool hasAddress = false;
  uint8_t address[6] = {};
  uint16_t diPlatform[3] = {0, 0, 0};
  uint8_t battery[2] = {0, 0};
  uint8_t networkLevel = 0;
  uint16_t operatorNumber[3] = {0, 0, 0};
  Text operatorText;
  // Event log
  std::vector<DxifLogEntry> dxifLog;
  uint32_t dxifBatch = 10;
  uint32_t dxifEndResult = 0;  // result of a READ_MORE past the end (0: no entries)
  std::vector<KelLogEntry> kelLog;  // add entries with AddKelLogEntry
  // Per folder, the indices of kelLog's entries in position order, so a folder
  // request finds its entry by binary search even in logs of 100,000 entries.
  std::vector<size_t> kelFolderIndex[256];
  uint16_t kelLastPosition[256] = {};
  uint32_t kelEmptyResult = 0x330;
  uint32_t kelPastEndResult = 0x33B;
  bool kelWrap = false;  // NEXT after the last entry answers the first one again
  // Calls
  std::vector<Call> calls;  // in order of creation
  uint32_t statusNoCall = 1;
  // Device control
  std::wstring wallpaper;
  std::wstring ringtone[5];
  // Scenario
  std::vector<ScenarioStep> onOpen;
  bool scenarioPlayed = false;
  // Every key set, as text, for sim_phone_get
  std::map<std::string, std::string> keys;

  // Adds a Kel log entry; the folder index stays in position order (equal positions in
  // the order given).
  void AddKelLogEntry(const KelLogEntry& e) {
    kelLog.push_back(e);
    std::vector<size_t>& index = kelFolderIndex[e.folder];
    auto at = std::upper_bound(index.begin(), index.end(), e.position,
                               [this](uint16_t p, size_t i) { return p < kelLog[i].position; });
    index.insert(at, kelLog.size() - 1);
    if (e.position > kelLastPosition[e.folder]) kelLastPosition[e.folder] = e.position;
  }

  Call* FindCall(uint8_t id) {
    for (auto& c : calls)
      if (c.id == id) return &c;
    return nullptr;
  }
  const Call* FindCall(uint8_t id) const { return const_cast<Phone*>(this)->FindCall(id); }
  // Lowest identifier 1..7 not in use, 0 when the table is full.
  uint8_t FreeCallId() const {
    for (uint8_t id = 1; id <= 7; ++id) {
      bool used = false;
      for (auto& c : calls) used |= c.id == id;
      if (!used) return id;
    }
    return 0;
  }
};

}  // namespace simphone
