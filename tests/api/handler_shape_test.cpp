// The shape every handler class shares, as clients of the handle and the message libraries
// rely on it: the handle base first (its address is the handle), then the interface set,
// the worker with its queue and the library's callback interface, in this order; and the
// virtual operations of the primary table in their slots. Slot numbers are counted as the
// handle's contract counts them, the destructor taking slot 0; this compiler's ABI (the
// Itanium C++ ABI) gives a virtual destructor two entries, which are that slot.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "callcontrol/dxif_call_control.h"
#include "callcontrol/kel_call_control_z7.h"
#include "devicecontrol/dxif_device_control.h"
#include "deviceinfo/dxif_device_info.h"
#include "eventlog/dxif_event_log.h"
#include "eventlog/kel_event_log_z7.h"

namespace phoneapi {
namespace {

// The table entry of a virtual operation, from its member pointer: the ABI stores one
// more than the entry's byte offset in the table.
template <class MemberPointer>
int EntryOf(MemberPointer operation) {
  struct Representation {
    uintptr_t pointer;
    ptrdiff_t adjustment;
  } representation;
  static_assert(sizeof(MemberPointer) == sizeof representation);
  std::memcpy(&representation, &operation, sizeof representation);
  EXPECT_EQ(1u, representation.pointer & 1) << "not a virtual operation";
  return static_cast<int>((representation.pointer - 1) / sizeof(void*));
}

// The slot of a virtual operation of a class whose first slot is its destructor.
template <class MemberPointer>
int SlotOf(MemberPointer operation) {
  const int entry = EntryOf(operation);
  return entry < 2 ? 0 : entry - 1;  // the destructor's two entries are slot 0
}

// Offset of base `Base` inside `Handler` (no object is touched: only the conversion).
template <class Handler, class Base>
ptrdiff_t OffsetOf() {
  alignas(Handler) static unsigned char storage[sizeof(Handler)];
  auto* handler = reinterpret_cast<Handler*>(storage);
  return reinterpret_cast<unsigned char*>(static_cast<Base*>(handler)) - storage;
}

template <class Handler, class Record, class Callback>
void ExpectNotifyingBasesInOrder() {
  constexpr Family F = Handler::kFamily;
  const ptrdiff_t handleBase = OffsetOf<Handler, HandleBase<F>>();
  const ptrdiff_t interfaceSet = OffsetOf<Handler, CNotificationBase>();
  const ptrdiff_t worker = OffsetOf<Handler, CKelNotification<Record>>();
  const ptrdiff_t callback = OffsetOf<Handler, Callback>();
  EXPECT_EQ(0, handleBase) << "the handle is the handler's address";
  EXPECT_LT(handleBase, interfaceSet);
  EXPECT_LT(interfaceSet, worker);
  EXPECT_LT(worker, callback);
}

template <class Handler>
void ExpectHandleBaseSlots() {
  EXPECT_EQ(1, SlotOf(&Handler::BaseOperation1));
  EXPECT_EQ(2, SlotOf(&Handler::BaseOperation2));
}

template <class Handler>
void ExpectNotifyingCoreSlots() {
  ExpectHandleBaseSlots<Handler>();
  EXPECT_EQ(3, SlotOf(&Handler::StartWorker));
  EXPECT_EQ(4, SlotOf(&Handler::StopWorker));
  EXPECT_EQ(5, SlotOf(&Handler::Open));
  EXPECT_EQ(6, SlotOf(&Handler::Close));
}

TEST(HandlerShape, DeviceInformation) {
  ExpectNotifyingBasesInOrder<CDxifDeviceInfo, _DIAPI_NOTIFY_DATA, IDXIFAPINotification>();
  ExpectNotifyingCoreSlots<CDxifDeviceInfo>();
  EXPECT_EQ(7, SlotOf(&CDxifDeviceInfo::GetDeviceInfo));
  EXPECT_EQ(8, SlotOf(&CDxifDeviceInfo::GetPlatformInfo));
  EXPECT_EQ(9, SlotOf(&CDxifDeviceInfo::GetBatteryInfo));
  EXPECT_EQ(10, SlotOf(&CDxifDeviceInfo::GetNetworkLevel));
  EXPECT_EQ(11, SlotOf(&CDxifDeviceInfo::GetOperatorInfo));
}

template <class Handler>
void ExpectCallControlSlots() {
  ExpectNotifyingCoreSlots<Handler>();
  EXPECT_EQ(7, SlotOf(&Handler::CreateCall));
  EXPECT_EQ(8, SlotOf(&Handler::AnswerCall));
  EXPECT_EQ(9, SlotOf(&Handler::ReleaseCall));
  EXPECT_EQ(10, SlotOf(&Handler::ControlCall));
  EXPECT_EQ(11, SlotOf(&Handler::GetCallStatus));
}

TEST(HandlerShape, CallControl) {
  ExpectNotifyingBasesInOrder<CDxifCallControl, _CALL_CONTROL_NTF, IDXIFAPINotification>();
  ExpectNotifyingBasesInOrder<CKelCallControlZ7, _CALL_CONTROL_NTF, IKelNotify>();
  ExpectCallControlSlots<CDxifCallControl>();
  ExpectCallControlSlots<CKelCallControlZ7>();
}

template <class Handler>
void ExpectEventLogSlots() {
  ExpectNotifyingCoreSlots<Handler>();
  EXPECT_EQ(7, SlotOf(&Handler::ReadBegin));
  EXPECT_EQ(8, SlotOf(&Handler::ReadNext));
  EXPECT_EQ(9, SlotOf(&Handler::ReadEnd));
}

TEST(HandlerShape, EventLog) {
  ExpectNotifyingBasesInOrder<CDxifEventLog, _ELOG_NOTIFY_DATA, IDXIFAPINotification>();
  ExpectNotifyingBasesInOrder<CKelEventLogZ7, _ELOG_NOTIFY_DATA, IKelNotify>();
  ExpectEventLogSlots<CDxifEventLog>();
  ExpectEventLogSlots<CKelEventLogZ7>();
}

// Device control has its handle base alone: no worker, no callback interface.
TEST(HandlerShape, DeviceControl) {
  EXPECT_EQ(0, (OffsetOf<CDxifDeviceControl, HandleBase<Family::DeviceControl>>()));
  EXPECT_FALSE((std::is_base_of_v<IDXIFAPINotification, CDxifDeviceControl>));
  ExpectHandleBaseSlots<CDxifDeviceControl>();
  EXPECT_EQ(3, SlotOf(&CDxifDeviceControl::Open));
  EXPECT_EQ(4, SlotOf(&CDxifDeviceControl::Close));
  EXPECT_EQ(5, SlotOf(&CDxifDeviceControl::SetWallpaper));
  EXPECT_EQ(6, SlotOf(&CDxifDeviceControl::SetRingingtone));
}

// The message libraries call the callback interfaces by slot; the interfaces have no
// destructor, so their entries are their slots.
TEST(HandlerShape, CallbackInterfaces) {
  EXPECT_EQ(0, EntryOf(&IDXIFAPINotification::MessageArrived));
  EXPECT_EQ(1, EntryOf(&IDXIFAPINotification::LinkNotice));
  EXPECT_EQ(0, EntryOf(&IKelNotify::LinkNotice));
  EXPECT_EQ(1, EntryOf(&IKelNotify::MessageArrived));
}

}  // namespace
}  // namespace phoneapi
