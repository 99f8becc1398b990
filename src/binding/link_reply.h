#pragma once
// The one owner of a reply: what a message library attached to a message record (a
// payload, blocks, strings), from the send that filled the record until it goes back to
// the library that made it. Released once: by Release, whose result the caller may
// report, or when the owner leaves scope on any other way out (an early return, an
// exception passing through). A processor fault would skip the destructor, so an owner is
// never held inside a fault guard: the readers of a reply run under guards of their own,
// on copies, and let nothing but a result out.
//
// Typical usage (inside the exchange that made the request):
//   RETURN_IF_NOT_OK(link_.Send(kKelElogFolder, &record));
//   KelReply reply(link_, kKelElogFolder, &record);
//   ... read the record ...
//   return reply.Release();                 // or let the scope end release it
#include <cstdint>

#include "binding/dxif_link.h"
#include "binding/kel_link.h"
#include "phoneapi.h"

namespace phoneapi {

class DxifReply {
 public:
  DxifReply(DxifLink& link, DxifMessageHeader* message) : link_(link), message_(message) {}
  ~DxifReply() { Release(); }
  DxifReply(const DxifReply&) = delete;
  DxifReply& operator=(const DxifReply&) = delete;

  // DXIFAPI_FreeMessage's result the first time; RC_OK once released.
  uint32_t Release() {
    if (message_ == nullptr) return RC_OK;
    DxifMessageHeader* const message = message_;
    message_ = nullptr;
    return link_.Free(message);
  }

 private:
  DxifLink& link_;
  DxifMessageHeader* message_;
};

class KelReply {
 public:
  KelReply(KelLink& link, uint32_t identifier, void* record) : link_(link), identifier_(identifier), record_(record) {}
  ~KelReply() { Release(); }
  KelReply(const KelReply&) = delete;
  KelReply& operator=(const KelReply&) = delete;

  // KelFreeMessage's result the first time; RC_OK once released.
  uint32_t Release() {
    if (record_ == nullptr) return RC_OK;
    void* const record = record_;
    record_ = nullptr;
    return link_.Free(identifier_, record);
  }

 private:
  KelLink& link_;
  const uint32_t identifier_;
  void* record_;
};

}  // namespace phoneapi
