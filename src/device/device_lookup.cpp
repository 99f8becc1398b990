// FindDevice: the phone's lookup through the device-management library. It binds the
// library for the length of one lookup and opens its device manager each time; every
// structure the library hands out is released, the manager closed and the binding
// released on every way out, exceptions included (the holders below).
#include <cstdlib>
#include <optional>
#include <utility>

#include "base/fault_guard.h"
#include "base/pointer_check.h"
#include "base/result.h"
#include "binding/entry_points.h"
#include "device/device_record.h"
#include "device/platforms.h"
#include "device/property_request.h"
#include "phoneapi.h"

namespace phoneapi {

namespace {

using namespace devicemanagement;

constexpr uint32_t kDeviceManagementVersion = 30;
// The order in which "any" media tries the connection kinds. It is fixed, so that a phone
// with several connections is always reached over the same one whichever client asks;
// clients may rely on it (the media value written back says which kind was taken).
constexpr uint32_t kAnyMediaTryOrder[] = {PHONEAPI_MEDIA_16, PHONEAPI_MEDIA_2, PHONEAPI_MEDIA_4, PHONEAPI_MEDIA_8};

// Holds one acquisition of the device-management binding; released whatever it returned.
class DeviceManagementHold {
 public:
  DeviceManagementHold() : result_(DeviceManagementBinding().AcquireBinding(kDeviceManagementVersion, 0)) {}
  ~DeviceManagementHold() { DeviceManagementBinding().ReleaseBinding(0); }
  DeviceManagementHold(const DeviceManagementHold&) = delete;
  DeviceManagementHold& operator=(const DeviceManagementHold&) = delete;
  uint32_t result() const { return result_; }

 private:
  uint32_t result_;
};

// Holds an open device manager; closes it when the lookup ends.
class DeviceManagerHold {
 public:
  DeviceManagerHold() : result_(QENAOpenDM(&manager_)) {}
  ~DeviceManagerHold() {
    if (!IsFailure(result_)) QENACloseDM(manager_);
  }
  DeviceManagerHold(const DeviceManagerHold&) = delete;
  DeviceManagerHold& operator=(const DeviceManagerHold&) = delete;
  uint32_t result() const { return result_; }
  QenManagerHandle get() const { return manager_; }

 private:
  QenManagerHandle manager_ = nullptr;
  uint32_t result_;
};

// Holds the device structure that "QENAGetDevice" filled until it has been freed.
class DeviceStructureHold {
 public:
  DeviceStructureHold(QenManagerHandle manager, const wchar_t* serialNumber)
      : result_(QENAGetDevice(manager, serialNumber, &device_)) {}
  ~DeviceStructureHold() { Free(); }
  DeviceStructureHold(const DeviceStructureHold&) = delete;
  DeviceStructureHold& operator=(const DeviceStructureHold&) = delete;
  uint32_t result() const { return result_; }
  const QenDeviceStructure& get() const { return device_; }
  void Free() {
    if (IsFailure(result_) || freed_) return;
    freed_ = true;
    QENAFreeDeviceStructure(kQenFreeDeviceStructureKind, &device_);
  }

 private:
  QenDeviceStructure device_{};
  uint32_t result_;
  bool freed_ = false;
};

// Holds the library's general information structure until it has been freed.
class GeneralInformationHold {
 public:
  GeneralInformationHold(QenManagerHandle manager, const wchar_t* serialNumber)
      : result_(QENAGetDeviceInfo(manager, serialNumber, kQenGeneralInformation, &information_)) {}
  ~GeneralInformationHold() { Free(); }
  GeneralInformationHold(const GeneralInformationHold&) = delete;
  GeneralInformationHold& operator=(const GeneralInformationHold&) = delete;
  uint32_t result() const { return result_; }
  const QenGeneralInformation* get() const { return information_; }
  void Free() {
    if (IsFailure(result_) || information_ == nullptr) return;
    QENAFreeDeviceInfoStructure(kQenGeneralInformation, std::exchange(information_, nullptr));
  }

