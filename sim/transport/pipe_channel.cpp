#include "pipe_channel.h"

#include <algorithm>

namespace simphone {

namespace {

constexpr size_t kReadChunk = 64 * 1024;

bool IsClosedError(DWORD error) {
  return error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED || error == ERROR_NO_DATA ||
         error == ERROR_INVALID_HANDLE || error == ERROR_HANDLE_EOF;
}

}  // namespace

PipeChannel::PipeChannel(UniqueHandle pipe)
    : pipe_(std::move(pipe)),
      stop_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      readDone_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      writeDone_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

void PipeChannel::Shutdown() {
  if (!stop_) return;
  ::SetEvent(stop_.get());
  if (pipe_) ::CancelIoEx(pipe_.get(), nullptr);
}

PipeChannel::Io PipeChannel::Complete(OVERLAPPED& ov, DWORD timeoutMs, DWORD* transferred, bool* moreData) {
  HANDLE waits[2] = {ov.hEvent, stop_.get()};
  const DWORD woke = ::WaitForMultipleObjects(2, waits, FALSE, timeoutMs);
  Io outcome = Io::kOk;
  if (woke != WAIT_OBJECT_0) {
    outcome = woke == WAIT_OBJECT_0 + 1 ? Io::kStopped : Io::kTimeout;
    ::CancelIoEx(pipe_.get(), &ov);
  }
  // Waits for the operation itself to end (at once after a cancellation), so that the
  // system no longer writes into `ov` or the buffer when this returns.
  if (::GetOverlappedResult(pipe_.get(), &ov, transferred, TRUE)) return outcome;
  const DWORD error = ::GetLastError();
  if (error == ERROR_MORE_DATA) {
    *moreData = true;
    return outcome;
  }
  if (outcome != Io::kOk) return outcome;
  return IsClosedError(error) || error == ERROR_OPERATION_ABORTED ? (IsShutDown() ? Io::kStopped : Io::kClosed)
                                                                    : Io::kClosed;
}

PipeChannel::Io PipeChannel::Send(const std::vector<uint8_t>& message, DWORD timeoutMs) {
  if (!valid()) return Io::kClosed;
  if (IsShutDown()) return Io::kStopped;
  OVERLAPPED ov{};
  ov.hEvent = writeDone_.get();
  ::ResetEvent(ov.hEvent);
  DWORD written = 0;
  if (!::WriteFile(pipe_.get(), message.data(), static_cast<DWORD>(message.size()), nullptr, &ov)) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_IO_PENDING) return IsShutDown() ? Io::kStopped : Io::kClosed;
  }
  bool moreData = false;
  Io outcome = Complete(ov, timeoutMs, &written, &moreData);
  if (outcome == Io::kOk && written != message.size()) outcome = Io::kClosed;
  return outcome;
}

PipeChannel::Io PipeChannel::Receive(std::vector<uint8_t>* message, size_t maxBytes, DWORD timeoutMs) {
  message->clear();
  if (!valid()) return Io::kClosed;
  if (IsShutDown()) return Io::kStopped;
  const ULONGLONG deadline = timeoutMs == INFINITE ? 0 : ::GetTickCount64() + timeoutMs;
  for (;;) {
    // The part of a message larger than one chunk comes in further reads of the same
    // message; the pipe says how much of it is left before any of it is taken.
    size_t want = kReadChunk;
    if (!message->empty()) {
      DWORD left = 0;
      if (!::PeekNamedPipe(pipe_.get(), nullptr, 0, nullptr, nullptr, &left)) return Io::kClosed;
      if (message->size() + left > maxBytes) return Io::kTooLarge;
      want = std::max<size_t>(left, 1);
    }
    const size_t at = message->size();
    message->resize(at + want);
    OVERLAPPED ov{};
    ov.hEvent = readDone_.get();
    ::ResetEvent(ov.hEvent);
    DWORD got = 0;
    bool moreData = false;
    Io outcome = Io::kOk;
    if (!::ReadFile(pipe_.get(), message->data() + at, static_cast<DWORD>(want), nullptr, &ov)) {
      const DWORD error = ::GetLastError();
      if (error != ERROR_IO_PENDING && error != ERROR_MORE_DATA) return IsShutDown() ? Io::kStopped : Io::kClosed;
    }
    DWORD wait = INFINITE;
    if (timeoutMs != INFINITE) {
      const ULONGLONG now = ::GetTickCount64();
      wait = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
    }
    outcome = Complete(ov, wait, &got, &moreData);
    message->resize(at + got);
    if (outcome != Io::kOk) return outcome;
    if (!moreData) return message->size() > maxBytes ? Io::kTooLarge : Io::kOk;
    if (message->size() > maxBytes) return Io::kTooLarge;
  }
}

}  // namespace simphone
