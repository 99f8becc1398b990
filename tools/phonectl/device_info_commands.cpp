// Device information commands: the phone's device texts and hardware address, platform
// values, battery values, network level and operator.

#include "command.h"
#include "phone_session.h"
#include "simulated_phone.h"
#include "value_names.h"

namespace phonectl {
namespace {

// Reads and shows the device texts and the hardware address, then frees them.
void RunInfo(const Invocation& invocation) {
  PhoneSession<DeviceInfoFamily> session(invocation);
  if (!session.open()) return;
  // Zeroed first, so that a text the call never fills in reads as null instead of stray memory.
  // The size is set after that, since zeroing would wipe it, and before the call, which learns the
  // structure's size from it.
  _DIAPI_DEVICE_INFO info = {};
  info.size = sizeof info;
  uint32_t rc = PHONECTL_ENTRY(invocation.library, DIAPI_GetDeviceInfo)(session.handle(), 0, &info);
  // A read reports only its last exchange: texts that did arrive are shown even then.
  invocation.report.Note("device texts 1, 3 and 4 as the phone gives them; their meaning is the phone's");
  invocation.report.Text("text1", "device text 1", info.text1);
  invocation.report.Text("hardware_address", "hardware address", info.hardwareAddress);
  invocation.report.Text("text3", "device text 3", info.text3);
  invocation.report.Text("text4", "device text 4", info.text4);
  invocation.report.Result("DIAPI_GetDeviceInfo", rc);
  // Runs whatever rc says, because a failed read can still have filled in some texts. It must stay
  // below the Text calls, which read those strings.
  PHONECTL_ENTRY(invocation.library, DIAPI_FreeDeviceInfo)(&info);
}

// Reads and shows the three platform values.
void RunPlatform(const Invocation& invocation) {
  PhoneSession<DeviceInfoFamily> session(invocation);
  // Shown even when the open failed: the platform is what a refusal is about.
  if (auto platform = SimulatedPhoneState(invocation.phone.serial, "platform")) {
    invocation.report.Text("platform", "platform (simulated phone)", *platform);
  }
  // From here on an open handle is needed, so a failed open ends the command before the three
  // values are read.
  if (!session.open()) return;
  _DIAPI_PLATFORM_INFO platform = {};
  platform.size = sizeof platform;
  uint32_t rc = PHONECTL_ENTRY(invocation.library, DIAPI_GetPlatformInfo)(session.handle(), 0, &platform);
  // Unlike the device texts, these values are shown only on success: the structure starts zeroed,
  // so after a failure three zeros could pass for real readings.
  if (rc == 0) {
    invocation.report.Note("the three platform values as the phone gives them; their meaning is the phone's");
    invocation.report.Number("value1", "platform value 1", platform.value1);
    invocation.report.Number("value2", "platform value 2", platform.value2);
    invocation.report.Number("value3", "platform value 3", platform.value3);
  }
  invocation.report.Result("DIAPI_GetPlatformInfo", rc);
  // Outside the if, so a failed read is followed by the free too, on a structure that holds zeros
  // plus whatever the library put there.
  PHONECTL_ENTRY(invocation.library, DIAPI_FreePlatformInfo)(&platform);
}

// Reads and shows the two battery values.
void RunBattery(const Invocation& invocation) {
  PhoneSession<DeviceInfoFamily> session(invocation);
  if (!session.open()) return;
  uint32_t first = PHONEAPI_VALUE_NOT_AVAILABLE, second = PHONEAPI_VALUE_NOT_AVAILABLE;
  uint32_t rc = PHONECTL_ENTRY(invocation.library, DIAPI_GetBatteryInfo)(session.handle(), 0, &first, &second);
  if (rc == 0) {
    invocation.report.Note("the two battery values as the simulated phones use them: the level in percent, and 1 "
                           "while charging; another phone's meaning is its own");
    invocation.report.Number("battery1", "battery level", first);
    invocation.report.Number("battery2", "battery state", second, kChargingStates);
  }
  invocation.report.Result("DIAPI_GetBatteryInfo", rc);
}

// Reads and shows the network level.
void RunNetwork(const Invocation& invocation) {
  PhoneSession<DeviceInfoFamily> session(invocation);
  if (!session.open()) return;
  // Preset like the battery values, so that a successful call that leaves the level alone does not
  // show as level 0.
  uint32_t level = PHONEAPI_VALUE_NOT_AVAILABLE;
  uint32_t rc = PHONECTL_ENTRY(invocation.library, DIAPI_GetNetworkLevel)(session.handle(), 0, &level);
  if (rc == 0) {
    invocation.report.Note("on the phone's own scale");
    invocation.report.Number("level", "network level", level);
  }
  invocation.report.Result("DIAPI_GetNetworkLevel", rc);
}

// Reads and shows the operator numbers and text, then frees the text.
void RunOperator(const Invocation& invocation) {
  PhoneSession<DeviceInfoFamily> session(invocation);
  if (!session.open()) return;
  _DIAPI_OPERATOR_INFO op = {};
  op.size = sizeof op;
  uint32_t rc = PHONECTL_ENTRY(invocation.library, DIAPI_GetOperatorInfo)(session.handle(), 0, &op);
  if (rc == 0) {
    invocation.report.Note("the three operator numbers as the phone gives them; their meaning is the phone's");
    invocation.report.Number("number1", "operator number 1", op.number1);
    invocation.report.Number("number2", "operator number 2", op.number2);
    invocation.report.Number("number3", "operator number 3", op.number3);
    invocation.report.Text("name", "operator name", op.text);
  }
  invocation.report.Result("DIAPI_GetOperatorInfo", rc);
  PHONECTL_ENTRY(invocation.library, DIAPI_FreeOperatorInfo)(&op);
}

constexpr Command kCommands[] = {
    {"info", PhoneUse::kConnection, {}, {}, "the phone's device texts and hardware address",
     "Reads the phone's three device texts and its hardware address (DIAPI_GetDeviceInfo).\n"
     "Their meaning is the phone's. A text the phone did not supply shows as not available.\n"
     "The library reports the result of the last of its four exchanges only, so texts that\n"
     "did arrive are shown even when the command fails.\n",
     RunInfo},
    {"platform", PhoneUse::kConnection, {}, {}, "the phone's three platform values",
     "Reads the phone's three platform values (DIAPI_GetPlatformInfo), whose meaning is the\n"
     "phone's. With the simulated phone, its platform identifier is shown as well.\n",
     RunPlatform},
    {"battery", PhoneUse::kConnection, {}, {}, "the phone's battery level and state",
     "Reads the phone's two battery values (DIAPI_GetBatteryInfo): on the simulated phones the\n"
     "level in percent and the state, charging (1) or not charging (0); another phone's\n"
     "values mean what it makes them mean. A value the phone did not supply shows as not\n"
     "available.\n",
     RunBattery},
    {"network", PhoneUse::kConnection, {}, {}, "the phone's network level",
     "Reads the phone's network level (DIAPI_GetNetworkLevel), on the phone's own scale; a\n"
     "level the phone did not supply shows as not available.\n",
     RunNetwork},
    {"operator", PhoneUse::kConnection, {}, {}, "the network operator's numbers and name",
     "Reads the three operator numbers, whose meaning is the phone's, and the operator's name\n"
     "(DIAPI_GetOperatorInfo).\n",
     RunOperator},
};

}  // namespace

// kCommands has static storage, so the family stays usable after the return even where it only
// refers to the array.
CommandFamily DeviceInfoCommands() { return {"device information", kCommands}; }

}  // namespace phonectl
