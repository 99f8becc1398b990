#include "phone_choice.h"

#include <memory>

#include "local_phones.h"
#include "remote_phones.h"
#include "world.h"

namespace simphone {

namespace {

// The two homes of the phones, made once for the process's world and never destroyed (the
// service's event thread may still deliver through them while the process exits).
struct Homes {
  explicit Homes(World& world)
      : local(world), client(world.lock, [&world](const Announcement& a) { world.Publish(a); }), remote(client) {}
  LocalPhones local;
  ServiceClient client;
  RemotePhones remote;
};

Homes& HomesOf(World& world) {
  static Homes* homes = new Homes(world);
  return *homes;
}

bool ServiceTurnedOff() {
  wchar_t value[8] = {};
  const DWORD n = ::GetEnvironmentVariableW(L"SIMPHONE_SERVICE", value, 8);
  return n > 0 && n < 8 && std::wstring(value) == L"off";
}

}  // namespace

void DecideWhereThePhonesLive(World& world) {
  if (world.mode != WorldMode::kUndecided) return;
  if (world.shaped || ServiceTurnedOff()) {
    world.mode = WorldMode::kProcess;
    return;
  }
  world.mode = HomesOf(world).client.Connect() ? WorldMode::kShared : WorldMode::kProcess;
}

PhoneSource& PhonesOf(World& world) {
  DecideWhereThePhonesLive(world);
  Homes& homes = HomesOf(world);
  if (world.mode == WorldMode::kShared) return homes.remote;
  return homes.local;
}

ServiceClient& ServiceOf(World& world) { return HomesOf(world).client; }

void TakeOwnPhones(World& world) {
  if (world.mode == WorldMode::kShared) ServiceOf(world).Disconnect("this program took phones of its own (sim_reset)");
  if (world.mode != WorldMode::kServing) world.mode = WorldMode::kProcess;
  world.shaped = true;
}

}  // namespace simphone
