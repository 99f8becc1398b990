#pragma once
// Lets a handler be closed from inside one of its own notifications.
//
// A client may close its handle (or terminate the family) from a notification method,
// that is, on the handler's own worker thread while the worker is delivering a record.
// Destroying the handler there would free the object the worker is still running in.
// The close path therefore asks this module first: when the calling thread is the
// worker of `owner` and is inside a delivery, `destroy(owner)` is queued and runs on that
// thread right after the delivery returns; otherwise nothing is queued.
//
// Typical usage (the close path):
//   if (!DeferDestructionIfOwnWorker(dynamic_cast<void*>(handler), &DestroyHandler))
//       DestroyHandler(dynamic_cast<void*>(handler));
namespace phoneapi {

using DestroyFunction = void (*)(void* owner);

// `owner` is the most-derived address of the handler (dynamic_cast<void*>). Gives true
// when the destruction was deferred; the caller must then not touch the handler again.
bool DeferDestructionIfOwnWorker(void* owner, DestroyFunction destroy);

// When the calling thread is the worker of `owner` and is inside a delivery: the rest of
// the delivery's walk is skipped and the worker leaves its loop once the delivery
// returns, without letting go of its thread, so that whoever stops the worker later
// still waits for the thread to end before the handler goes. Gives true when it did so.
// (A stop on the worker itself cannot wait for its own thread; a handler destroyed
// afterwards on another thread would go while its worker is still inside the walk.)
bool EndOwnWorkerAfterDelivery(void* owner);

}  // namespace phoneapi
