#pragma once
// Enters COM on the calling thread for the lifetime of the object: the multithreaded
// apartment, or the single-threaded one when the thread already belongs to an apartment of
// that kind. Every successful CoInitializeEx (S_OK, or S_FALSE when COM was already
// initialized on the thread) is balanced by one CoUninitialize when the object goes;
// a failed one is not.
//
// Typical usage (a thread that calls into service libraries or client interfaces):
//   ComApartment com;                                  // the close-all, a worker thread
//   ComApartment com(COINIT_SPEED_OVER_MEMORY);        // extra COINIT flags
#include <windows.h>
#include <objbase.h>

namespace phoneapi {

class ComApartment {
 public:
  explicit ComApartment(DWORD extraFlags = 0) {
    result_ = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED | extraFlags);
    if (result_ == RPC_E_CHANGED_MODE) result_ = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | extraFlags);
  }
  ~ComApartment() {
    if (SUCCEEDED(result_)) ::CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  HRESULT result_;
};

}  // namespace phoneapi
