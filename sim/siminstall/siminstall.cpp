// siminstall: points the registry at the simulated service DLLs (used by the demo).
//   siminstall.exe [FOLDER]   FOLDER defaults to the folder of this program
#include <cstdio>
#include <string>

#include "../include/simphone_loader.h"

int main(int argc, char** argv) {
  std::string self = SimPhone::ProgramFolder();
  SimPhone sim = SimPhone::Load(self);
  if (!sim) {
    fprintf(stderr, "siminstall: %s\n", sim.error().c_str());
    return 2;
  }
  std::string folder = argc > 1 ? argv[1] : self;
  uint32_t rc = sim.install_registry(folder.c_str());
  if (rc != SIM_OK) {
    fprintf(stderr, "siminstall: writing HKLM\\SOFTWARE\\Tandemy\\API\\ failed (0x%08X)\n", rc);
    return 1;
  }
  printf("Registry points at the simulated service libraries in %s\n", folder.c_str());
  return 0;
}
