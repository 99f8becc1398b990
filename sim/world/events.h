#pragma once
// What the control interface makes a phone do: the phone's state changes, then the phone
// announces it (World::Announce); the caller holds the world lock. The mutated and raw
// messages are this process's own: they reach its links only, whoever holds the phones.
#include <string>

#include "world.h"

namespace simphone {

uint32_t InjectIncomingCall(World& w, Phone& phone, const std::wstring& number, uint8_t callType, uint32_t* callId);
uint32_t InjectCallState(World& w, Phone& phone, uint8_t id, uint8_t state, uint8_t detail, uint32_t cause);
uint32_t InjectShortCallMessage(World& w, Phone& phone, uint32_t message, uint8_t idByte, uint8_t flag, uint16_t cause);
uint32_t InjectLinkNotice(World& w, Phone& phone);
uint32_t InjectLogChange(World& w, Phone& phone, uint32_t entryId, uint32_t change, uint32_t position);
// A message built by the reply mutator from seed (reply_mutator.h).
uint32_t InjectMutated(World& w, const std::wstring& serial, uint32_t library, uint32_t message, uint64_t seed);
uint32_t InjectRaw(World& w, const std::wstring& serial, uint32_t library, uint32_t message, const void* record,
                   uint32_t size);

}  // namespace simphone