 private:
  QenGeneralInformation* information_ = nullptr;
  uint32_t result_;
};

// Takes the first connection entry of `media`; false when the phone has none.
bool TakeConnection(CTDMYDeviceInfo& record, const QenDeviceStructure& device, uint32_t media, uint32_t* clientMedia) {
  for (uint32_t i = 0; i < device.connectionCount; ++i) {
    const QenConnectionEntry& entry = device.connections[i];
    if (entry.media != media) continue;
    record.connectionValue1 = entry.value1;
    record.connectionMedia = entry.media;
    record.connectionText1.Assign(entry.text1);
    record.connectionText2.Assign(entry.text2);
    record.connectionValue2 = entry.value2;
    *clientMedia = entry.media;
    return true;
  }
  return false;
}

// Picks the connection for the requested media; "any" tries 16, 2, 4 and 8 in that order
// and leaves the last value tried in the client's media value when none matches.
uint32_t SelectConnection(CTDMYDeviceInfo& record, const QenDeviceStructure& device, uint32_t* clientMedia) {
  if (device.connectionCount != 0 && device.connections == nullptr) return RC_NO_SUCH_CONNECTION;
  if (*clientMedia != PHONEAPI_MEDIA_ANY) {
    return TakeConnection(record, device, *clientMedia, clientMedia) ? RC_OK : RC_NO_SUCH_CONNECTION;
  }
  for (uint32_t media : kAnyMediaTryOrder) {
    *clientMedia = media;
    if (TakeConnection(record, device, media, clientMedia)) return RC_OK;
  }
  return RC_NO_SUCH_CONNECTION;
}

// "Any" (1) or one of the four media values.
bool IsAcceptedMedia(uint32_t media) {
  return media == PHONEAPI_MEDIA_ANY || media == PHONEAPI_MEDIA_2 || media == PHONEAPI_MEDIA_4 ||
         media == PHONEAPI_MEDIA_8 || media == PHONEAPI_MEDIA_16;
}

// Compares two system strings as the platform does for the user's locale.
bool TextsEqual(BSTR left, BSTR right) {
  return ::VarBstrCmp(left, right, LOCALE_USER_DEFAULT, 0) == static_cast<HRESULT>(VARCMP_EQ);
}

// A folder answered with a non-empty value becomes "\\" + value, otherwise the default.
void FillFolder(OwnedString& folder, const QenPropertyEntry& answer, const wchar_t* defaultFolder) {
  if (PropertyRequest::IsAnswered(answer) && answer.value != nullptr && ::SysStringLen(answer.value) != 0) {
    folder.Assign(L"\\\\");
    folder.Append(answer.value, ::SysStringLen(answer.value));
  } else {
    folder.Assign(defaultFolder);
  }
}

constexpr wchar_t kDefaultApplications[] = L"\\\\C:\\predefjava\\predefcollections\\";
constexpr wchar_t kDefaultGames[] = L"\\\\C:\\predefjava\\predefgames\\";
constexpr wchar_t kDefaultSystemDrive[] = L"\\\\C:\\";
constexpr wchar_t kDefaultMessages[] = L"\\\\C:\\predefmessages\\";
constexpr wchar_t kDefaultBookmarks[] = L"\\\\C:\\predefbookmarks\\bookmarks\\";

// The five folders of a Z7 phone that answered none of them.
void FillDefaultFolders(CTDMYDeviceInfo& record) {
  record.applicationsFolder.Assign(kDefaultApplications);
  record.gamesFolder.Assign(kDefaultGames);
  record.systemDriveFolder.Assign(kDefaultSystemDrive);
  record.messagesFolder.Assign(kDefaultMessages);
  record.bookmarksFolder.Assign(kDefaultBookmarks);
}

// Copies the answered properties of a Z7 phone into the record.
void ReadZ7Properties(CTDMYDeviceInfo& record, const PropertyRequest& request) {
  auto copyAnswer = [&](size_t index, OwnedString& field) {
    if (PropertyRequest::IsAnswered(request.entry(index))) field.Assign(request.entry(index).value);
  };
  copyAnswer(kZ7Generation, record.generation);
  copyAnswer(kZ7CellularSystem, record.cellularSystem);
  copyAnswer(kZ7MessageServer, record.messageServer);
  copyAnswer(kZ7CalendarServer, record.calendarServer);
  copyAnswer(kZ7MmsMaxSize, record.largestMultimediaMessage);
  FillFolder(record.applicationsFolder, request.entry(kZ7Applications), kDefaultApplications);
  const QenPropertyEntry& games = request.entry(kZ7Games);
  FillFolder(record.gamesFolder, games, kDefaultGames);
  // Games that live where the applications live are not offered as a folder of their own.
  if (PropertyRequest::IsAnswered(games) && games.value != nullptr && ::SysStringLen(games.value) != 0 &&
      TextsEqual(record.gamesFolder.get(), record.applicationsFolder.get())) {
    record.gamesFolder.Clear();
  }
  FillFolder(record.systemDriveFolder, request.entry(kZ7SystemDrive), kDefaultSystemDrive);
  FillFolder(record.messagesFolder, request.entry(kZ7Messages), kDefaultMessages);
  FillFolder(record.bookmarksFolder, request.entry(kZ7Bookmarks), kDefaultBookmarks);
}

// Platforms whose phones sync only the whole phonebook unless they say otherwise.
bool KeepsOnlyFullSync(uint32_t platform) { return platform == kPlatform2000100 || platform == kPlatform2001000; }

// Reads "PB_Sync" as a decimal number of sync bits; anything that does not fit or convert
// reads as 0.
uint32_t ParsePhonebookSync(BSTR value) {
  constexpr int kBufferBytes = 50;
  char narrow[kBufferBytes] = {};
  if (::SysStringLen(value) < kBufferBytes &&
      ::WideCharToMultiByte(CP_ACP, 0, value, -1, narrow, kBufferBytes, nullptr, nullptr) == 0) {
    narrow[0] = '\0';
  }
  return static_cast<uint32_t>(std::strtol(narrow, nullptr, 10));
}

// "1" laid out as a system string (length prefix, characters, terminator) that nothing
// allocates. The comparison with it may fault on the library's answer, and a fault skips
// the destructors of the frames it leaves: an allocated copy of "1" would be lost.
struct SystemStringOne {
  uint32_t bytes;
  wchar_t text[2];
};
const SystemStringOne kOne = {sizeof(wchar_t), L"1"};

// Copies the answered properties of the other phones into the record's flags.
void ReadOtherProperties(CTDMYDeviceInfo& record, const PropertyRequest& request) {
  const QenPropertyEntry& bookmarks = request.entry(kOtherBookmarksSupported);
  if (PropertyRequest::IsAnswered(bookmarks) && TextsEqual(bookmarks.value, const_cast<BSTR>(kOne.text))) {
    record.bookmarksSupported = true;
  }
  const QenPropertyEntry& sync = request.entry(kOtherPhonebookSync);
  if (!PropertyRequest::IsAnswered(sync) || sync.value == nullptr) return;
  if (::SysStringLen(sync.value) != 0) {
    const uint32_t bits = ParsePhonebookSync(sync.value);
    if (!(bits & 0x10)) record.phonebookSync10 = false;
    if (!(bits & 0x08)) record.phonebookSync08 = false;
    if (!(bits & 0x04)) record.phonebookSync04 = false;
  } else if (KeepsOnlyFullSync(record.platform)) {
    record.phonebookSync08 = false;
    record.phonebookSync04 = false;
  }
}

// Everything the lookup holds from the device-management library. It lives in the frame
// of FindDevice, outside the fault guard, so that its holders release in reverse order
// (answers, information, device structure, manager, exchange, binding) on every way out:
// a normal return, an exception, and a processor fault caught below (whose unwinding runs
// no destructors of the frames it leaves).
struct LookupHolds {
  std::optional<DeviceManagementHold> binding;
  // The whole lookup is one exchange: an unload request waits until every structure the
  // library handed out has been given back to it.
  std::optional<ServiceExchange> exchange;
  std::optional<DeviceManagerHold> manager;
  std::optional<DeviceStructureHold> device;
  std::optional<GeneralInformationHold> information;
  std::optional<PropertyRequest> request;
};

// The lookup proper; may throw (string copies, thrown result codes).
uint32_t Lookup(LookupHolds& holds, CTDMYDeviceInfo& record, const wchar_t* serialNumber, uint32_t* media) {
  if (IsFailure(holds.binding.emplace().result())) return holds.binding->result();
  holds.exchange.emplace(DeviceManagementBinding());
  DeviceManagerHold& manager = holds.manager.emplace();
  if (IsFailure(manager.result())) return manager.result();

  DeviceStructureHold& device = holds.device.emplace(manager.get(), serialNumber);
  if (IsFailure(device.result())) return device.result();
  const QenDeviceStructure& found = device.get();
  record.deviceText1.Assign(found.text[0]);
  record.deviceText2.Assign(found.text[1]);
  record.deviceText3.Assign(found.text[2]);
  record.deviceText4.Assign(found.text[3]);
  const uint32_t selected = SelectConnection(record, found, media);
  device.Free();
  if (IsFailure(selected)) return selected;

  GeneralInformationHold& information = holds.information.emplace(manager.get(), serialNumber);
  if (IsFailure(information.result())) return information.result();
  if (const QenGeneralInformation* general = information.get()) {
    record.platform = general->platform;
    record.informationText1.Assign(general->text1);
    record.informationText2.Assign(general->text2);
    record.informationText3.Assign(general->text3);
    record.informationValue1 = general->value1;
    record.informationValue2 = general->value2;
  }
  information.Free();
  if (!IsAcceptedPlatform(record.platform)) return RC_DEVICE_NOT_SUPPORTED;

  const bool z7 = record.platform == kPlatformZ7;
  PropertyRequest& request = holds.request.emplace(z7 ? PropertyRequest::kZ7 : PropertyRequest::kOther);
  const uint32_t queried = request.Query(manager.get(), serialNumber);
  if (IsFailure(queried)) {
    if (z7) {
      FillDefaultFolders(record);
    } else if (KeepsOnlyFullSync(record.platform)) {
      record.phonebookSync08 = false;
      record.phonebookSync04 = false;
    }
    return RC_OK;
  }
  if (z7) ReadZ7Properties(record, request);
  else ReadOtherProperties(record, request);
  request.FreeAnswers();
  return queried;
}

}  // namespace

// Checks the arguments, then runs the lookup with its holders in this frame.
uint32_t CTDMYDeviceInfo::FindDevice(const wchar_t* serialNumber, uint32_t* media) {
  if (!IsReadablePointer(serialNumber) || !IsReadablePointer(media)) return RC_INVALID_POINTER;
  if (!IsAcceptedMedia(*media)) return RC_INVALID_PARAMETER;
  LookupHolds holds;
  // Exceptions and processor faults (a structure of the library that points to
  // unreadable memory) become result codes: a thrown code is the result, anything else
  // 0x80100010. The holders release what was bound and opened on every way out.
  return GuardedCall([&] { return Lookup(holds, *this, serialNumber, media); });
}

}  // namespace phoneapi
