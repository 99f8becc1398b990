#pragma once
// The exchange kit of a message library: one request on a link and everything its reply
// needs, as one owner. It holds the library for the whole exchange (ServiceExchange, so
// that an unload request waits for the release and every reply goes back to the library
// that made it), sends the request, has the reply read in one of the two ways below, and
// releases the reply once: by Release, whose result the caller may report, or when the
// owner leaves scope on any other way out (an early return, an exception passing through).
// A processor fault would skip the destructor, so an owner is never held inside a fault
// guard; ReadGuarded is the guard, around the reader alone.
//
// One owner serves any number of requests on the same record in turn (a folder walk):
// each Send takes the reply over, each Release gives it back.
//
// Typical usage:
//   DxifExchange exchange(link_, &message.header);
//   RETURN_IF_NOT_OK(exchange.Send());                     // the reply is the owner's
//   const uint32_t read = exchange.ReadGuarded([&] { return FillClientRecord(message, info); });
//   const uint32_t freed = exchange.Release();
//   return read != RC_OK ? read : freed;
//
//   KelExchange exchange(link_, kKelCallCreate, &message);
//   const uint32_t sent = exchange.Send(ReplyAfter::kAnySend);   // released whatever the send gave
//   bool reached = false;
//   exchange.Release(reached);                             // did the library's free see the record?
//
// Threading: made and used on one thread, like the ServiceExchange it holds.
#include <cstdint>
#include <tuple>

#include "base/fault_guard.h"
#include "binding/dxif_link.h"
#include "binding/kel_link.h"
#include "binding/service_binding.h"
#include "phoneapi.h"

namespace phoneapi {

// When a request's reply belongs to the owner: after a successful send only (a failed one
// attached nothing), or whatever the send gave (the record carries blocks the library's
// free releases, or the library may attach blocks to a failed reply).
enum class ReplyAfter { kSuccess, kAnySend };

// One request of `Link` on the record that `message` names (its Send and Free arguments).
template <class Link, class... Message>
class [[nodiscard]] LinkExchange {
 public:
  LinkExchange(Link& link, Message... message) : library_(Link::Binding()), link_(link), message_(message...) {}
  ~LinkExchange() { Release(); }
  LinkExchange(const LinkExchange&) = delete;
  LinkExchange& operator=(const LinkExchange&) = delete;

  // Sends the request; from then on the reply is this owner's, as `after` says.
  uint32_t Send(ReplyAfter after = ReplyAfter::kSuccess) {
    const uint32_t sent = std::apply([this](Message... m) { return link_.Send(m...); }, message_);
    held_ = sent == RC_OK || after == ReplyAfter::kAnySend;
    return sent;
  }

  // Runs `read()` on the reply under the fault guard, for a reader that reads the reply's
  // memory directly or writes the client's record: it holds no object with a destructor (a
  // fault skips them) and allocates only once nothing more can fault. Its result (RC_OK
  // for one without), or 0x80100010 for a fault or an exception.
  template <class Read>
  uint32_t ReadGuarded(Read&& read) {
    return GuardedCall(read);
  }
  // Runs `convert()`, a converter from the reply to records that holds owners (the records
  // it makes) and reads the reply only through the guarded readers of base/foreign_memory.h,
  // under the C++ catch alone: its owners are released as an exception passes. Its result,
  // or 0x80100010 for an exception (std::bad_alloc among them).
  template <class Convert>
  uint32_t ConvertReply(Convert&& convert) {
    return CatchAsResult(convert);
  }

  // A reply that holds nothing of the library's (a read of device information without
  // payload): nothing is released.
  void NothingToRelease() { held_ = false; }

  // Gives the reply back to the library: its free result the first time, RC_OK when there
  // is nothing to give back. `reached` says whether the library's free was called at all:
  // only then did it see the record (and blocks of our own in it).
  uint32_t Release(bool& reached) {
    reached = false;
    if (!held_) return RC_OK;
    held_ = false;
    return std::apply([&](Message... m) { return link_.Free(m..., reached); }, message_);
  }
  uint32_t Release() {
    bool reached = false;
    return Release(reached);
  }

 private:
  ServiceExchange library_;  // first: the library is held from before the send to after the release
  Link& link_;
  const std::tuple<Message...> message_;
  bool held_ = false;
};

// A request on a DXIF link: DXIFAPI_SendMessage and DXIFAPI_FreeMessage of the record.
using DxifExchange = LinkExchange<DxifLink, DxifMessageHeader*>;
// A request on a Kel connection: KelSendMessage and KelFreeMessage of the record, with its
// message identifier.
using KelExchange = LinkExchange<KelLink, uint32_t, void*>;

}  // namespace phoneapi
