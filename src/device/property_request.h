#pragma once
// The property request of a device lookup: the list of properties asked for by platform
// group, sent with "QENAGetDeviceInfo" (kind 0x1000000), answered in place by the
// device-management library.
//
// Ownership: the lookup owns the header and the entries (this object); the library owns
// the values it writes into answered entries, which "QENAFreeDeviceInfoStructure" with the
// same kind releases (FreeAnswers, or the destructor when the lookup is left early).
#include <cstddef>
#include <cstdint>

#include "binding/device_management_records.h"

namespace phoneapi {

// Entry positions of the Z7 list, in the order sent.
enum : size_t {
  kZ7Generation,
  kZ7CellularSystem,
  kZ7MessageServer,
  kZ7CalendarServer,
  kZ7MmsMaxSize,
  kZ7Applications,
  kZ7Games,
  kZ7SystemDrive,
  kZ7Messages,
  kZ7Bookmarks,
  kZ7PropertyCount
};
// Entry positions of the list of the other platforms.
enum : size_t { kOtherBookmarksSupported, kOtherPhonebookSync, kOtherPropertyCount };

class PropertyRequest {
 public:
  enum Group { kZ7, kOther };

  explicit PropertyRequest(Group group);
  ~PropertyRequest();
  PropertyRequest(const PropertyRequest&) = delete;
  PropertyRequest& operator=(const PropertyRequest&) = delete;

  // Sends the request; the result is the library's.
  uint32_t Query(QenManagerHandle manager, const wchar_t* serialNumber);
  // Hands the answers back to the library; once.
  void FreeAnswers();

  const QenPropertyEntry& entry(size_t index) const { return entries_[index]; }
  static bool IsAnswered(const QenPropertyEntry& entry) { return entry.status == 0; }

 private:
  QenPropertyRequest header_{};
  QenPropertyEntry entries_[kZ7PropertyCount + 1]{};  // room for the longer list and its end
  bool answersHeld_ = false;
};

}  // namespace phoneapi
