#pragma once
// One family's client session with one phone: Initialize(10), OpenHandle for the serial
// number and media of the command line, and on the way out CloseHandle and Terminate.
// The report receives the phone line (with the media the library chose and wrote back)
// and, when a step fails, that step's result code.
//
// Typical usage (a command):
//   PhoneSession<DeviceInfoFamily> session(invocation);
//   if (!session.open()) return;                    // the report holds why
//   invocation.report.Result("DIAPI_GetBatteryInfo", getBattery(session.handle(), 0, &a, &b));
#include <cstdint>
#include <utility>

#include "command.h"
#include "phone_library.h"
#include "report.h"
#include "simphone.h"

namespace phonectl {

// The handle type a family's OpenHandle hands out through its last argument.
template <typename R, typename A, typename B, typename C, typename H>
H HandleTypeOf(R (*)(A, B, C, H*));

// The four lifecycle exports of a family, by type and name.
#define PHONECTL_FAMILY(Traits, prefix)                                      \
  struct Traits {                                                            \
    using Initialize = decltype(&::prefix##_Initialize);                     \
    using Terminate = decltype(&::prefix##_Terminate);                       \
    using OpenHandle = decltype(&::prefix##_OpenHandle);                     \
    using CloseHandle = decltype(&::prefix##_CloseHandle);                   \
    using Handle = decltype(HandleTypeOf(std::declval<OpenHandle>()));       \
    static constexpr const char* kInitialize = #prefix "_Initialize";        \
    static constexpr const char* kTerminate = #prefix "_Terminate";          \
    static constexpr const char* kOpenHandle = #prefix "_OpenHandle";        \
    static constexpr const char* kCloseHandle = #prefix "_CloseHandle";      \
  }

PHONECTL_FAMILY(DeviceInfoFamily, DIAPI);
PHONECTL_FAMILY(DeviceControlFamily, DCAPI);
PHONECTL_FAMILY(CallControlFamily, CCAPI);
PHONECTL_FAMILY(EventLogFamily, ELOGAPI);

// The interface version phonectl is written for.
inline constexpr uint32_t kInterfaceVersion = 10;

template <typename Family>
class PhoneSession {
 public:
  explicit PhoneSession(const Invocation& invocation) : invocation_(invocation) {
    const PhoneLibrary& library = invocation.library;
    terminate_ = library.Resolve<typename Family::Terminate>(Family::kTerminate);
    closeHandle_ = library.Resolve<typename Family::CloseHandle>(Family::kCloseHandle);
    auto initialize = library.Resolve<typename Family::Initialize>(Family::kInitialize);
    auto openHandle = library.Resolve<typename Family::OpenHandle>(Family::kOpenHandle);

    uint32_t media = invocation.phone.media;
    uint32_t rc = initialize(kInterfaceVersion, nullptr);
    if (rc != 0) {
      invocation.report.Phone(invocation.phone.serial, invocation.phone.media, std::nullopt, false);
      invocation.report.Result(Family::kInitialize, rc);
      return;
    }
    initialized_ = true;
    rc = openHandle(invocation.phone.serial.c_str(), &media, 0, &handle_);
    open_ = rc == 0;
    invocation.report.Phone(invocation.phone.serial, invocation.phone.media, media, open_);
    if (!open_) invocation.report.Result(Family::kOpenHandle, rc);
    // The simulated device-management library's code for a serial number it does not know.
    if (rc == SIM_E_UNKNOWN_PHONE) {
      invocation.report.Hint(kListThePhones);
    }
  }

  // Closes the handle and counts the client out; a failing close is reported only when
  // the command had succeeded, so that the first failure stays the one shown.
  ~PhoneSession() {
    if (open_) {
      uint32_t rc = closeHandle_(handle_);
      if (rc != 0 && invocation_.report.succeeded()) invocation_.report.Result(Family::kCloseHandle, rc);
    }
    if (initialized_) terminate_(nullptr);
  }

  PhoneSession(const PhoneSession&) = delete;
  PhoneSession& operator=(const PhoneSession&) = delete;

  bool open() const { return open_; }
  typename Family::Handle handle() const { return handle_; }

 private:
  const Invocation& invocation_;
  typename Family::Terminate terminate_ = nullptr;
  typename Family::CloseHandle closeHandle_ = nullptr;
  typename Family::Handle handle_{};
  bool initialized_ = false;
  bool open_ = false;
};

}  // namespace phonectl
