#pragma once
// The body of a worker thread, as a table of operations the thread runs. Each receives the
// identifier of the calling thread and gives a 32-bit result code.
#include <cstdint>

namespace phoneapi {

class CKelThreadTask {
 public:
  // Runs on the new thread before Run.
  virtual uint32_t OnThreadStart(uint32_t threadId) = 0;
  // Runs on the thread after Run, also when Run ended by an exception.
  virtual uint32_t OnThreadEnd(uint32_t threadId) = 0;
  // The thread body.
  virtual uint32_t Run(uint32_t threadId) = 0;
  // The work event was signalled.
  virtual uint32_t OnWorkEvent(uint32_t threadId) = 0;
  // The second event was signalled.
  virtual uint32_t OnSecondEvent(uint32_t threadId) = 0;
  // A wait timed out; a negative result (as a signed value) ends the wait loop.
  virtual uint32_t OnWaitTimeout(uint32_t threadId) = 0;
  virtual ~CKelThreadTask() = default;
};

}  // namespace phoneapi
