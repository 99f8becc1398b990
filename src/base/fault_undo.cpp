#include "base/fault_undo.h"

#include <windows.h>

namespace phoneapi {
namespace {

thread_local FaultUndo* tlsInnermost = nullptr;

}  // namespace

FaultUndo::FaultUndo() : outer_(tlsInnermost) { tlsInnermost = this; }

// Objects end in the reverse order of their making, so this one is the innermost.
FaultUndo::~FaultUndo() {
  if (!undone_) tlsInnermost = outer_;
}

FaultUndo* FaultUndo::Innermost() { return tlsInnermost; }

int FaultUndo::UndoAboveAndHandle(FaultUndo* mark) {
  while (tlsInnermost != nullptr && tlsInnermost != mark) {
    FaultUndo* undo = tlsInnermost;
    tlsInnermost = undo->outer_;
    undo->undone_ = true;
    undo->Undo();
  }
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace phoneapi
