#pragma once
// Counts the task-memory allocations (system strings included, with the string cache
// off) made while it is registered and not yet freed, so a test can see that a call
// left nothing allocated behind. Frees of memory allocated before registration are not
// counted. The platform keeps a spy that still sees live allocations registered after
// the revoke, so the spy is one object for the whole process.
#include <windows.h>
#include <objidl.h>

namespace phonetest {

class AllocationSpy final : public IMallocSpy {
 public:
  // The process's one spy.
  static AllocationSpy& Instance() {
    static AllocationSpy spy;
    return spy;
  }

  // Registers the spy and starts counting from zero; false when the platform refuses.
  bool Start() {
    live_ = 0;
    return ::CoRegisterMallocSpy(this) == S_OK;
  }
  // The allocations made since Start and not freed, while still counting.
  LONG Live() const { return live_; }
  // Revokes the spy; the allocations made since Start and not freed.
  LONG Stop() {
    ::CoRevokeMallocSpy();
    return live_;
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IMallocSpy) {
      *out = static_cast<IMallocSpy*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  SIZE_T STDMETHODCALLTYPE PreAlloc(SIZE_T bytes) override { return bytes; }
  void* STDMETHODCALLTYPE PostAlloc(void* actual) override {
    if (actual != nullptr) ::InterlockedIncrement(&live_);
    return actual;
  }
  void* STDMETHODCALLTYPE PreFree(void* request, BOOL spied) override {
    if (request != nullptr && spied) ::InterlockedDecrement(&live_);
    return request;
  }
  void STDMETHODCALLTYPE PostFree(BOOL) override {}
  SIZE_T STDMETHODCALLTYPE PreRealloc(void* request, SIZE_T bytes, void** newRequest, BOOL) override {
    *newRequest = request;
    return bytes;
  }
  void* STDMETHODCALLTYPE PostRealloc(void* actual, BOOL) override { return actual; }
  void* STDMETHODCALLTYPE PreGetSize(void* request, BOOL) override { return request; }
  SIZE_T STDMETHODCALLTYPE PostGetSize(SIZE_T actual, BOOL) override { return actual; }
  void* STDMETHODCALLTYPE PreDidAlloc(void* request, BOOL) override { return request; }
  int STDMETHODCALLTYPE PostDidAlloc(void*, BOOL, int actual) override { return actual; }
  void STDMETHODCALLTYPE PreHeapMinimize() override {}
  void STDMETHODCALLTYPE PostHeapMinimize() override {}

 private:
  AllocationSpy() = default;
  volatile LONG live_ = 0;
};

}  // namespace phonetest
