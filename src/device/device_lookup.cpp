#include "device/device_lookup.h"

#include <cstdlib>
#include <optional>
#include <utility>

#include "base/fault_guard.h"
#include "base/pointer_check.h"
#include "base/result.h"
#include "binding/binding_hold.h"
#include "binding/entry_points.h"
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

// A text of the library copied into the record. A copy that cannot be made ends the
// lookup with the catch-all code (OwnedString's), as the contract of the lookup names it
// for every string it cannot allocate: the record is the lookup's only result, and a
// partial one must not choose a handler.
uint32_t CopyText(OwnedString& field, const wchar_t* text) { return field.Assign(text); }

// Something the device-management library handed out (an open manager, a filled device
// structure, the general information), held from the call that handed it out until it is
// given back: by GiveBack(), or when the hold goes. Held only when that call succeeded.
template <class T, void (*Return)(T&)>
class LibraryHold {
 public:
  LibraryHold() = default;
  ~LibraryHold() { GiveBack(); }
  LibraryHold(const LibraryHold&) = delete;
  LibraryHold& operator=(const LibraryHold&) = delete;

  // Runs `obtain(value)`, the call that hands the value out; its result, and the value is
  // held when the result is not a failure.
  template <class Obtain>
  uint32_t Take(Obtain&& obtain) {
    const uint32_t result = obtain(value_);
    held_ = !IsFailure(result);
    return result;
  }
  const T& get() const { return value_; }
  void GiveBack() {
    if (held_) {
      held_ = false;
      Return(value_);
    }
  }

 private:
  T value_{};
  bool held_ = false;
};

void CloseManager(QenManagerHandle& manager) { QENACloseDM(manager); }
void FreeDeviceStructure(QenDeviceStructure& device) { QENAFreeDeviceStructure(kQenFreeDeviceStructureKind, &device); }
void FreeGeneralInformation(QenGeneralInformation*& information) {
  if (information != nullptr) QENAFreeDeviceInfoStructure(kQenGeneralInformation, std::exchange(information, nullptr));
}

// The first connection entry of `media`; null when the phone has none.
const QenConnectionEntry* FindConnection(const QenDeviceStructure& device, uint32_t media) {
  for (uint32_t i = 0; i < device.connectionCount; ++i) {
    if (device.connections[i].media == media) return &device.connections[i];
  }
  return nullptr;
}

