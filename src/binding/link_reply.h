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
#include <tuple>

#include "binding/dxif_link.h"
#include "binding/kel_link.h"
#include "phoneapi.h"

namespace phoneapi {

// The reply of one request on `Link`, released with Link::Free(args...).
template <class Link, class... FreeArguments>
class LinkReply {
 public:
  LinkReply(Link& link, FreeArguments... arguments) : link_(link), arguments_(arguments...) {}
  ~LinkReply() { Release(); }
  LinkReply(const LinkReply&) = delete;
  LinkReply& operator=(const LinkReply&) = delete;

  // The library's free result the first time; RC_OK once released.
  uint32_t Release() {
    if (released_) return RC_OK;
    released_ = true;
    return std::apply([this](FreeArguments... arguments) { return link_.Free(arguments...); }, arguments_);
  }

 private:
  Link& link_;
  const std::tuple<FreeArguments...> arguments_;
  bool released_ = false;
};

// DXIFAPI_FreeMessage of the message record.
using DxifReply = LinkReply<DxifLink, DxifMessageHeader*>;
// KelFreeMessage of the record, with its message identifier.
using KelReply = LinkReply<KelLink, uint32_t, void*>;

}  // namespace phoneapi
