#pragma once
// simphonesvc.exe runs the phone service through simphone.dll beside it: the service's
// world is the same code as every program's. Internal to sim/ (built together).
namespace simphone {

// The exported entry of simphone.dll that runs the service; its result is the program's
// exit status (serve.cpp lists them).
using ServeEntry = int (*)(int argc, wchar_t** argv);
constexpr char kServeEntryName[] = "simphone_serve";

}  // namespace simphone