// Picks the connection for the requested media; "any" tries 16, 2, 4 and 8 in that order
// and leaves the last value tried in the client's media value when none matches. The
// chosen entry is copied into the record and its media written back.
uint32_t SelectConnection(CTDMYDeviceInfo& record, const QenDeviceStructure& device, uint32_t* clientMedia) {
  if (device.connectionCount != 0 && device.connections == nullptr) return RC_NO_SUCH_CONNECTION;
  const QenConnectionEntry* entry = nullptr;
  if (*clientMedia != PHONEAPI_MEDIA_ANY) {
    entry = FindConnection(device, *clientMedia);
  } else {
    for (uint32_t media : kAnyMediaTryOrder) {
      *clientMedia = media;
      entry = FindConnection(device, media);
      if (entry != nullptr) break;
    }
  }
  if (entry == nullptr) return RC_NO_SUCH_CONNECTION;
  record.connectionValue1 = entry->value1;
  record.connectionMedia = entry->media;
  RETURN_IF_NOT_OK(CopyText(record.connectionText1, entry->text1));
  RETURN_IF_NOT_OK(CopyText(record.connectionText2, entry->text2));
  record.connectionValue2 = entry->value2;
  *clientMedia = entry->media;
  return RC_OK;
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
// The join's failure ends the lookup as a copy's does.
uint32_t FillFolder(OwnedString& folder, const QenPropertyEntry& answer, const wchar_t* defaultFolder) {
  if (!PropertyRequest::IsAnswered(answer) || answer.value == nullptr || ::SysStringLen(answer.value) == 0) {
    return CopyText(folder, defaultFolder);
  }
  RETURN_IF_NOT_OK(CopyText(folder, L"\\\\"));
  return folder.Append(answer.value, ::SysStringLen(answer.value));
}

constexpr wchar_t kDefaultApplications[] = L"\\\\C:\\predefjava\\predefcollections\\";
constexpr wchar_t kDefaultGames[] = L"\\\\C:\\predefjava\\predefgames\\";
constexpr wchar_t kDefaultSystemDrive[] = L"\\\\C:\\";
constexpr wchar_t kDefaultMessages[] = L"\\\\C:\\predefmessages\\";
constexpr wchar_t kDefaultBookmarks[] = L"\\\\C:\\predefbookmarks\\bookmarks\\";

// The five folders of a Z7 phone that answered none of them.
uint32_t FillDefaultFolders(CTDMYDeviceInfo& record) {
  RETURN_IF_NOT_OK(CopyText(record.applicationsFolder, kDefaultApplications));
  RETURN_IF_NOT_OK(CopyText(record.gamesFolder, kDefaultGames));
  RETURN_IF_NOT_OK(CopyText(record.systemDriveFolder, kDefaultSystemDrive));
  RETURN_IF_NOT_OK(CopyText(record.messagesFolder, kDefaultMessages));
  return CopyText(record.bookmarksFolder, kDefaultBookmarks);
}

// Copies the answered properties of a Z7 phone into the record.
uint32_t ReadZ7Properties(CTDMYDeviceInfo& record, const PropertyRequest& request) {
  auto copyAnswer = [&](size_t index, OwnedString& field) {
    return PropertyRequest::IsAnswered(request.entry(index)) ? CopyText(field, request.entry(index).value) : RC_OK;
  };
  RETURN_IF_NOT_OK(copyAnswer(kZ7Generation, record.generation));
  RETURN_IF_NOT_OK(copyAnswer(kZ7CellularSystem, record.cellularSystem));
  RETURN_IF_NOT_OK(copyAnswer(kZ7MessageServer, record.messageServer));
  RETURN_IF_NOT_OK(copyAnswer(kZ7CalendarServer, record.calendarServer));
  RETURN_IF_NOT_OK(copyAnswer(kZ7MmsMaxSize, record.largestMultimediaMessage));
  RETURN_IF_NOT_OK(FillFolder(record.applicationsFolder, request.entry(kZ7Applications), kDefaultApplications));
  const QenPropertyEntry& games = request.entry(kZ7Games);
  RETURN_IF_NOT_OK(FillFolder(record.gamesFolder, games, kDefaultGames));
  // Games that live where the applications live are not offered as a folder of their own.
  if (PropertyRequest::IsAnswered(games) && games.value != nullptr && ::SysStringLen(games.value) != 0 &&
      TextsEqual(record.gamesFolder.get(), record.applicationsFolder.get())) {
    record.gamesFolder.Clear();
  }
  RETURN_IF_NOT_OK(FillFolder(record.systemDriveFolder, request.entry(kZ7SystemDrive), kDefaultSystemDrive));
  RETURN_IF_NOT_OK(FillFolder(record.messagesFolder, request.entry(kZ7Messages), kDefaultMessages));
  return FillFolder(record.bookmarksFolder, request.entry(kZ7Bookmarks), kDefaultBookmarks);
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
// of FindDevice, outside the fault guard, so that its holds give back in reverse order
// (answers, information, device structure, manager, exchange, binding) on every way out:
// a normal return and a processor fault caught below (whose unwinding runs no destructors
// of the frames it leaves).
struct LookupHolds {
  std::optional<BindingHold> binding;
  // The whole lookup is one exchange: an unload request waits until every structure the
  // library handed out has been given back to it.
  std::optional<ServiceExchange> exchange;
  LibraryHold<QenManagerHandle, CloseManager> manager;
  LibraryHold<QenDeviceStructure, FreeDeviceStructure> device;
  LibraryHold<QenGeneralInformation*, FreeGeneralInformation> information;
  std::optional<PropertyRequest> request;
};

// The lookup proper, in the order of the library's contract.
uint32_t Lookup(LookupHolds& holds, CTDMYDeviceInfo& record, const wchar_t* serialNumber, uint32_t* media) {
  RETURN_IF_FAILED(holds.binding.emplace(DeviceManagementBinding(), kDeviceManagementVersion).result());
  holds.exchange.emplace(DeviceManagementBinding());
  RETURN_IF_FAILED(holds.manager.Take([](QenManagerHandle& manager) { return QENAOpenDM(&manager); }));
  const QenManagerHandle manager = holds.manager.get();

  RETURN_IF_FAILED(holds.device.Take(
      [&](QenDeviceStructure& device) { return QENAGetDevice(manager, serialNumber, &device); }));
  const QenDeviceStructure& found = holds.device.get();
  RETURN_IF_NOT_OK(CopyText(record.deviceText1, found.text[0]));
  RETURN_IF_NOT_OK(CopyText(record.deviceText2, found.text[1]));
  RETURN_IF_NOT_OK(CopyText(record.deviceText3, found.text[2]));
  RETURN_IF_NOT_OK(CopyText(record.deviceText4, found.text[3]));
  const uint32_t selected = SelectConnection(record, found, media);
  holds.device.GiveBack();
  RETURN_IF_FAILED(selected);

  RETURN_IF_FAILED(holds.information.Take([&](QenGeneralInformation*& information) {
    return QENAGetDeviceInfo(manager, serialNumber, kQenGeneralInformation, &information);
  }));
  if (const QenGeneralInformation* general = holds.information.get()) {
    record.platform = general->platform;
    RETURN_IF_NOT_OK(CopyText(record.informationText1, general->text1));
    RETURN_IF_NOT_OK(CopyText(record.informationText2, general->text2));
    RETURN_IF_NOT_OK(CopyText(record.informationText3, general->text3));
    record.informationValue1 = general->value1;
    record.informationValue2 = general->value2;
  }
  holds.information.GiveBack();
  if (!IsAcceptedPlatform(record.platform)) return RC_DEVICE_NOT_SUPPORTED;

  const bool z7 = record.platform == kPlatformZ7;
  PropertyRequest& request = holds.request.emplace(z7 ? PropertyRequest::kZ7 : PropertyRequest::kOther);
  const uint32_t queried = request.Query(manager, serialNumber);
  if (IsFailure(queried)) {
    if (z7) return FillDefaultFolders(record);
    if (KeepsOnlyFullSync(record.platform)) {
      record.phonebookSync08 = false;
      record.phonebookSync04 = false;
    }
    return RC_OK;
  }
  if (z7) {
    RETURN_IF_NOT_OK(ReadZ7Properties(record, request));
  } else {
    ReadOtherProperties(record, request);
  }
  request.FreeAnswers();
  return queried;
}

}  // namespace

// Checks the arguments, then runs the lookup with its holds in this frame.
uint32_t LookUpDevice(CTDMYDeviceInfo& record, const wchar_t* serialNumber, uint32_t* media) {
  if (!IsReadablePointer(serialNumber) || !IsReadablePointer(media)) return RC_INVALID_POINTER;
  if (!IsAcceptedMedia(*media)) return RC_INVALID_PARAMETER;
  LookupHolds holds;
  // A processor fault (a structure of the library that points to unreadable memory)
  // becomes 0x80100010; the holds give back what was bound and opened on every way out.
  return GuardedCall([&] { return Lookup(holds, record, serialNumber, media); });
}

// The record's own lookup is this one.
uint32_t CTDMYDeviceInfo::FindDevice(const wchar_t* serialNumber, uint32_t* media) {
  return LookUpDevice(*this, serialNumber, media);
}

}  // namespace phoneapi
