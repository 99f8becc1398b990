#pragma once
// The Kel connection of one handler: one connection to one Z7 phone, and the calls every
// Kel handler makes on it. Message identifiers travel beside the record, never in it.
// Like DxifLink, the connection is closed only by the handler's Close, which unsubscribes
// and unregisters first.
//
// Typical usage (a handler's Open):
//   if (uint32_t rc = connection_.Open(serial, media)) return rc;
//   StartWorker();
//   if (uint32_t rc = connection_.RegisterNotification(this)) return rc;
//   return connection_.Subscribe(0x10C);
#include <atomic>
#include <cstdint>

#include "binding/kel_message.h"
#include "binding/kel_notify.h"

namespace phoneapi {

class KelLink {
 public:
  // Opens the connection to the phone; 0 means open.
  uint32_t Open(const wchar_t* serialNumber, uint32_t* media);
  // Registers the handler's callback interface; the library calls it from then on.
  uint32_t RegisterNotification(IKelNotify* notification);
  // After this, incoming messages with the identifier reach MessageArrived.
  uint32_t Subscribe(uint32_t messageIdentifier);
  // Sends a request; returns when the reply has been written into the same record.
  uint32_t Send(uint32_t messageIdentifier, void* record);
  // Releases every block and string the record then points to, whoever allocated them.
  // `reached` says whether the library's free was called at all (it was not when the
  // library is not loaded or lacks the entry point): only then did it see the record.
  uint32_t Free(uint32_t messageIdentifier, void* record);
  uint32_t Free(uint32_t messageIdentifier, void* record, bool& reached);
  uint32_t Unsubscribe(uint32_t messageIdentifier);
  uint32_t UnregisterNotification(IKelNotify* notification);
  // Closes the connection; on 0 the handle is cleared, otherwise it stays open.
  uint32_t Close();

  bool IsOpen() const { return connection_.load() != nullptr; }
  KelConnectionHandle handle() const { return connection_.load(); }

 private:
  // Written by Open and a successful Close; Close may run beside the other calls.
  std::atomic<KelConnectionHandle> connection_{nullptr};
};

}  // namespace phoneapi
