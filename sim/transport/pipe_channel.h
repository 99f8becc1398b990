#pragma once
// One end of a message-mode pipe of the phone service, opened for overlapped I/O, with
// sends and receives that wait at most as long as their caller says: a peer that is
// stopped, hung or no longer reading costs a time-out, never a thread.
//
// Typical usage:
//   PipeChannel channel(std::move(pipe));
//   if (channel.Send(MakeFrame(kPing, 1, body), 3000) != PipeChannel::Io::kOk) ...;
//   std::vector<uint8_t> reply;
//   if (channel.Receive(&reply, sizeof(FrameHeader) + kMaxBody, 3000) != PipeChannel::Io::kOk) ...;
//
// Threading: one thread sends and one thread receives at a time (each has its own
// overlapped record). Shutdown may be called from any thread: it ends the I/O in
// progress on the other threads (they return kStopped) and every later call; the handle
// itself is closed by the destructor, once no thread can be inside a call.
#include <windows.h>

#include <cstdint>
#include <vector>

#include "handle_owner.h"

namespace simphone {

class PipeChannel {
 public:
  enum class Io {
    kOk,
    kTimeout,   // the peer did not take or send the message in time
    kClosed,    // the peer closed its end (or the pipe broke)
    kTooLarge,  // the message was larger than the receiver takes
    kStopped,   // Shutdown was called
  };

  explicit PipeChannel(UniqueHandle pipe);
  PipeChannel(const PipeChannel&) = delete;
  PipeChannel& operator=(const PipeChannel&) = delete;

  Io Send(const std::vector<uint8_t>& message, DWORD timeoutMs);
  // Reads one whole message of at most maxBytes (timeoutMs may be INFINITE).
  Io Receive(std::vector<uint8_t>* message, size_t maxBytes, DWORD timeoutMs);
  void Shutdown();
  bool IsShutDown() const { return ::WaitForSingleObject(stop_.get(), 0) == WAIT_OBJECT_0; }

  HANDLE handle() const { return pipe_.get(); }
  bool valid() const { return static_cast<bool>(pipe_) && static_cast<bool>(stop_); }

 private:
  // Waits for an overlapped operation begun on this pipe; cancels it on a time-out or a
  // shutdown and waits for the cancellation, so that `ov` is free when it returns.
  Io Complete(OVERLAPPED& ov, DWORD timeoutMs, DWORD* transferred, bool* moreData);

  UniqueHandle pipe_;
  UniqueHandle stop_;
  UniqueHandle readDone_;
  UniqueHandle writeDone_;
};

}  // namespace simphone
