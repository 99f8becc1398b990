// The registry helper points the library at the simulated service DLLs.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "../../sim/include/simphone_loader.h"

namespace {

// Gives an empty string when the value is missing, is not a plain string or does not fit the
// buffer, so a failed read shows up as a mismatch in the comparison.
std::string ReadValue(const char* name) {
  char buf[MAX_PATH] = {};
  DWORD size = sizeof buf;
  if (RegGetValueA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tandemy\\API\\", name, RRF_RT_REG_SZ, nullptr, buf, &size) != ERROR_SUCCESS)
    return {};
  return buf;
}

TEST(RegistryInstallTest, ValuesNameTheThreeServiceDlls) {
  SimPhone sim = SimPhone::LoadBesideProgram();
  ASSERT_TRUE(sim) << sim.error();
  char folder[MAX_PATH];
  ASSERT_EQ(sim.module_folder(folder, sizeof folder), SIM_OK);
  ASSERT_EQ(sim.install_registry(nullptr), SIM_OK);
  // The file name is appended directly, so module_folder must return a path that ends in a
  // separator.
  EXPECT_EQ(ReadValue("OVMAPI64"), std::string(folder) + "QenAPI64.dll");
  EXPECT_EQ(ReadValue("DXIFAPI"), std::string(folder) + "TDMY_DXIFAPI.dll");
  EXPECT_EQ(ReadValue("KelAPI64"), std::string(folder) + "KelAPI64.dll");
  // The named files load.
  for (const char* v : {"OVMAPI64", "DXIFAPI", "KelAPI64"}) {
    // Loading also proves that the file exists and fits this process.
    HMODULE m = LoadLibraryA(ReadValue(v).c_str());
    EXPECT_NE(m, nullptr) << v;
    if (m) FreeLibrary(m);
  }
}

}  // namespace
