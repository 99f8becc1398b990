#pragma once
// Where the phones of this process's world (World::Instance) live, decided once: in the
// world itself, or in the phone service that every program of the user's session shares
// (world.h says when which). The one place that knows both: the service libraries'
// frame, the control interface and the phone service reach the phones through PhonesOf
// and never ask which they got.
//
// Typical usage (under the world lock):
//   DecideWhereThePhonesLive(world);                 // the first call that needs phones
//   PhoneSource& phones = PhonesOf(world);           // this world's own, or the service's
//   if (phones.Read(serial, kPartCalls, &copy, &rc) == nullptr) ...
//
// Every function is called with the world lock held.
#include "phone_source.h"
#include "service_client.h"

namespace simphone {

class World;

// Decides it when nothing has: the service's phones when the service answers, nothing
// gave the world phones of its own first and SIMPHONE_SERVICE is not "off".
void DecideWhereThePhonesLive(World& world);
// Where the phones live (deciding it first).
PhoneSource& PhonesOf(World& world);
// The world's connection to the phone service (used while its phones are the service's).
ServiceClient& ServiceOf(World& world);
// The world takes phones of its own from now on; it leaves the service if it used it.
void TakeOwnPhones(World& world);

}  // namespace simphone
