#pragma once
// One request and its reply on a connection to the phone service, checked as frame.h
// describes: the reply must be that request's, or the exchange fails with a text that
// says in plain words what went wrong (the caller then closes the connection).
//
// Typical usage:
//   std::vector<uint8_t> message;
//   ReceivedFrame reply;
//   std::string why = Exchange(channel, kStatus, 7, {}, 3000, &message, &reply);
//   if (!why.empty()) ... the connection is useless: close it ...
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frame.h"
#include "pipe_channel.h"

namespace simphone {

// What a send or a receive that did not complete means, after "the phone service ".
std::string IoText(PipeChannel::Io io, DWORD timeoutMs);
// Whether the text of a failed exchange says that the service did not answer in time
// (a hung service: worth waiting a moment before trying again), not that it answered
// wrongly or closed the connection.
bool TimedOut(const std::string& why);

// The request is sent and its reply read within timeoutMs in all.
std::string Exchange(PipeChannel& channel, uint16_t kind, uint32_t sequence, const std::vector<uint8_t>& body,
                     DWORD timeoutMs, std::vector<uint8_t>* message, ReceivedFrame* reply);

// The greeting that opens a connection: its role, this process, and for the event
// connection the call connection's client id and token.
struct Greeting {
  uint32_t servicePid = 0;
  uint32_t clientId = 0;
  uint64_t token = 0;
};
std::string Hello(PipeChannel& channel, uint32_t role, uint32_t clientId, uint64_t token, DWORD timeoutMs,
                  Greeting* greeting);

}  // namespace simphone
