// The table that the service DLLs resolve from simphone.dll.
#include "service_table.h"

#include "service_functions.h"

namespace {

const simphone::ServiceTable kTable = {
    sizeof(simphone::ServiceTable),
    simphone::kServiceTableVersion,
    simphone::Initialize,
    simphone::Terminate,
    simphone::NotSupported,
    simphone::QenOpenDM,
    simphone::QenCloseDM,
    simphone::QenGetDevice,
    simphone::QenFreeDeviceStructure,
    simphone::QenGetDeviceInfo,
    simphone::QenFreeDeviceInfoStructure,
    simphone::DxifOpenHandle,
    simphone::DxifCloseHandle,
    simphone::DxifSendMessage,
    simphone::DxifFreeMessage,
    simphone::DxifRegisterNotificationIF,
    simphone::KelOpenConnectionUsingSN,
    simphone::KelCloseConnection,
    simphone::KelRegisterNotificationIF,
    simphone::KelRegisterNotification,
    simphone::KelSendMessage,
    simphone::KelFreeMessage,
    simphone::EntryFault,
};

}  // namespace

// Hands the service DLLs the world's entry points; null for a table version this build
// does not know.
extern "C" __declspec(dllexport) const simphone::ServiceTable* simphone_service_table(uint32_t version) {
  return version == simphone::kServiceTableVersion ? &kTable : nullptr;
}
