// The rows of the bad-input matrix, one builder per family (see bad_input_matrix.h): each
// row an export, a case and the code the export's check order gives for it.
#include <climits>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "bad_input_matrix.h"

namespace phonetest {
namespace matrix {

// Initialize, Terminate and GetAPIVersion of every family.
void BadInputMatrixTest::AddLifecycleRows() {
  // The two pointers are held in locals and copied into the row callables, so a row does not
  // depend on this function's frame. They give the same code in the Terminate rows because a
  // reserved pointer is refused for being non-null, not for what it points to.
  void* readable = ReadableNonHandle();
  void* unreadable = Unreadable();
  for (Family family : kFamilies) {
    const FamilyExports& e = ExportsOf(family);
    const std::string initialize = std::string(e.prefix) + "_Initialize";
    // A factory for row bodies: calling init fixes the arguments and returns a callable without
    // parameters. Everything is captured by value, including the family's function pointer, so a
    // row keeps its own family and version after the loops have moved on. Capturing by reference
    // would leave rows pointing at dead loop variables.
    auto init = [f = e.initialize](uint32_t version, void* reserved) { return [=] { return f(version, reserved); }; };
    if (family == Family::kDeviceControl) {
      // The reserved pointer first, then versions 1 to 10.
      Add(initialize, "version 0, reserved readable", init(0, readable), RC_INVALID_POINTER);
      // Version 10 is acceptable here, so this row isolates the reserved pointer, while the row
      // before it has both arguments wrong and shows that the pointer is judged first.
      Add(initialize, "version 10, reserved readable", init(10, readable), RC_INVALID_POINTER);
      Add(initialize, "version 10, reserved unreadable", init(10, unreadable), RC_INVALID_POINTER);
      // These are the values just outside the accepted range of 1 to 10, one on each side, plus
      // the largest unsigned value, which a signed comparison would take for -1 and so for a
      // number below the range. The null reserved pointer lets the check get as far as the
      // version.
      for (uint32_t version : {0u, 11u, 0xFFFFFFFFu}) {
        Add(initialize, "version " + Hex(version), init(version, nullptr), RC_VERSION_NOT_SUPPORTED);
      }
    } else {
      // Version 0, then the reserved pointer, then version 10 only.
      Add(initialize, "version 0", init(0, nullptr), RC_INVALID_PARAMETER);
      // Both arguments are wrong. The parameter code shows that version 0 is refused before the
      // reserved pointer is looked at; the pointer's own code would be RC_INVALID_POINTER.
      Add(initialize, "version 0, reserved readable", init(0, readable), RC_INVALID_PARAMETER);
      // Version 9 is unsupported for these families, yet the expected code is the pointer's.
      // Together with the version 0 row this pins the order: zero, then the pointer, then the
      // supported version.
      Add(initialize, "version 9, reserved readable", init(9, readable), RC_INVALID_POINTER);
      Add(initialize, "version 10, reserved readable", init(10, readable), RC_INVALID_POINTER);
      Add(initialize, "version 10, reserved unreadable", init(10, unreadable), RC_INVALID_POINTER);
      // Versions 1 and 9 are refused here although device control accepts them, so the two
      // branches cannot share one list. Zero is missing because these families answer it with
      // RC_INVALID_PARAMETER instead.
      for (uint32_t version : {1u, 9u, 11u, 0xFFFFFFFFu}) {
        Add(initialize, "version " + Hex(version), init(version, nullptr), RC_VERSION_NOT_SUPPORTED);
      }
    }
    const std::string terminate = std::string(e.prefix) + "_Terminate";
    // The export is copied out of e into the capture, so the callable holds no reference to the
    // family's table entry. Any non-null reserved value gets the pointer code, readable or not.
    Add(terminate, "reserved readable", [f = e.terminate, readable] { return f(readable); }, RC_INVALID_POINTER);
    Add(terminate, "reserved unreadable", [f = e.terminate, unreadable] { return f(unreadable); },
        RC_INVALID_POINTER);

    const std::string version = std::string(e.prefix) + "_GetAPIVersion";
    Add(version, "null", [f = e.getVersion] { return f(nullptr); }, RC_INVALID_POINTER);
    Add(version, "unreadable", [f = e.getVersion, unreadable] { return f(static_cast<uint32_t*>(unreadable)); },
        RC_INVALID_POINTER);
    // Straddle places the value so that just the given number of bytes can be read. One readable
    // byte is enough to pass the pointer check, and storing the four-byte version then faults,
    // which is reported as an exception and not as a bad pointer.
    Add(version, "first byte readable", [f = e.getVersion, this] { return f(edge_.Straddle(out_.version, 1)); },
        RC_UNEXPECTED_EXCEPTION);
    // The memory is fully readable, so the pointer check passes and the fault comes from the
    // store. This differs from the row above, where the variable runs into unreadable memory. A
    // check that also probed for writing would answer RC_INVALID_POINTER and break this row.
    Add(version, "read-only", [f = e.getVersion, this] { return f(readOnly_.Hold(uint32_t{0})); },
        RC_UNEXPECTED_EXCEPTION);
  }
}

// OpenHandle and CloseHandle of every family.
void BadInputMatrixTest::AddOpenAndCloseRows() {
  void* unreadable = Unreadable();
  for (Family family : kFamilies) {
    const FamilyExports& e = ExportsOf(family);
    const std::string open = std::string(e.prefix) + "_OpenHandle";
    // Device control differs from the other families in several rows below: in how far a call gets
    // when the handle cannot be stored, and in refusing the Z7 phone.
    const bool dc = family == Family::kDeviceControl;
    using Open = uint32_t (*)(const wchar_t*, uint32_t*, int32_t, PHONEAPI_HANDLE*);
    Open f = e.open;
    // Media value in a member, so that a lookup writing it back writes no row's constant.
    auto call = [this, f](const wchar_t* serial, std::optional<uint32_t> media, int32_t reserved,
                          PHONEAPI_HANDLE* handle) {
      // The media variable is created anew inside each call from the captured optional, so a value
      // written back by the export dies with the call and a repeated run starts from the same
      // input.
      return [=] {
        uint32_t value = media.value_or(0);
        // The optional keeps a null pointer apart from a pointer to zero. std::nullopt passes null
        // and expects the pointer code, while a media value of 0 passes the address of a zero and
        // expects the parameter code. Testing value instead of media would merge the two cases.
        return f(serial, media ? &value : nullptr, reserved, handle);
      };
    };
    // The output variable lives in the fixture, not in this function, so its address stays good
    // when a row runs after the builder has returned.
    PHONEAPI_HANDLE* handleOut = &out_.handle;
    const auto any = std::optional<uint32_t>(PHONEAPI_MEDIA_ANY);
    Add(open, "serial number null", call(nullptr, any, 0, handleOut), RC_INVALID_POINTER);
    Add(open, "serial number unreadable", call(static_cast<const wchar_t*>(unreadable), any, 0, handleOut),
        RC_INVALID_POINTER);
    // Two faults with different codes: a null media pointer alone gives RC_INVALID_POINTER, so the
    // parameter code proves that the empty serial number is noticed first.
    Add(open, "serial number empty, media null", call(L"", std::nullopt, 0, handleOut), RC_INVALID_PARAMETER);
    Add(open, "serial number's first character cut",
        [this, f] {
          // Straddle is given the whole array and returns a pointer to an array; the dereference
          // lets it decay to the character pointer the export takes. One readable byte is less
          // than one wchar_t, so the pointer check passes and reading the first character faults.
          uint32_t media = PHONEAPI_MEDIA_ANY;
          return f(*edge_.Straddle(L"DX100", 1), &media, 0, &out_.handle);
        },
        RC_UNEXPECTED_EXCEPTION);
    Add(open, "media null", call(kDxifPhone, std::nullopt, 0, handleOut), RC_INVALID_POINTER);
    Add(open, "media unreadable",
        [f, unreadable, this] { return f(kDxifPhone, static_cast<uint32_t*>(unreadable), 0, &out_.handle); },
        RC_INVALID_POINTER);
    // The lookup writes the chosen media back and faults; what it bound and opened is
    // released all the same.
    Add(open, "media value read-only",
        [f, this] { return f(kDxifPhone, readOnly_.Hold(uint32_t{PHONEAPI_MEDIA_ANY}), 0, &out_.handle); },
        RC_UNEXPECTED_EXCEPTION, Reach::kService);
    // Here the fault comes on reading the four-byte media value, before a lookup can start, hence
    // Reach::kNothing. In the read-only row above the value can be read, so the lookup runs and
    // the fault follows on the write back.
    Add(open, "media value's first byte readable",
        [f, this] {
          uint32_t media = PHONEAPI_MEDIA_ANY;
          return f(kDxifPhone, edge_.Straddle(media, 1), 0, &out_.handle);
        },
        RC_UNEXPECTED_EXCEPTION, Reach::kNothing, dc);
    // The reserved argument must be zero. One positive value, -1 and the most negative integer
    // catch a check that tests just the sign or compares in one direction.
    for (int32_t reserved : {1, -1, INT_MIN}) {
      Add(open, "reserved " + std::to_string(reserved), call(kDxifPhone, any, reserved, handleOut),
          RC_INVALID_PARAMETER);
    }
    // With the next row this fixes the order: reserved is judged before the handle variable, since
    // a null handle variable alone gives the pointer code.
    Add(open, "reserved 1, handle variable null", call(kDxifPhone, any, 1, nullptr), RC_INVALID_PARAMETER);
    Add(open, "handle variable null", call(kDxifPhone, any, 0, nullptr), RC_INVALID_POINTER);
    Add(open, "handle variable unreadable",
        call(kDxifPhone, any, 0, static_cast<PHONEAPI_HANDLE*>(unreadable)), RC_INVALID_POINTER);
    // The handle variable's first byte passes the check; storing the handle faults. The
    // handler opened for it must not outlive the call (the snapshot's open links).
    Add(open, "handle variable's first byte readable",
        [f, this] {
          // The media value is a local of the callable, so the export has somewhere writable to
          // put its choice and the handle variable is the one argument that can fault.
          uint32_t media = PHONEAPI_MEDIA_ANY;
          return f(kDxifPhone, &media, 0, edge_.Straddle(out_.handle, 1));
        },
        RC_UNEXPECTED_EXCEPTION, dc ? Reach::kNothing : Reach::kService);
    // The variable can be read in full but not written. As in the row above, device control is
    // expected to fail without reaching the service, while the other families get there before the
    // store faults.
    Add(open, "handle variable read-only",
        [f, this] {
          uint32_t media = PHONEAPI_MEDIA_ANY;
          return f(kDxifPhone, &media, 0, readOnly_.Hold(PHONEAPI_HANDLE{}));
        },
        RC_UNEXPECTED_EXCEPTION, dc ? Reach::kNothing : Reach::kService);
    // These values are refused as parameters without a lookup. The media used further down are
    // valid values that this phone does not offer, so they get through the checks, reach the
    // service and come back as RC_NO_SUCH_CONNECTION.
    for (uint32_t media : {0u, 3u, 32u, 0xFFFFFFFFu}) {
      Add(open, "media value " + Hex(media), call(kDxifPhone, media, 0, handleOut), RC_INVALID_PARAMETER,
          Reach::kNothing, dc);
    }
    // Phones the device-management library does not know, and a media the phone lacks.
    Add(open, "phone not attached", call(L"NOSUCHPHONE", any, 0, handleOut), SIM_E_UNKNOWN_PHONE, Reach::kService);
    // The string is built inside the callable, so its buffer lives exactly as long as the call.
    // The expected code is the one for an unattached phone: the length itself is not an error, and
    // the whole serial number must survive the way to the lookup.
    Add(open, "serial number of 100,000 characters",
        [f, this] {
          const std::wstring serial(100000, L'7');
          uint32_t media = PHONEAPI_MEDIA_ANY;
          return f(serial.c_str(), &media, 0, &out_.handle);
        },
        SIM_E_UNKNOWN_PHONE, Reach::kService);
    for (uint32_t media : {PHONEAPI_MEDIA_2, PHONEAPI_MEDIA_8, PHONEAPI_MEDIA_16}) {
      Add(open, "media " + std::to_string(media) + " the phone lacks", call(kDxifPhone, media, 0, handleOut),
          RC_NO_SUCH_CONNECTION, Reach::kService);
    }
    // These two families refuse the Z7 phone at open, and only after the service has been asked.
    // That is why the handle rows of device information and device control run on the DXIF phone
    // alone, while call control and the event log use both phones.
    if (family == Family::kDeviceInfo || dc) {
      Add(open, "Z7 phone", call(kZ7Phone, any, 0, handleOut), RC_DEVICE_NOT_SUPPORTED, Reach::kService);
    }

    const std::string close = std::string(e.prefix) + "_CloseHandle";
    // The list depends on the family, so each CloseHandle is tried with values that are bad for
    // that family. The handle and the function are copied into the callable because the loop
    // variable and the list are gone when the loop ends.
    for (const BadHandle& bad : BadHandlesFor(family)) {
      Add(close, bad.name, [c = e.close, h = bad.value] { return c(h); }, RC_INVALID_HANDLE);
    }
  }
}

// The reads, Free functions and registration of device information.
void BadInputMatrixTest::AddDeviceInfoRows() {
  void* unreadable = Unreadable();
  const std::vector<const wchar_t*> on = {kDxifPhone};
  const Family di = Family::kDeviceInfo;
  auto reserved = [](auto call) {
    std::vector<ArgCase> cases;
    // Builds the three reserved cases around a call that takes the handle and the reserved value,
    // and returns them as the start of a list that the caller extends. The call is copied into
    // each case, so it may use the fixture through this but must not refer to the caller's locals.
    for (int32_t value : {1, -1, INT_MIN}) {
      cases.push_back({"reserved " + std::to_string(value), [=](PHONEAPI_HANDLE h) { return call(h, value); },
                       RC_INVALID_PARAMETER});
    }
    return cases;
  };

  // A read into a record: reserved, the record pointer, its size, its readable part.
  auto recordRead = [&](const std::string& name, auto read, auto record) {
    using Record = std::remove_pointer_t<decltype(record)>;
    // The record is created inside the call, so one case cannot see what another left in it. It is
    // sound apart from the reserved value, which leaves a single reason for the parameter code.
    std::vector<ArgCase> cases = reserved([read](PHONEAPI_HANDLE h, int32_t r) {
      SizedRecord<Record> rec;
      return read(h, r, rec.get());
    });
    // A null record alone gives the pointer code, as the next case shows, so the parameter code
    // here proves that reserved is checked before the record.
    cases.push_back({"reserved 1, record null", [read](PHONEAPI_HANDLE h) { return read(h, 1, nullptr); },
                     RC_INVALID_PARAMETER});
    cases.push_back({"record null", [read](PHONEAPI_HANDLE h) { return read(h, 0, nullptr); }, RC_INVALID_POINTER});
    cases.push_back({"record unreadable",
                     [read, unreadable](PHONEAPI_HANDLE h) { return read(h, 0, static_cast<Record*>(unreadable)); },
                     RC_INVALID_POINTER});
    // The stated size must match exactly. The record is otherwise readable, so a refusal can come
    // just from the value in its size field.
    for (uint32_t size : WrongSizes<Record>()) {
      cases.push_back({"size " + Hex(size),
                       [read, size](PHONEAPI_HANDLE h) {
                         SizedRecord<Record> rec(size);
                         return read(h, 0, rec.get());
                       },
                       RC_INVALID_PARAMETER});
    }
    // The first byte satisfies the pointer check and loading the size field then faults. This
    // happens during the argument checks, so the case expects no service contact, unlike the next
    // one, where the size can be read and the phone is asked.
    cases.push_back({"size field cut",
                     [read, this](PHONEAPI_HANDLE h) {
                       SizedRecord<Record> rec;
                       return read(h, 0, edge_.Straddle(*rec.get(), kFirstByteOnly));
                     },
                     RC_UNEXPECTED_EXCEPTION});
    // The checks pass; writing the phone's answer faults, and its reply is given back.
    cases.push_back({"only the size field readable",
                     [read, this](PHONEAPI_HANDLE h) {
                       SizedRecord<Record> rec;
                       return read(h, 0, edge_.Straddle(*rec.get(), kSizeFieldOnly));
                     },
                     RC_UNEXPECTED_EXCEPTION, Reach::kService});
    // The call passed first has acceptable arguments and leaves just the handle open. The argument
    // cases go in separately, together with the phones they are to run on.
    AddHandleExport(name, di, [read](PHONEAPI_HANDLE h) {
      SizedRecord<Record> rec;
      return read(h, 0, rec.get());
    }, on, cases);
  };
  // The typed null pointer carries the record type into the generic lambda, which takes it apart
  // with remove_pointer_t. Its value is never read or passed on.
  recordRead("DIAPI_GetDeviceInfo", DIAPI_GetDeviceInfo, static_cast<DIAPI_DEVICE_INFO*>(nullptr));
  recordRead("DIAPI_GetPlatformInfo", DIAPI_GetPlatformInfo, static_cast<DIAPI_PLATFORM_INFO*>(nullptr));
  recordRead("DIAPI_GetOperatorInfo", DIAPI_GetOperatorInfo, static_cast<DIAPI_OPERATOR_INFO*>(nullptr));

  {
    std::vector<ArgCase> cases = reserved([this](PHONEAPI_HANDLE h, int32_t r) {
      return DIAPI_GetBatteryInfo(h, r, &out_.battery1, &out_.battery2);
    });
    // Both output pointers would give the pointer code, so the parameter code shows that reserved
    // comes first here too.
    cases.push_back({"reserved 1, both values null",
                     [](PHONEAPI_HANDLE h) { return DIAPI_GetBatteryInfo(h, 1, nullptr, nullptr); },
                     RC_INVALID_PARAMETER});
    // Both pointers are bad in different ways but lead to the same code, so this case does not
    // tell which of them is checked first; it shows that the two faults together are still refused
    // before the phone is asked.
    cases.push_back({"first value null, second unreadable",
                     [unreadable](PHONEAPI_HANDLE h) {
                       return DIAPI_GetBatteryInfo(h, 0, nullptr, static_cast<uint32_t*>(unreadable));
                     },
                     RC_INVALID_POINTER});
    cases.push_back({"first value unreadable",
                     [this, unreadable](PHONEAPI_HANDLE h) {
                       return DIAPI_GetBatteryInfo(h, 0, static_cast<uint32_t*>(unreadable), &out_.battery2);
                     },
                     RC_INVALID_POINTER});
    cases.push_back({"second value null",
                     [this](PHONEAPI_HANDLE h) { return DIAPI_GetBatteryInfo(h, 0, &out_.battery1, nullptr); },
                     RC_INVALID_POINTER});
    cases.push_back({"second value unreadable",
                     [this, unreadable](PHONEAPI_HANDLE h) {
                       return DIAPI_GetBatteryInfo(h, 0, &out_.battery1, static_cast<uint32_t*>(unreadable));
                     },
                     RC_INVALID_POINTER});
    // Both pointers pass the checks, the phone is asked and storing the second value faults. Only
    // the service reach separates this from a fault during the checks, because the code is the
    // same.
    cases.push_back({"second value's first byte readable",
                     [this](PHONEAPI_HANDLE h) {
                       return DIAPI_GetBatteryInfo(h, 0, &out_.battery1, edge_.Straddle(out_.battery2, 1));
                     },
                     RC_UNEXPECTED_EXCEPTION, Reach::kService});
    AddHandleExport("DIAPI_GetBatteryInfo", di,
                    [this](PHONEAPI_HANDLE h) { return DIAPI_GetBatteryInfo(h, 0, &out_.battery1, &out_.battery2); },
                    on, cases);
  }
  {
    std::vector<ArgCase> cases =
        reserved([this](PHONEAPI_HANDLE h, int32_t r) { return DIAPI_GetNetworkLevel(h, r, &out_.level); });
    cases.push_back({"reserved 1, level null", [](PHONEAPI_HANDLE h) { return DIAPI_GetNetworkLevel(h, 1, nullptr); },
                     RC_INVALID_PARAMETER});
    cases.push_back({"level null", [](PHONEAPI_HANDLE h) { return DIAPI_GetNetworkLevel(h, 0, nullptr); },
                     RC_INVALID_POINTER});
    cases.push_back({"level unreadable",
                     [unreadable](PHONEAPI_HANDLE h) {
                       return DIAPI_GetNetworkLevel(h, 0, static_cast<uint32_t*>(unreadable));
                     },
                     RC_INVALID_POINTER});
    // The level's first byte lets the pointer check pass. The fault comes when the four-byte
    // answer is stored, after the service has been reached.
    cases.push_back({"level's first byte readable",
                     [this](PHONEAPI_HANDLE h) { return DIAPI_GetNetworkLevel(h, 0, edge_.Straddle(out_.level, 1)); },
                     RC_UNEXPECTED_EXCEPTION, Reach::kService});
    AddHandleExport("DIAPI_GetNetworkLevel", di,
                    [this](PHONEAPI_HANDLE h) { return DIAPI_GetNetworkLevel(h, 0, &out_.level); }, on, cases);
  }
  {
    // The interface, then the kind, then the flag.
    std::vector<ArgCase> cases = {
        {"interface null, kind and flag wrong",
         [](PHONEAPI_HANDLE h) { return DIAPI_RegisterNotifyIF(h, 0x30, 8, nullptr); }, RC_INVALID_POINTER},
        {"interface unreadable",
         [unreadable](PHONEAPI_HANDLE h) {
           return DIAPI_RegisterNotifyIF(h, NOTIFY_REGISTER, DI_NTF_BATTERY, static_cast<IDINotify*>(unreadable));
         },
         RC_INVALID_POINTER},
    };
    // The conversion to the interface pointer is done here by the compiler, which adjusts the
    // address if the interface is not the first base of notify_. The callables then copy the
    // finished pointer.
    IDINotify* notify = &notify_;
    // The flag is wrong as well, but a bad kind and a bad flag share one code. These cases show
    // that the combination is refused, not which of the two stopped it.
    for (uint32_t kind : {0u, 3u, 8u, 0xFFFFFFFFu}) {
      cases.push_back({"kind " + Hex(kind) + ", flag wrong",
                       [=](PHONEAPI_HANDLE h) { return DIAPI_RegisterNotifyIF(h, 0x30, kind, notify); },
                       RC_INVALID_PARAMETER});
    }
    // The kind is a valid one here, so the flag alone causes the refusal.
    for (uint32_t flag : {0u, 0x30u, 0x11u, 0xFFFFFFFFu}) {
      cases.push_back({"flag " + Hex(flag),
                       [=](PHONEAPI_HANDLE h) { return DIAPI_RegisterNotifyIF(h, flag, DI_NTF_OPERATOR, notify); },
                       RC_INVALID_PARAMETER});
    }
    // The acceptable call unregisters instead of registering, so if it gets through it adds no
    // notification that would outlive the row.
    AddHandleExport("DIAPI_RegisterNotifyIF", di,
                    [notify](PHONEAPI_HANDLE h) {
                      return DIAPI_RegisterNotifyIF(h, NOTIFY_UNREGISTER, DI_NTF_BATTERY, notify);
                    },
                    on, cases);
  }

  // Free functions: the pointer, then the size; a record cut before its size field ends.
  auto freeRows = [&](const std::string& name, auto free, auto record) {
    using Record = std::remove_pointer_t<decltype(record)>;
    // The Free functions take no handle, so their rows go in through Add directly and need neither
    // a phone nor a family.
    Add(name, "null", [free] { return free(nullptr); }, RC_INVALID_POINTER);
    Add(name, "unreadable", [free, unreadable] { return free(static_cast<Record*>(unreadable)); }, RC_INVALID_POINTER);
    for (uint32_t size : WrongSizes<Record>()) {
      Add(name, "size " + Hex(size),
          [free, size] {
            SizedRecord<Record> rec(size);
            return free(rec.get());
          },
          RC_INVALID_PARAMETER);
    }
    // Both cuts end in the same code at different points: with one byte readable the size cannot
    // be loaded, and with the size field readable the size check passes and the first access
    // beyond it faults. Neither is expected to reach the service, because freeing a record asks
    // the phone nothing.
    for (size_t readable : {kFirstByteOnly, kSizeFieldOnly}) {
      Add(name, readable == kFirstByteOnly ? "size field cut" : "only the size field readable",
          [free, readable, this] {
            SizedRecord<Record> rec;
            return free(edge_.Straddle(*rec.get(), readable));
          },
          RC_UNEXPECTED_EXCEPTION);
    }
    // The first field the Free clears faults before anything is released.
    Add(name, "read-only record",
        [free, this] {
          // The record is built in writable memory first and then handed to Hold, so its size is
          // right and the size check passes.
          SizedRecord<Record> rec;
          return free(readOnly_.Hold(*rec.get()));
        },
        RC_UNEXPECTED_EXCEPTION);
  };
  freeRows("DIAPI_FreeDeviceInfo", DIAPI_FreeDeviceInfo, static_cast<DIAPI_DEVICE_INFO*>(nullptr));
  freeRows("DIAPI_FreePlatformInfo", DIAPI_FreePlatformInfo, static_cast<DIAPI_PLATFORM_INFO*>(nullptr));
  freeRows("DIAPI_FreeOperatorInfo", DIAPI_FreeOperatorInfo, static_cast<DIAPI_OPERATOR_INFO*>(nullptr));
  // The call-control and event-log Free functions are listed with device information because they
  // follow the same order of checks and fit the same generic rows.
  freeRows("CCAPI_FreeCallInfoStruct", CCAPI_FreeCallInfoStruct, static_cast<CCAPI_CALL_INFO*>(nullptr));
  freeRows("ELOGAPI_FreeLogItem", ELOGAPI_FreeLogItem, static_cast<ELOG_ITEM*>(nullptr));
}

// The call-control operations on both platforms.
void BadInputMatrixTest::AddCallControlRows() {
  void* unreadable = Unreadable();
  const Family cc = Family::kCallControl;
  const std::vector<const wchar_t*> both = {kDxifPhone, kZ7Phone};
  // The addresses are copied into locals so that the callables capture plain pointers. Where a
  // callable uses edge_ or out_ itself, its by-value capture takes this along, so the fixture must
  // outlive the rows.
  uint32_t* status = &out_.status;
  uint8_t* callId = &out_.callId;
  auto unreadableStatus = static_cast<uint32_t*>(unreadable);

  // A sound number record: size 24, number type 1, an invented number.
  auto number = [](uint32_t size = sizeof(CCAPI_NUMBER_INFO), uint8_t numberType = 1) {
    // The defaults give a sound record and each argument spoils one thing: number(23) states one
    // byte less than the 24 expected, and a second argument of 5 leaves the size right and makes
    // just the type wrong. Callers keep the returned record in a local because the pointer from
    // get() is needed for the whole call.
    SizedRecord<CCAPI_NUMBER_INFO> rec(size);
    // The field is a non-const pointer, so the constness of the literal has to be cast away. The
    // characters may be read but never written, since writing to a string literal is undefined.
    rec->number = const_cast<wchar_t*>(L"+4930555017");
    rec->numberType = numberType;
    return rec;
  };
  {
    std::vector<ArgCase> cases;
    for (int32_t r : {1, -1, INT_MIN}) {
      cases.push_back({"reserved " + std::to_string(r),
                       [=](PHONEAPI_HANDLE h) {
                         auto n = number();
                         return CCAPI_CreateCall(h, r, 0, n.get(), callId, status);
                       },
                       RC_INVALID_PARAMETER});
    }
    // Three null pointers against one bad reserved value: the parameter code shows that none of
    // the pointers is judged before reserved.
    cases.push_back({"reserved 1, every pointer null",
                     [](PHONEAPI_HANDLE h) { return CCAPI_CreateCall(h, 1, 0, nullptr, nullptr, nullptr); },
                     RC_INVALID_PARAMETER});
    cases.push_back({"number null", [=](PHONEAPI_HANDLE h) { return CCAPI_CreateCall(h, 0, 0, nullptr, callId, status); },
                     RC_INVALID_POINTER});
    cases.push_back({"number unreadable",
                     [=](PHONEAPI_HANDLE h) {
                       return CCAPI_CreateCall(h, 0, 0, static_cast<CCAPI_NUMBER_INFO*>(unreadable), callId, status);
                     },
                     RC_INVALID_POINTER});
    cases.push_back({"call id null",
                     [=](PHONEAPI_HANDLE h) {
                       auto n = number();
                       return CCAPI_CreateCall(h, 0, 0, n.get(), nullptr, status);
                     },
                     RC_INVALID_POINTER});
    cases.push_back({"call id unreadable",
                     [=](PHONEAPI_HANDLE h) {
                       auto n = number();
                       return CCAPI_CreateCall(h, 0, 0, n.get(), static_cast<uint8_t*>(unreadable), status);
                     },
                     RC_INVALID_POINTER});
    // A size of 23 alone gives the parameter code. Getting the pointer code instead proves that
    // the status pointer is checked before the record's size is read. CCAPI_GetCallStatus has the
    // opposite order, so the two lists must not be unified.
    cases.push_back({"status null, size wrong",
                     [=](PHONEAPI_HANDLE h) {
                       auto n = number(23);
                       return CCAPI_CreateCall(h, 0, 0, n.get(), callId, nullptr);
                     },
                     RC_INVALID_POINTER});
    cases.push_back({"status unreadable",
                     [=](PHONEAPI_HANDLE h) {
                       auto n = number();
                       return CCAPI_CreateCall(h, 0, 0, n.get(), callId, unreadableStatus);
                     },
                     RC_INVALID_POINTER});
    for (uint32_t size : WrongSizes<CCAPI_NUMBER_INFO>()) {
      cases.push_back({"number size " + Hex(size),
                       [=](PHONEAPI_HANDLE h) {
                         auto n = number(size);
                         return CCAPI_CreateCall(h, 0, 0, n.get(), callId, status);
                       },
                       RC_INVALID_PARAMETER});
    }
    cases.push_back({"number's size field cut",
                     [=](PHONEAPI_HANDLE h) {
                       auto n = number();
                       return CCAPI_CreateCall(h, 0, 0, edge_.Straddle(*n.get(), kFirstByteOnly), callId, status);
                     },
                     RC_UNEXPECTED_EXCEPTION});
    // The size check passes and reading the rest of the number faults. Since the record is input,
    // this happens before anything can be sent, so no service contact is expected; in the
    // device-information reads the same cut does reach the service, because there the record is
    // written afterwards.
    cases.push_back({"only the number's size field readable",
                     [=](PHONEAPI_HANDLE h) {
                       auto n = number();
                       return CCAPI_CreateCall(h, 0, 0, edge_.Straddle(*n.get(), kSizeFieldOnly), callId, status);
                     },
                     RC_UNEXPECTED_EXCEPTION});
    // The phone takes the call; writing its answer faults, and the reply is given back.
    cases.push_back({"status's first byte readable",
                     [=](PHONEAPI_HANDLE h) {
                       auto n = number();
                       return CCAPI_CreateCall(h, 0, 0, n.get(), callId, edge_.Straddle(out_.status, 1));
                     },
                     RC_UNEXPECTED_EXCEPTION, Reach::kService});
    // The explicit uint8_t elements make the list's type match the loop variable; plain integers
    // would give a list of int. In the label the value is promoted to int, so 0xFF appears as 255
    // and not as a character.
    for (uint8_t numberType : {uint8_t{0}, uint8_t{5}, uint8_t{0xFF}}) {
      cases.push_back({"number type " + std::to_string(numberType),
                       [=](PHONEAPI_HANDLE h) {
                         auto n = number(sizeof(CCAPI_NUMBER_INFO), numberType);
                         return CCAPI_CreateCall(h, 0, 0, n.get(), callId, status);
                       },
                       RC_INVALID_PARAMETER});
    }
    AddHandleExport("CCAPI_CreateCall", cc,
                    [=](PHONEAPI_HANDLE h) {
                      auto n = number();
                      return CCAPI_CreateCall(h, 0, 0, n.get(), callId, status);
                    },
                    both, cases);
  }

  // Answer and release: reserved and the call identifier, then the status pointer.
  using CallOp = uint32_t (*)(PHONEAPI_HANDLE, int32_t, uint8_t, uint32_t*);
  // The two exports have the same signature and the same order of checks, so one set of cases
  // serves both through a function pointer. A check added to just one of them would need its cases
  // outside this loop.
  for (const auto& answerOrRelease : {std::pair<const char*, CallOp>{"CCAPI_AnswerCall", CCAPI_AnswerCall},
                                      std::pair<const char*, CallOp>{"CCAPI_ReleaseCall", CCAPI_ReleaseCall}}) {
    const char* name = answerOrRelease.first;
    CallOp op = answerOrRelease.second;
    std::vector<ArgCase> cases;
    for (int32_t r : {1, -1, INT_MIN}) {
      cases.push_back({"reserved " + std::to_string(r), [=](PHONEAPI_HANDLE h) { return op(h, r, 1, status); },
                       RC_INVALID_PARAMETER});
    }
    // The null status alone gives the pointer code, so this case proves that the zero call
    // identifier is refused first. The other cases use identifier 1 to get past that check.
    cases.push_back({"call id 0, status null", [=](PHONEAPI_HANDLE h) { return op(h, 0, 0, nullptr); },
                     RC_INVALID_PARAMETER});
    cases.push_back({"status null", [=](PHONEAPI_HANDLE h) { return op(h, 0, 1, nullptr); }, RC_INVALID_POINTER});
    cases.push_back({"status unreadable", [=](PHONEAPI_HANDLE h) { return op(h, 0, 1, unreadableStatus); },
                     RC_INVALID_POINTER});
    AddHandleExport(name, cc, [=](PHONEAPI_HANDLE h) { return op(h, 0, 1, status); }, both, cases);
    // A DXIF phone's answer carries a cause, written whatever the phone decided: writing
    // it faults, and the reply is given back.
    AddOn(cc, kDxifPhone, name, "status's first byte readable",
          [=](PHONEAPI_HANDLE h) { return op(h, 0, 1, edge_.Straddle(out_.status, 1)); }, RC_UNEXPECTED_EXCEPTION,
          Reach::kService);
  }

  {
    std::vector<ArgCase> cases;
    for (int32_t r : {1, -1, INT_MIN}) {
      cases.push_back({"reserved " + std::to_string(r),
                       [=](PHONEAPI_HANDLE h) { return CCAPI_ControlCall(h, r, 1, 1, status); }, RC_INVALID_PARAMETER});
    }
    // Reserved and the operation are both wrong and share a code, so this case confirms the
    // refusal but not the order between them.
    cases.push_back({"reserved 1, operation 0",
                     [=](PHONEAPI_HANDLE h) { return CCAPI_ControlCall(h, 1, 1, 0, status); }, RC_INVALID_PARAMETER});
    cases.push_back({"call id 0, status null",
                     [=](PHONEAPI_HANDLE h) { return CCAPI_ControlCall(h, 0, 0, 1, nullptr); }, RC_INVALID_PARAMETER});
    // The pointer code would be due for the null status alone. The parameter code places the check
    // for operation 0 before the status pointer, just as the case above does for the call
    // identifier.
    cases.push_back({"operation 0, status null",
                     [=](PHONEAPI_HANDLE h) { return CCAPI_ControlCall(h, 0, 1, 0, nullptr); }, RC_INVALID_PARAMETER});
    cases.push_back({"status null", [=](PHONEAPI_HANDLE h) { return CCAPI_ControlCall(h, 0, 1, 1, nullptr); },
                     RC_INVALID_POINTER});
    cases.push_back({"status unreadable",
                     [=](PHONEAPI_HANDLE h) { return CCAPI_ControlCall(h, 0, 1, 1, unreadableStatus); },
                     RC_INVALID_POINTER});
    AddHandleExport("CCAPI_ControlCall", cc, [=](PHONEAPI_HANDLE h) { return CCAPI_ControlCall(h, 0, 1, 1, status); },
                    both, cases);
    // The operations each phone refuses before sending: 6 over DXIF, anything past 6 over Kel.
    AddOn(cc, kDxifPhone, "CCAPI_ControlCall", "status's first byte readable",
          [=](PHONEAPI_HANDLE h) { return CCAPI_ControlCall(h, 0, 1, 1, edge_.Straddle(out_.status, 1)); },
          RC_UNEXPECTED_EXCEPTION, Reach::kService);
    // Operation 6 is refused for this phone alone, so it cannot go into the shared cases, which
    // run on both phones. For the same reason 7 and 0xFF are added below on the Z7 phone. No
    // service reach is stated, as the refusal comes before anything is sent.
    AddOn(cc, kDxifPhone, "CCAPI_ControlCall", "operation 6",
          [=](PHONEAPI_HANDLE h) { return CCAPI_ControlCall(h, 0, 1, 6, status); }, RC_INVALID_PARAMETER);
    for (uint8_t operation : {uint8_t{7}, uint8_t{0xFF}}) {
      AddOn(cc, kZ7Phone, "CCAPI_ControlCall", "operation " + std::to_string(operation),
            [=](PHONEAPI_HANDLE h) { return CCAPI_ControlCall(h, 0, 1, operation, status); }, RC_INVALID_PARAMETER);
    }
  }

  {
    // The call identifier travels inside the record, so the record is input as well as output. The
    // defaults give the right size and identifier 1; info(sizeof(CCAPI_CALL_INFO), 0) keeps the
    // size right and spoils just the identifier.
    auto info = [](uint32_t size = sizeof(CCAPI_CALL_INFO), uint8_t id = 1) {
      SizedRecord<CCAPI_CALL_INFO> rec(size);
      rec->callId = id;
      return rec;
    };
    std::vector<ArgCase> cases;
    for (int32_t r : {1, -1, INT_MIN}) {
      cases.push_back({"reserved " + std::to_string(r),
                       [=](PHONEAPI_HANDLE h) {
                         auto i = info();
                         return CCAPI_GetCallStatus(h, r, i.get(), status);
                       },
                       RC_INVALID_PARAMETER});
    }
    cases.push_back({"info null", [=](PHONEAPI_HANDLE h) { return CCAPI_GetCallStatus(h, 0, nullptr, status); },
                     RC_INVALID_POINTER});
    cases.push_back({"info unreadable",
                     [=](PHONEAPI_HANDLE h) {
                       return CCAPI_GetCallStatus(h, 0, static_cast<CCAPI_CALL_INFO*>(unreadable), status);
                     },
                     RC_INVALID_POINTER});
    // The status pointer is null too, and the parameter code shows that the record's size is
    // judged before it. In CCAPI_CreateCall the same combination gives the pointer code.
    for (uint32_t size : WrongSizes<CCAPI_CALL_INFO>()) {
      cases.push_back({"info size " + Hex(size) + ", status null",
                       [=](PHONEAPI_HANDLE h) {
                         auto i = info(size);
                         return CCAPI_GetCallStatus(h, 0, i.get(), nullptr);
                       },
                       RC_INVALID_PARAMETER});
    }
    // The size is right, so the check goes on to the identifier stored in the record and refuses
    // zero before it looks at the null status. The resulting order is the record pointer, its
    // size, the identifier, then the status pointer.
    cases.push_back({"call id 0, status null",
                     [=](PHONEAPI_HANDLE h) {
                       auto i = info(sizeof(CCAPI_CALL_INFO), 0);
                       return CCAPI_GetCallStatus(h, 0, i.get(), nullptr);
                     },
                     RC_INVALID_PARAMETER});
    cases.push_back({"status null",
                     [=](PHONEAPI_HANDLE h) {
                       auto i = info();
                       return CCAPI_GetCallStatus(h, 0, i.get(), nullptr);
                     },
                     RC_INVALID_POINTER});
    cases.push_back({"status unreadable",
                     [=](PHONEAPI_HANDLE h) {
                       auto i = info();
                       return CCAPI_GetCallStatus(h, 0, i.get(), unreadableStatus);
                     },
                     RC_INVALID_POINTER});
    cases.push_back({"info's size field cut",
                     [=](PHONEAPI_HANDLE h) {
                       auto i = info();
                       return CCAPI_GetCallStatus(h, 0, edge_.Straddle(*i.get(), kFirstByteOnly), status);
                     },
                     RC_UNEXPECTED_EXCEPTION});
    // The size field passes, but the call identifier lies beyond the readable part, so fetching it
    // faults while the arguments are still being checked.
    cases.push_back({"only the info's size field readable",
                     [=](PHONEAPI_HANDLE h) {
                       auto i = info();
                       return CCAPI_GetCallStatus(h, 0, edge_.Straddle(*i.get(), kSizeFieldOnly), status);
                     },
                     RC_UNEXPECTED_EXCEPTION});
    AddHandleExport("CCAPI_GetCallStatus", cc,
                    [=](PHONEAPI_HANDLE h) {
                      auto i = info();
                      return CCAPI_GetCallStatus(h, 0, i.get(), status);
                    },
                    both, cases);
  }

  {
    ICallControlNotify* notify = &notify_;
    // The flags are wrong as well and would give the parameter code, so the pointer code shows
    // that the interface is checked first.
    std::vector<ArgCase> cases = {
        {"interface null, flags wrong", [](PHONEAPI_HANDLE h) { return CCAPI_RegisterNotifyIF(h, 0x30, nullptr); },
         RC_INVALID_POINTER},
        {"interface unreadable",
         [unreadable](PHONEAPI_HANDLE h) {
           return CCAPI_RegisterNotifyIF(h, NOTIFY_REGISTER, static_cast<ICallControlNotify*>(unreadable));
         },
         RC_INVALID_POINTER},
    };
    for (uint32_t flags : {0u, 0x30u, 0x11u, 0xFFFFFFFFu}) {
      cases.push_back({"flags " + Hex(flags), [=](PHONEAPI_HANDLE h) { return CCAPI_RegisterNotifyIF(h, flags, notify); },
                       RC_INVALID_PARAMETER});
    }
    // Unregistering is the acceptable call here too, for the reason that it leaves no registration
    // behind on either phone.
    AddHandleExport("CCAPI_RegisterNotifyIF", cc,
                    [notify](PHONEAPI_HANDLE h) { return CCAPI_RegisterNotifyIF(h, NOTIFY_UNREGISTER, notify); }, both,
                    cases);
  }
}

// The event-log operations on both platforms.
void BadInputMatrixTest::AddEventLogRows() {
  void* unreadable = Unreadable();
  const Family el = Family::kEventLog;
  const std::vector<const wchar_t*> both = {kDxifPhone, kZ7Phone};
  PHONEAPI_HANDLE* readHandle = &out_.readHandle;
  {
    std::vector<ArgCase> cases;
    for (int32_t r : {1, -1, INT_MIN}) {
      cases.push_back({"reserved " + std::to_string(r),
                       [=](PHONEAPI_HANDLE h) { return ELOGAPI_ReadBegin(h, r, readHandle); }, RC_INVALID_PARAMETER});
    }
    cases.push_back({"reserved 1, read handle null", [](PHONEAPI_HANDLE h) { return ELOGAPI_ReadBegin(h, 1, nullptr); },
                     RC_INVALID_PARAMETER});
    cases.push_back({"read handle null", [](PHONEAPI_HANDLE h) { return ELOGAPI_ReadBegin(h, 0, nullptr); },
                     RC_INVALID_POINTER});
    cases.push_back({"read handle unreadable",
                     [=](PHONEAPI_HANDLE h) {
                       return ELOGAPI_ReadBegin(h, 0, static_cast<PHONEAPI_HANDLE*>(unreadable));
                     },
                     RC_INVALID_POINTER});
    AddHandleExport("ELOGAPI_ReadBegin", el, [=](PHONEAPI_HANDLE h) { return ELOGAPI_ReadBegin(h, 0, readHandle); },
                    both, cases);
    // The read begins with the phone's first batch; storing the read handle faults.
    // What the read stored is the handle's until ReadEnd, which the client calls next.
    AddOn(el, kDxifPhone, "ELOGAPI_ReadBegin", "read handle's first byte readable",
          [this](PHONEAPI_HANDLE h) {
            // The result is saved before the clean-up call, so what ELOGAPI_ReadEnd returns cannot
            // replace the code under test. Leaving out ReadEnd would keep the begun read attached
            // to the handle after the row.
            const uint32_t rc = ELOGAPI_ReadBegin(h, 0, edge_.Straddle(out_.readHandle, 1));
            ELOGAPI_ReadEnd(h);
            return rc;
          },
          RC_UNEXPECTED_EXCEPTION, Reach::kService);
  }
  {
    std::vector<ArgCase> cases;
    for (int32_t r : {1, -1, INT_MIN}) {
      cases.push_back({"reserved " + std::to_string(r),
                       [=](PHONEAPI_HANDLE h) {
                         SizedRecord<ELOG_ITEM> item;
                         return ELOGAPI_ReadNext(h, r, item.get());
                       },
                       RC_INVALID_PARAMETER});
    }
    cases.push_back({"reserved 1, item null", [](PHONEAPI_HANDLE h) { return ELOGAPI_ReadNext(h, 1, nullptr); },
                     RC_INVALID_PARAMETER});
    cases.push_back({"item null", [](PHONEAPI_HANDLE h) { return ELOGAPI_ReadNext(h, 0, nullptr); },
                     RC_INVALID_POINTER});
    cases.push_back({"item unreadable",
                     [=](PHONEAPI_HANDLE h) { return ELOGAPI_ReadNext(h, 0, static_cast<ELOG_ITEM*>(unreadable)); },
                     RC_INVALID_POINTER});
    for (uint32_t size : WrongSizes<ELOG_ITEM>()) {
      cases.push_back({"item size " + Hex(size),
                       [=](PHONEAPI_HANDLE h) {
                         SizedRecord<ELOG_ITEM> item(size);
                         return ELOGAPI_ReadNext(h, 0, item.get());
                       },
                       RC_INVALID_PARAMETER});
    }
    // The item passes the pointer check on its first byte and reading its size faults. This holds
    // on both phones, because the size is checked before the phone's handler is asked for an item.
    cases.push_back({"item's size field cut",
                     [=](PHONEAPI_HANDLE h) {
                       SizedRecord<ELOG_ITEM> item;
                       return ELOGAPI_ReadNext(h, 0, edge_.Straddle(*item.get(), kFirstByteOnly));
                     },
                     RC_UNEXPECTED_EXCEPTION});
    AddHandleExport("ELOGAPI_ReadNext", el,
                    [](PHONEAPI_HANDLE h) {
                      SizedRecord<ELOG_ITEM> item;
                      return ELOGAPI_ReadNext(h, 0, item.get());
                    },
                    both, cases);
    // The Z7 handler delivers only stored items and has none before a read: the item
    // beyond its size field is never touched.
    AddOn(el, kZ7Phone, "ELOGAPI_ReadNext", "only the item's size field readable",
          [this](PHONEAPI_HANDLE h) {
            SizedRecord<ELOG_ITEM> item;
            return ELOGAPI_ReadNext(h, 0, edge_.Straddle(*item.get(), kSizeFieldOnly));
          },
          RC_NO_MORE_ITEMS);
  }
  // The handle is the sole argument, so the list of argument cases is empty.
  AddHandleExport("ELOGAPI_ReadEnd", el, [](PHONEAPI_HANDLE h) { return ELOGAPI_ReadEnd(h); }, both, {});
  {
    IELogNotify* notify = &notify_;
    std::vector<ArgCase> cases = {
        {"interface null, flags wrong", [](PHONEAPI_HANDLE h) { return ELOGAPI_RegisterNotifyIF(h, 0x30, nullptr); },
         RC_INVALID_POINTER},
        {"interface unreadable",
         [unreadable](PHONEAPI_HANDLE h) {
           return ELOGAPI_RegisterNotifyIF(h, NOTIFY_REGISTER, static_cast<IELogNotify*>(unreadable));
         },
         RC_INVALID_POINTER},
    };
    // This export takes its flags as a signed integer, unlike the call-control one, so the highest
    // bit pattern is written as -1. The cast turns it into 0xFFFFFFFF for the label.
    for (int32_t flags : {0, 0x30, 0x11, -1}) {
      cases.push_back({"flags " + Hex(static_cast<uint32_t>(flags)),
                       [=](PHONEAPI_HANDLE h) { return ELOGAPI_RegisterNotifyIF(h, flags, notify); },
                       RC_INVALID_PARAMETER});
    }
    AddHandleExport("ELOGAPI_RegisterNotifyIF", el,
                    [notify](PHONEAPI_HANDLE h) { return ELOGAPI_RegisterNotifyIF(h, NOTIFY_UNREGISTER, notify); },
                    both, cases);
  }
}

// Wallpaper and ringing tones: reserved, the tone kind, then the path.
void BadInputMatrixTest::AddDeviceControlRows() {
  void* unreadable = Unreadable();
  const Family dc = Family::kDeviceControl;
  const std::vector<const wchar_t*> on = {kDxifPhone};
  // Builds the path cases for any setter with this shape, so wallpaper and ringing tone share
  // them. The setter is a parameter that ends with this function, so each case captures its own
  // copy; capturing it by reference would leave the cases calling a destroyed object.
  auto pathCases = [&](std::function<uint32_t(PHONEAPI_HANDLE, int32_t, const wchar_t*)> set) {
    std::vector<ArgCase> cases;
    for (int32_t r : {1, -1, INT_MIN}) {
      cases.push_back({"reserved " + std::to_string(r), [=](PHONEAPI_HANDLE h) { return set(h, r, L"C:\\a.jpg"); },
                       RC_INVALID_PARAMETER});
    }
    cases.push_back({"reserved 1, path null", [=](PHONEAPI_HANDLE h) { return set(h, 1, nullptr); },
                     RC_INVALID_PARAMETER});
    cases.push_back({"path null", [=](PHONEAPI_HANDLE h) { return set(h, 0, nullptr); }, RC_INVALID_POINTER});
    cases.push_back({"path unreadable",
                     [=](PHONEAPI_HANDLE h) { return set(h, 0, static_cast<const wchar_t*>(unreadable)); },
                     RC_INVALID_POINTER});
    // An empty path is readable and properly terminated, so it is refused for its content with the
    // parameter code, not as a bad pointer.
    cases.push_back({"path empty", [=](PHONEAPI_HANDLE h) { return set(h, 0, L""); }, RC_INVALID_PARAMETER});
    // One byte is half of a two-byte Windows wchar_t: enough for the pointer check, too little to
    // read the character that would tell whether the path is empty.
    cases.push_back({"path's first character cut",
                     [=](PHONEAPI_HANDLE h) { return set(h, 0, *edge_.Straddle(L"C:\\a.jpg", 1)); },
                     RC_UNEXPECTED_EXCEPTION});
    cases.push_back({"path without a readable terminator",
                     [=](PHONEAPI_HANDLE h) {
                       const wchar_t path[] = L"C:\\a.jpg";
                       // The path has eight characters and a terminator, 18 bytes with two-byte
                       // characters. Taking one character off leaves 16 readable bytes, so the
                       // text can be read in full and the fault comes on looking for its end. Code
                       // that measures the path outside its exception handling would bring the
                       // process down here.
                       return set(h, 0, *edge_.Straddle(path, sizeof path - sizeof(wchar_t)));
                     },
                     RC_UNEXPECTED_EXCEPTION});
    return cases;
  };
  AddHandleExport("DCAPI_SetWallpaper", dc, [](PHONEAPI_HANDLE h) { return DCAPI_SetWallpaper(h, 0, L"C:\\a.jpg"); },
                  on, pathCases([](PHONEAPI_HANDLE h, int32_t r, const wchar_t* p) { return DCAPI_SetWallpaper(h, r, p); }));

  // The tone kind is fixed at 1, an accepted value, so the shared path cases get past the kind
  // check and test the path alone. The cases about the kind are appended afterwards.
  std::vector<ArgCase> tone =
      pathCases([](PHONEAPI_HANDLE h, int32_t r, const wchar_t* p) { return DCAPI_SetRingingtone(h, r, 1, p); });
  tone.push_back({"reserved 1, tone kind 0", [](PHONEAPI_HANDLE h) { return DCAPI_SetRingingtone(h, 1, 0, nullptr); },
                  RC_INVALID_PARAMETER});
  // A null path alone gives the pointer code, so the parameter code proves that the kind is
  // checked before the path. Kind 0 and 5 lie on either side of the accepted values that these
  // rows rely on.
  for (uint32_t kind : {0u, 5u, 0xFFFFFFFFu}) {
    tone.push_back({"tone kind " + Hex(kind) + ", path null",
                    [=](PHONEAPI_HANDLE h) { return DCAPI_SetRingingtone(h, 0, kind, nullptr); },
                    RC_INVALID_PARAMETER});
  }
  AddHandleExport("DCAPI_SetRingingtone", dc,
                  [](PHONEAPI_HANDLE h) { return DCAPI_SetRingingtone(h, 0, 1, L"C:\\a.mp3"); }, on, tone);
}

// The two registration functions take no argument and report success whatever happens;
// unregistering right after leaves the registry as the other tests expect it.
void BadInputMatrixTest::AddRegistrationRows() {
  // The function returns a signed HRESULT, while the rows compare unsigned codes, hence the cast.
  Add("DllRegisterServer", "no arguments", [] { return static_cast<uint32_t>(DllRegisterServer()); }, RC_OK,
      Reach::kService);
  // This row must stay behind the registering one. In the reverse order the pair would end with
  // the server registered.
  Add("DllUnregisterServer", "no arguments", [] { return static_cast<uint32_t>(DllUnregisterServer()); }, RC_OK,
      Reach::kService);
}

}  // namespace matrix
}  // namespace phonetest
