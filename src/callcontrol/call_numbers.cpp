#include "callcontrol/call_numbers.h"

#include <cstring>

#include "base/client_memory.h"
#include "callcontrol/call_control_helpers.h"

namespace phoneapi {

// Whatever was not placed into a call record is released here.
CallNumbers::~CallNumbers() {
  for (uint32_t i = 0; i < count_; ++i) ReleaseString(TakeFromRecord(entries_[i].number));
}

// Numbers beyond the room a count byte can name are dropped, their strings released.
void CallNumbers::Add(uint8_t kind, uint8_t attribute, uint8_t type, BSTR number) {
  if (count_ == kCapacity) {
    ReleaseString(number);
    return;
  }
  CCAPI_NUMBER_INFO& entry = entries_[count_++];
  entry.size = sizeof(CCAPI_NUMBER_INFO);
  entry.numberKind = kind;
  entry.numberAttribute = attribute;
  entry.numberType = type;
  NormalizeNumberType(entry.numberType);
  entry.number = number;
}

// The array is copied whole; the strings change owner with it.
void CallNumbers::PlaceInto(CCAPI_CALL_INFO* info) {
  if (count_ == 0) return;
  info->numberCount = static_cast<uint8_t>(count_);
  // Written before the array exists: a record that ends before its numbers field (only its
  // first bytes writable) faults with nothing allocated.
  *static_cast<CCAPI_NUMBER_INFO* volatile*>(&info->numbers) = nullptr;
  auto* array = static_cast<CCAPI_NUMBER_INFO*>(HeapAllocZero(count_ * sizeof(CCAPI_NUMBER_INFO)));
  info->numbers = array;
  if (array == nullptr) return;
  std::memcpy(array, entries_, count_ * sizeof(CCAPI_NUMBER_INFO));
  count_ = 0;  // the strings belong to info now
}

}  // namespace phoneapi
