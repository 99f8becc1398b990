#include "notify/deferred_destruction.h"

namespace phoneapi {

// Placeholder until the worker thread exists: no thread is ever a delivering worker.
bool DeferDestructionIfOwnWorker(void*, DestroyFunction) { return false; }

}  // namespace phoneapi
