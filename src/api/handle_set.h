#pragma once
// The set of live handlers of one family, with rundown protection per handler.
//
// A handle is valid exactly while its address is a member of its family's set; Members()
// lists them in ascending address order. Each member counts the exported calls inside it:
// the call frame enters a handler only through AcquireCall (taken under the set's lock,
// without reading the memory the value points to) and leaves through ReleaseCall.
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
//   2. The closer runs the handler's close operation at once, beside the calls still
//      inside (their link closes under them and they return what the library gives).
//   3. The closer waits, bounded, for those calls to leave (WaitUntilIdle), then either
//      destroys the handler itself or, when calls are still inside, leaves the destruction
//      to the last one of them to leave (DestroyNowOrWhenIdle; ReleaseCall then destroys it
//      on the leaving thread).
// The handle base's destructor finally removes the member.
//
// Threading: every operation takes the set's lock only for the change of the set and
// never while handler code runs. The destruction in ReleaseCall runs after the lock has
// been left. A call leaves without the lock unless its member is being closed: the count
// of calls inside and the closing mark share one atomic word, so the last call out of a
// closing member sees the mark in the same step that counts it out, and only then takes
// the lock to wake the closer or to destroy the member itself.
//
// Members are found by hashing their address, so a lookup costs the same with a thousand
// handles open as with one; Members() sorts its snapshot for the ascending order.
#include <windows.h>

#include <cstdint>
#include <atomic>
#include <unordered_map>
#include <vector>

#include "api/family.h"
#include "base/locks.h"

namespace phoneapi {

class HandleSet {
 public:
  explicit HandleSet(Family family) : family_(family) {}
  HandleSet(const HandleSet&) = delete;
  HandleSet& operator=(const HandleSet&) = delete;

  // Handle-base constructor and destructor.
  void Insert(const void* handler);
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

  // CloseHandle and the close-all: marks an open member closing; false when it is not an
  // open member (gone, still being opened, or already being closed).
  bool BeginClose(const void* value);
  // OpenHandle, for a handler it built and does not hand out: marks the member closing
  // before it was ever opened (so nothing can hand it out or close it meanwhile); false
  // when it is not such a member.
  bool BeginCloseUnopened(const void* value);
  // Waits up to `timeoutMs` until no call is inside the member (or it is gone).
  void WaitUntilIdle(const void* value, uint32_t timeoutMs);
  // For a closing member: true when no call is inside, and the caller destroys it now;
  // otherwise false, and the last call to leave destroys it.
  bool DestroyNowOrWhenIdle(const void* value);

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
    bool handedOut = false;
    bool destroyWhenIdle = false;
    uint32_t Calls() const { return state.load() & kCallsMask; }
    bool Closing() const { return (state.load() & kClosing) != 0; }
  };
  static bool IsOpen(const Member& member) { return member.handedOut && !member.Closing(); }
  // The slow half of ReleaseCall: the last call out of a closing member.
  void LastCallLeftClosingMember(const void* value);

  const Family family_;
  mutable SrwLock lock_;
  CONDITION_VARIABLE idle_ = CONDITION_VARIABLE_INIT;
  // Node-based: a member's word stays where it is while the member exists.
  std::unordered_map<const void*, Member> members_;
};

// The process-wide set of `family`.
HandleSet& HandleSetOf(Family family);

}  // namespace phoneapi
