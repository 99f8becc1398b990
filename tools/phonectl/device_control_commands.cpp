// Device control commands: make a file the phone's wallpaper or one of its ringing tones.
#include <string>

#include "command.h"
#include "phone_session.h"
#include "simulated_phone.h"

namespace phonectl {
namespace {

// Shows what the simulated phone recorded for key, when the phone is the simulator's.
void ShowRecorded(const Invocation& invocation, const char* key) {
  if (auto recorded = SimulatedPhoneState(invocation.phone.serial, key)) {
    invocation.report.Text("recorded", "recorded by the phone", *recorded);
  }
}

// Sets the wallpaper and shows what the phone recorded.
void RunWallpaper(const Invocation& invocation) {
  PhoneSession<DeviceControlFamily> session(invocation);
  if (!session.open()) return;
  const std::wstring& path = invocation.operands[0];
  invocation.report.Text("path", "wallpaper", path.c_str());
  uint32_t rc = PHONECTL_ENTRY(invocation.library, DCAPI_SetWallpaper)(session.handle(), 0, path.c_str());
  invocation.report.Result("DCAPI_SetWallpaper", rc);
  if (rc == 0) ShowRecorded(invocation, "wallpaper");
}

// Sets one ringing tone and shows what the phone recorded.
void RunRingtone(const Invocation& invocation) {
  const uint32_t kind = invocation.line.OperandNumber(0);
  PhoneSession<DeviceControlFamily> session(invocation);
  if (!session.open()) return;
  const std::wstring& path = invocation.operands[1];
  invocation.report.Value("kind", "tone kind", kind);
  invocation.report.Text("path", "ringing tone", path.c_str());
  uint32_t rc = PHONECTL_ENTRY(invocation.library, DCAPI_SetRingingtone)(session.handle(), 0,
                                                                         kind, path.c_str());
  invocation.report.Result("DCAPI_SetRingingtone", rc);
  if (rc == 0) ShowRecorded(invocation, ("ringtone." + std::to_string(kind)).c_str());
}

constexpr Operand kWallpaperOperands[] = {TextOperand("PATH", "the picture's file, as the phone names it")};
constexpr Operand kRingtoneOperands[] = {NumberOperand("KIND", "which of the phone's tones (the phone's meaning)", kToneKindRange),
                                         TextOperand("PATH", "the tone's file, as the phone names it")};

constexpr Command kCommands[] = {
    {"wallpaper", PhoneUse::kConnection, kWallpaperOperands, {}, "make the file PATH the phone's wallpaper",
     "Tells the phone to use the file PATH as its wallpaper (DCAPI_SetWallpaper). The path\n"
     "is passed to the phone unchanged; the library does not look at the file.\n"
     "With the simulated phone, the wallpaper it recorded is shown.\n",
     RunWallpaper},
    {"ringtone", PhoneUse::kConnection, kRingtoneOperands, {}, "make the file PATH one of the phone's ringing tones",
     "Tells the phone to use the file PATH as its ringing tone of kind KIND, whose meaning is\n"
     "the phone's (DCAPI_SetRingingtone). With the simulated phone, the tone it recorded for\n"
     "KIND is shown.\n",
     RunRingtone},
};

}  // namespace

CommandFamily DeviceControlCommands() { return {"device control", kCommands}; }

}  // namespace phonectl
