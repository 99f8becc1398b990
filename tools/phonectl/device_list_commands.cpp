// Phone listing: the phones a user can name with --serial. The device-management
// library's enumeration entry points have no record layout that phonectl knows, so the
// library itself cannot list its phones; the simulated one can, through the control
// interface of its world (simphone.dll beside it). With any other library the command
// says that listing is not available and how to name a phone instead.
#include <windows.h>

#include <optional>
#include <string>

#include "command.h"
#include "report.h"
#include "simphone.h"
#include "simulator_world.h"

namespace phonectl {
namespace {

// How a result of the listing is named without --verbose (the simulator's control
// functions are phonectl's own business).
constexpr char kListing[] = "listing the simulated phones";
constexpr char kNameAPhone[] =
    "name a phone by its serial number with --serial SN (the phone shows it in its settings; the tool of "
    "the phone's maker lists it)";

// What the platform value means to the library, and which of its services it offers.
std::string PlatformName(const std::string& platform) {
  if (platform == kDxifPlatform) return " (" + SimulatedPlatformName(platform) + ": every service)";
  if (platform == kZ7Platform) return " (" + SimulatedPlatformName(platform) + ": call control and event log)";
  return " (a platform the library serves with no service)";
}

// A text of the simulator as JSON: "<null>" is the phone giving none.
std::string JsonText(const std::optional<std::string>& text) {
  return !text || *text == "<null>" ? std::string("null") : JsonQuote(*text);
}
std::string ShownText(const std::optional<std::string>& text) {
  return !text || *text == "<null>" ? std::string("(none)") : "\"" + *text + "\"";
}

// One readable line of a phone: the label in a column of its own, then the value.
std::string Line(const std::string& label, const std::string& value) {
  return "  " + label + ":" + std::string(label.size() < 21 ? 21 - label.size() : 0, ' ') + " " + value + "\n";
}

// One phone, numbered as --phone N names it: its readable lines and its JSON object.
void DescribePhone(const SimulatorWorld& world, uint32_t index, const std::string& serial, std::string& readable,
                   std::string& json) {
  std::string platform = world.Get(serial, "platform").value_or("?");
  readable += "phone " + std::to_string(index) + "  " + serial + "\n";
  readable += Line("platform", platform + PlatformName(platform));
  json += "{\"index\":" + std::to_string(index) + ",\"serial\":" + JsonQuote(serial) +
          ",\"platform\":" + JsonQuote(platform);

  std::string texts, textsJson;
  for (int i = 1; i <= 4; ++i) {
    auto text = world.Get(serial, ("device.text" + std::to_string(i)).c_str());
    texts += (i > 1 ? ", " : "") + ShownText(text);
    textsJson += (i > 1 ? "," : "") + JsonText(text);
  }
  readable += Line("device texts", texts);
  json += ",\"device_texts\":[" + textsJson + "]";

  int connections = std::stoi(world.Get(serial, "connections").value_or("0"));
  json += ",\"connections\":[";
  if (connections == 0) readable += Line("connections", "none");
  for (int i = 1; i <= connections; ++i) {
    std::string prefix = "connection." + std::to_string(i) + ".";
    std::string media = world.Get(serial, (prefix + "media").c_str()).value_or("?");
    auto text1 = world.Get(serial, (prefix + "text1").c_str());
    auto text2 = world.Get(serial, (prefix + "text2").c_str());
    readable += Line("connection, media " + media, ShownText(text1) + ", " + ShownText(text2));
    json += (i > 1 ? "," : "") + std::string("{\"media\":") + media + ",\"text1\":" + JsonText(text1) +
            ",\"text2\":" + JsonText(text2) + "}";
  }
  json += "]";

  std::string info, infoJson;
  for (int i = 1; i <= 3; ++i) {
    auto text = world.Get(serial, ("info.text" + std::to_string(i)).c_str());
    info += (i > 1 ? ", " : "") + ShownText(text);
    infoJson += (i > 1 ? "," : "") + JsonText(text);
  }
  std::string value1 = world.Get(serial, "info.value1").value_or("0");
  std::string value2 = world.Get(serial, "info.value2").value_or("0");
  readable += Line("general information", info + "; values " + value1 + ", " + value2);
  json += ",\"information\":{\"texts\":[" + infoJson + "],\"values\":[" + value1 + "," + value2 + "]}}";
}

// Lists the simulated world's phones, or says why no list can be had.
void RunDevices(const Invocation& invocation) {
  Report& report = invocation.report;
  std::optional<std::wstring> library = RegisteredDeviceManagementLibrary();
  if (!library) {
    report.Problem(std::string("no device-management library is registered (HKEY_LOCAL_MACHINE\\SOFTWARE\\Tandemy\\API\\"
                               " value OVMAPI64), so no phone can be found; install the phone software, or run "
                               "siminstall for the simulated phones"));
    return;
  }
  report.Context("library", "device-management library", ToUtf8(library->c_str()));
  size_t cut = library->find_last_of(L"\\/");
  SimulatorWorld world(cut == std::wstring::npos ? std::wstring() : library->substr(0, cut + 1));
  if (!world) {
    report.Problem(std::string("listing phones is not available with this device-management library; ") + kNameAPhone);
    return;
  }
  std::string readable, json = "[";
  uint32_t count = 0;
  std::string serial;
  uint32_t rc = SIM_OK;
  while ((rc = world.Serial(count, serial)) == SIM_OK) {
    std::string phoneJson;
    DescribePhone(world, count + 1, serial, readable, phoneJson);
    json += (count > 0 ? "," : "") + phoneJson;
    ++count;
  }
  json += "]";
  // The list ends where no phone has the index; anything else (a world file that cannot
  // be loaded, a phone service that does not answer) fails the listing, with the
  // simulator's text.
  if (rc != SIM_E_UNKNOWN_PHONE) {
    report.InternalResult(kListing, "sim_phone_serial", rc);
    return;
  }
  // Where they live, when that is not this run itself.
  auto mode = PHONECTL_SIM_ENTRY(world, sim_mode);
  if (mode && mode() == SIM_MODE_SHARED) report.Context("phones_of", "phones of", "the phone service, shared by every program");
  report.Value("count", "simulated phones", count);
  report.Note("texts and values in the order the device-management library gives them; their meaning is the phone's");
  report.Block("phones", readable, json);
  report.InternalResult(kListing, "sim_phone_serial", SIM_OK);
}

constexpr Command kCommands[] = {
    {"devices", PhoneUse::kNone, {}, {}, "list the phones that --serial and --phone name",
     "Lists the phones the device-management library can find, numbered as --phone N names\n"
     "them: serial number, platform\n"
     "(and which services the library offers for it), device texts, connections with their\n"
     "media and texts, and general information. The device-management library offers no\n"
     "listing that PhoneAPI64.dll can read, so only the simulated library (registered by\n"
     "siminstall) can be listed; with another library the command says so (exit status 1)\n"
     "and a phone is named by its serial number instead.\n",
     RunDevices},
};

}  // namespace

CommandFamily DeviceListCommands() { return {"finding phones", kCommands}; }

}  // namespace phonectl
