/*
 * Holds the module handle in one atomic, so reading it needs no lock.
 */
#include "api/module_handle.h"

#include <atomic>

namespace phoneapi {
namespace {
std::atomic<HMODULE> g_module{nullptr};
}  // namespace

void StoreLibraryModule(HMODULE module) { g_module.store(module); }
HMODULE LibraryModule() { return g_module.load(); }

}  // namespace phoneapi
