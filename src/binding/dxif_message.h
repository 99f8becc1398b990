#pragma once
// The envelope every DXIF message record starts with. The rest of a record is
// message-specific; records live on the caller's stack, zero-filled before use, and the
// library writes the reply back into the same record.
#include <cstddef>
#include <cstdint>

namespace phoneapi {

using DxifLinkHandle = void*;

struct DxifMessageHeader {
  uint32_t size;        // size of the whole record in bytes
  uint32_t identifier;  // high byte names the service
};
static_assert(sizeof(DxifMessageHeader) == 8);
static_assert(offsetof(DxifMessageHeader, identifier) == 4);

// Kinds of "DXIFAPI_RegisterNotificationIF" and "KelRegisterNotification(IF)".
inline constexpr uint32_t kLinkRegister = 0x10;
inline constexpr uint32_t kLinkUnregister = 0x20;

}  // namespace phoneapi
