#pragma once
// The concurrency storms. Each runs bounded in rounds and in time, prints its line of the
// table and gives true when no invariant was broken.
#include "storm_support.h"

namespace storm {

// Client threads open, operate, register and close on both phones and in every family
// while the phones push notifications.
bool OpenOperateCloseStorm(const StormSize& size);
// Clients close their handle from inside one of its notifications.
bool CloseInsideNotificationStorm(const StormSize& size);
// The last Terminate of a family while client threads are inside its handlers.
bool LastTerminateStorm(const StormSize& size);
// A second process asks for unload and reload of the service libraries while calls run.
bool UnloadReloadStorm(const StormSize& size);
// The request events signalled at random, in every pattern, while calls run.
bool RequestEventStorm(const StormSize& size);
// Notifications register and unregister interfaces of their own handle.
bool RegistrationInsideNotificationStorm(const StormSize& size);
// Notification methods that wait for their client's main thread while it calls the
// library, and one that blocks past the worker's stop time-out.
bool MainThreadStorm(const StormSize& size);

// Initialize and Terminate of one family, checked.
void InitializeFamily(StormRun& run, Family family);
// The family's Terminate; a last one made on a worker thread (from inside a notification)
// abandons the workers of other handles at once and may say that one of them was inside a
// method (RC_NOTIFICATION_STILL_RUNNING): `fromInsideANotification` allows that.
void TerminateFamily(StormRun& run, Family family, bool fromInsideANotification = false);

}  // namespace storm
