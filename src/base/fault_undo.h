#pragma once
// Releases that a processor fault cannot skip.
//
// A processor fault (or a foreign exception) caught by __except leaves the frames in
// between without running their destructors. An object whose release must happen on
// every way out (a call counted inside a service library, say) derives from FaultUndo:
// while it lives it is listed on its thread, and each guard that catches such a fault
// (GuardedCall, the exported-call frame) runs Undo() of every object listed since the
// guard was entered, innermost first. It does so in its exception filter, which runs
// before the faulting frames are unwound: the objects still exist then, where by the
// time the __except block runs their stack has been given up and may be overwritten by
// the very calls that undo them. On the normal way out, and when a C++ exception passes,
// the object's destructor makes the release as usual.
//
// Typical usage:
//   class CountedCall : public FaultUndo {
//    public:
//     ~CountedCall() { Release(); }
//    private:
//     void Undo() override { Release(); }
//   };
//   // A guard:  FaultUndo* mark = FaultUndo::Innermost();  __try { ... }
//   //           __except (FaultUndo::UndoAboveAndHandle(mark)) { ... }
//
// An object may outlive the guard that undid it (one held in a frame outside the guard):
// its destructor then finds it Undone() and must not release again.
//
// Objects are listed and unlisted on their own thread only; they never move.
namespace phoneapi {

class FaultUndo {
 public:
  FaultUndo(const FaultUndo&) = delete;
  FaultUndo& operator=(const FaultUndo&) = delete;

  // The innermost object listed on this thread, for a guard to keep as its mark.
  static FaultUndo* Innermost();
  // Runs Undo() of every object listed above `mark` on this thread, innermost first, and
  // unlists them; gives EXCEPTION_EXECUTE_HANDLER. The exception filter of a guard.
  static int UndoAboveAndHandle(FaultUndo* mark);

 protected:
  FaultUndo();
  ~FaultUndo();
  // The release that the destructor would have made.
  virtual void Undo() = 0;
  // True once a guard has run Undo(): the destructor then has nothing left to release.
  bool Undone() const { return undone_; }

 private:
  FaultUndo* outer_;
  bool undone_ = false;
};

}  // namespace phoneapi
