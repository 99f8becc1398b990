#include "device/property_request.h"

#include "binding/entry_points.h"

namespace phoneapi {

namespace {

struct PropertyName {
  const wchar_t* name;
  uint32_t type;
};

constexpr PropertyName kZ7Properties[kZ7PropertyCount] = {
    {L"Generation", kQenPlainProperty},   {L"MPAPI_CellularSystem", kQenPlainProperty},
    {L"MPAPI_MSGServer", kQenPlainProperty}, {L"MPAPI_CalendarServer", kQenPlainProperty},
    {L"MMSMaxSize", kQenPlainProperty},   {L"Applications", kQenFolderProperty},
    {L"Games", kQenFolderProperty},       {L"SystemDrive", kQenFolderProperty},
    {L"Messages", kQenFolderProperty},    {L"Bookmarks", kQenFolderProperty},
};
constexpr PropertyName kOtherProperties[kOtherPropertyCount] = {
    {L"WKS_BkMkSupported", kQenPlainProperty},
    {L"PB_Sync", kQenPlainProperty},
};

}  // namespace

// Builds the list for the group: status 0 and null values, then the ending entry.
PropertyRequest::PropertyRequest(Group group) {
  const PropertyName* names = group == kZ7 ? kZ7Properties : kOtherProperties;
  const size_t count = group == kZ7 ? kZ7PropertyCount : kOtherPropertyCount;
  for (size_t i = 0; i < count; ++i) {
    entries_[i].size = sizeof(QenPropertyEntry);
    entries_[i].type = names[i].type;
    entries_[i].name = names[i].name;
  }
  header_.size = sizeof(QenPropertyRequest);
  header_.count = static_cast<uint32_t>(count);
  header_.entries = entries_;
}

// Answers still held go back to the library when the lookup is left early.
PropertyRequest::~PropertyRequest() { FreeAnswers(); }

// Sends the request; a non-negative result means the library now holds answers for us.
uint32_t PropertyRequest::Query(QenManagerHandle manager, const wchar_t* serialNumber) {
  uint32_t result = devicemanagement::QENAGetDeviceInfo(manager, serialNumber, kQenPropertyRequest, &header_);
  answersHeld_ = static_cast<int32_t>(result) >= 0;
  return result;
}

// Releases the answers' values through the library, once.
void PropertyRequest::FreeAnswers() {
  if (!answersHeld_) return;
  answersHeld_ = false;
  devicemanagement::QENAFreeDeviceInfoStructure(kQenPropertyRequest, &header_);
}

}  // namespace phoneapi
