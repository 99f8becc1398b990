#pragma once
// Initializes COM for the calling thread for the lifetime of the object: the
// multithreaded apartment, or the single-threaded one when the thread already belongs
// to an apartment of that kind. Uninitializes only what it initialized.
#include <windows.h>
#include <objbase.h>

namespace phoneapi {

class ComApartment {
 public:
  ComApartment() {
    result_ = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (result_ == RPC_E_CHANGED_MODE) result_ = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  }
  ~ComApartment() {
    if (result_ == S_OK || result_ == S_FALSE) ::CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  HRESULT result_;
};

}  // namespace phoneapi
