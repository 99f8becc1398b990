#pragma once
// The set of live handlers of one family, with rundown protection per handler, and the
// steps by which a member is closed and destroyed.
//
// A handle is valid exactly while its address is a member of its family's set; Members()
// lists them in ascending address order. Each member counts the exported calls inside it:
// the call frame enters a handler only through AcquireCall (taken under the set's lock,
// without reading the memory the value points to) and leaves through ReleaseCall.
//
// A member records how it is closed when its handle base inserts it (its family's Close
// under the fault guard, handle_base.h), and it is destroyed through its handle base's
// virtual destructor (any_handle_base.h): the set closes and destroys any member itself,
// and so does the last call leaving one, without knowing its family.
//
// A handler enters the set when its handle base is constructed but is not open until it
// is handed to a client (MarkHandedOut, done by HandleOf once the client's variable holds
// the handle): while OpenHandle is still opening its link or storing the handle, no call
// can enter it and the close-all of a last Terminate leaves it alone, so it is never
// destroyed under the thread that is opening it. One that is not handed out (its Open
// failed, or the client's variable could not be written) is closed by OpenHandle through
// the same steps as a CloseHandle (BeginCloseUnopened), so it is closed once and destroyed
// once.
//
// Closing never destroys a handler under a running call, and never waits for ever:
//   1. BeginClose marks the member closing; from then on AcquireCall refuses it, as if it
//      were gone (new calls get RC_INVALID_HANDLE at once). Only one closer gets the mark.
//   2. The closer runs the handler's close operation at once (Close), beside the calls
//      still inside (their link closes under them and they return what the library gives).
//   3. The closer waits, bounded, for those calls to leave, then either destroys the
//      handler itself or, when calls are still inside, leaves the destruction to the last
//      one of them to leave (FinishClose; ReleaseCall then destroys it on the leaving
//      thread, in a COM apartment of its own as the close-all has one). On a worker thread
//      of the library the closer does not wait: such a call may be waiting for the very
//      notification that is closing. A handler kept for its service library
//      (any_handle_base.h) only leaves the set.
// CloseAndDestroy makes steps 2 and 3 under one deadline shared with the worker's stop (the
// worker's stop time-out, or an earlier deadline of the thread: SharedStopDeadline,
// notify/worker_thread.h).
// The handle base's destructor finally removes the member.
//
// Threading: every operation takes the set's lock only for the change of the set and
// never while handler code runs. A call leaves without the lock unless its member is
// being closed: the count of calls inside and the closing mark share one atomic word, so
// the last call out of a closing member sees the mark in the same step that counts it
// out, and only then takes the lock to wake the closer or to destroy the member itself.
//
// Members are found by hashing their address, so a lookup costs the same with a thousand
// handles open as with one; Members() sorts its snapshot for the ascending order.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "base/locks.h"
#include "handles/family.h"

namespace phoneapi {

// How a member is closed: its family's Close operation on the handler whose handle it is,
// under the fault guard; its result, or 0x80100010 for a fault or an exception.
using MemberClose = uint32_t (*)(void* handle);

class HandleSet {
 public:
  HandleSet() = default;
  HandleSet(const HandleSet&) = delete;
  HandleSet& operator=(const HandleSet&) = delete;

  // Handle-base constructor and destructor.
  void Insert(const void* handler, MemberClose close);
  void Remove(const void* handler);
  // OpenHandle hands the handler to its client: from now on it is an open member.
  void MarkHandedOut(const void* handler);

  // What a call entered through AcquireCall hands back to ReleaseCall.
  struct EnteredCall {
    const void* handle = nullptr;
    std::atomic<uint32_t>* state = nullptr;  // the member's word; null: nothing entered
  };

  // True when `value` is an open member (handed out, not closing). Never dereferences
  // `value`.
  bool Contains(const void* value) const;
  // Enters a call into an open member; an empty EnteredCall (nothing held) when it is not one.
  EnteredCall AcquireCall(const void* value);
  // Leaves a call entered by AcquireCall; the last call out of a member left to it
  // destroys the member.
  void ReleaseCall(const EnteredCall& call);

  // Step 1. CloseHandle and the close-all: marks an open member closing; false when it is
  // not an open member (gone, still being opened, or already being closed).
  bool BeginClose(const void* value);
  // OpenHandle, for a handler it built and does not hand out: marks the member closing
  // before it was ever opened (so nothing can hand it out or close it meanwhile); false
  // when it is not such a member.
  bool BeginCloseUnopened(const void* value);

  // Steps 2 and 3 for a member marked closing. The result is the close's result
  // (RC_NOTIFICATION_STILL_RUNNING when the worker was left inside a client's method), or
  // the destruction's failure code.
  uint32_t CloseAndDestroy(void* handle);
  // The two steps one by one, for the close-all, which closes every member first, then
  // waits for all their workers at once, then finishes each. Close gives the member's
  // close result; FinishClose waits up to `waitMs` and gives `closed`, or the
  // destruction's failure code. The destruction is guarded on its own, so the member is
  // destroyed whatever its close gave, a fault included.
  uint32_t Close(void* handle);
  uint32_t FinishClose(void* handle, uint32_t closed, uint32_t waitMs);

  // Members in ascending address order, closing ones included.
  std::vector<const void*> Members() const;
  size_t Size() const;
  // Calls inside a member now (0 when it is not a member); for tests and diagnostics.
  uint32_t CallsInside(const void* value) const;

 private:
  // The member's word: the calls inside in the low bits, the closing mark in the top bit.
  static constexpr uint32_t kClosing = 0x80000000u;
  static constexpr uint32_t kCallsMask = ~kClosing;

  struct Member {
    // Changed under the lock, except that a call leaving counts itself out without it.
    std::atomic<uint32_t> state{0};
    MemberClose close = nullptr;
    bool handedOut = false;
    bool destroyWhenIdle = false;
    uint32_t Calls() const { return state.load() & kCallsMask; }
    bool Closing() const { return (state.load() & kClosing) != 0; }
  };
  static bool IsOpen(const Member& member) { return member.handedOut && !member.Closing(); }
  // The slow half of ReleaseCall: the last call out of a closing member.
  void LastCallLeftClosingMember(const void* value);
  // Sleeps until no call is inside the closing member, at most `timeoutMs`.
  void WaitUntilIdle(const void* value, uint32_t timeoutMs);
  // For a closing member: true when no call is inside, and the caller destroys it now;
  // otherwise false, and the last call to leave destroys it.
  bool DestroyNowOrWhenIdle(const void* value);
  // Destroys a closed member under the fault guard (a member kept for its service library
  // only leaves the set); RC_OK or the guard's code.
  uint32_t Destroy(void* handle);

  mutable SrwLock lock_;
  CONDITION_VARIABLE idle_ = CONDITION_VARIABLE_INIT;
  // Node-based: a member's word stays where it is while the member exists.
  std::unordered_map<const void*, Member> members_;
};

// The process-wide set of `family`.
HandleSet& HandleSetOf(Family family);

}  // namespace phoneapi
