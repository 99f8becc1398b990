// The reply fuzzer of the device lookup: the device structure with its connection
// entries, the general information structure and the property answers of the
// device-management library, mutated by the simulator while the lookup reads them. The
// lookup runs as OpenHandle runs it, with the binding held by the fuzzer around the whole
// run so that each lookup costs a lookup, not a library load. See fuzz_run.h for the
// checks, the seeds and the options.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "binding/service_binding.h"
#include "device/device_record.h"
#include "crash_guard.h"
#include "fuzz_run.h"

namespace {

using phonefuzz::Converter;
using phonefuzz::RegressionCase;
using phonetest::Sim;

// A DXIF phone with the properties its lookup asks for, a Z7 phone with its folders,
// and two phones of the platforms whose phonebook sync the lookup reads otherwise.
constexpr char kFuzzWorld[] =
    "[phone 4401]\n"
    "platform = 0x2000020\n"
    "device.text1 = Corvina X2\n"
    "device.text2 = Corvina Mobile\n"
    "device.text3 = X2\n"
    "device.text4 = R1B\n"
    "connection = media=4 value1=1 value2=0 text1=\"USB cable\" text2=\"COM3\"\n"
    "connection = media=16 value1=2 value2=0 text1=\"Radio\" text2=\"COM9\"\n"
    "info.text1 = Corvina Mobile Devices\n"
    "info.text2 = X2\n"
    "info.text3 = R1B004\n"
    "info.value1 = 1\n"
    "property.WKS_BkMkSupported = 1\n"
    "property.PB_Sync = 28\n"
    "[phone 7701]\n"
    "platform = 0x1000001\n"
    "device.text1 = Lumo Z7\n"
    "connection = media=2 value1=1 text1=\"Bluetooth\"\n"
    "info.text1 = Lumo Phones\n"
    "property.Generation = 3\n"
    "property.Applications = C:\\apps\\\n"
    "property.Games = C:\\apps\\\n"
    "property.MMSMaxSize = 300\n"
    "[phone 5501]\n"
    "platform = 0x2000100\n"
    "connection = media=8 value1=1\n"
    "property.PB_Sync = \n";

const wchar_t* const kPhones[] = {L"4401", L"7701", L"5501"};

std::string g_problem;

void Prepare() {
  SimPhone& sim = Sim();
  g_problem.clear();
  sim.reset();
  if (sim.load_world_text(kFuzzWorld) != SIM_OK) g_problem = std::string("world: ") + sim.last_error();
  sim.install_registry(nullptr);
  // Held for the whole converter: each lookup's own acquisition then only counts.
  const uint32_t acquired = phoneapi::DeviceManagementBinding().AcquireBinding(30, 0);
  if (acquired != RC_OK && g_problem.empty()) g_problem = "binding: " + phonefuzz::Hex(acquired);
}

std::string Finish() {
  SimPhone& sim = Sim();
  sim.fault_clear();
  phoneapi::DeviceManagementBinding().ReleaseBinding(0);
  sim.wait_idle(5000);
  SIM_COUNTERS c = phonetest::ReadCounters(sim);
  if (g_problem.empty() && (sim.outstanding() != 0 || c.bad_frees + c.double_frees != 0))
    g_problem = "left in the simulator: " + phonetest::DescribeOutstanding(sim);
  if (g_problem.empty() && phoneapi::DeviceManagementBinding().ReferenceCount() != 0)
    g_problem = "the device-management binding is still held";
  return g_problem;
}

// One lookup of a phone (which one from the seed) with the replies of `entry` mutated.
uint32_t Lookup(const char* entry, uint32_t kind, uint32_t seed) {
  SIM_FAULT fault = phonetest::LibraryFault(SIM_LIB_QEN, entry, kind, 0, SIM_FAULT_MUTATE, 0, seed, 1);
  if (Sim().fault_add(&fault) != SIM_OK && g_problem.empty()) g_problem = "the simulator refused the mutation";
  phoneapi::CTDMYDeviceInfo record;
  uint32_t media = (seed >> 12) % 3 == 0 ? PHONEAPI_MEDIA_4 : PHONEAPI_MEDIA_ANY;
  const uint32_t rc = record.FindDevice(kPhones[(seed >> 4) % 3], &media);
  Sim().fault_clear();
  return rc;
}

std::vector<Converter> Converters() {
  return {
      {"device structure", 1, [](uint32_t s) { return Lookup("QENAGetDevice", 0, s); }, "QENAGetDevice"},
      {"general information", 1, [](uint32_t s) { return Lookup("QENAGetDeviceInfo", 0x10000, s); },
       "QENAGetDeviceInfo", 0x10000},
      {"property answers", 1, [](uint32_t s) { return Lookup("QENAGetDeviceInfo", 0x1000000, s); },
       "QENAGetDeviceInfo", 0x1000000},
  };
}

// Seeds that once made a converter fail; each stays here after its fix.
const std::vector<RegressionCase> kRegressions = {
    {"property answers", 0xFDEC8366u, "a bookmark answer in unreadable memory lost the lookup's own copy of \"1\""},
};

}  // namespace

int main(int argc, char** argv) {
  phonetest::InstallCrashGuard();
  phonefuzz::Options options;
  if (!phonefuzz::ParseOptions(argc, argv, &options)) return 2;
  if (!Sim()) {
    std::fprintf(stderr, "fuzz_device_lookup: %s\n", Sim().error().c_str());
    return 2;
  }
  phonetest::EndTestProgram(phonefuzz::RunAll("fuzz_device_lookup", options, Converters(), kRegressions, 3000, Prepare, Finish,
                              [] { return g_problem; }, [] { return uint64_t{0}; }));
}
