/* device_info.c: a session of the device-information family in C, against the default
 * simulated world's DXIF phone: its device texts, platform values, battery, network level
 * and operator. Exit status 0 when every read succeeded, 1 when a step failed. */
#include <stdio.h>

#include "phoneapi.h"

static const wchar_t* Text(const wchar_t* text) { return text ? text : L"-"; }

int main(void) {
  uint32_t media = PHONEAPI_MEDIA_ANY; /* in: wanted media; out: the media chosen */
  PHONEAPI_HANDLE phone = NULL;
  DIAPI_DEVICE_INFO device = {0};
  DIAPI_PLATFORM_INFO platform = {0};
  DIAPI_OPERATOR_INFO network = {0};
  uint32_t first = 0, second = 0, level = 0;
  uint32_t rc = DIAPI_Initialize(DIAPI_INTERFACE_VERSION, NULL);
  if (rc == RC_OK) rc = DIAPI_OpenHandle(L"351756051234567", &media, 0, &phone);
  if (rc != RC_OK) {
    printf("open failed: 0x%08X\n", (unsigned)rc);
    DIAPI_Terminate(NULL);
    return 1;
  }
  printf("media %u\n", (unsigned)media);

  /* Each record is the caller's: its size set, the rest zero. */
  device.size = sizeof device;
  rc = DIAPI_GetDeviceInfo(phone, 0, &device);
  if (rc == RC_OK) printf("text 1 %ls, text 3 %ls, address %ls\n", Text(device.text1), Text(device.text3),
                          Text(device.hardwareAddress));
  DIAPI_FreeDeviceInfo(&device); /* whatever the result: a failed read may hold texts */

  platform.size = sizeof platform;
  if (rc == RC_OK) rc = DIAPI_GetPlatformInfo(phone, 0, &platform);
  if (rc == RC_OK) printf("platform %u, %u, %u\n", (unsigned)platform.value1, (unsigned)platform.value2,
                          (unsigned)platform.value3);

  if (rc == RC_OK) rc = DIAPI_GetBatteryInfo(phone, 0, &first, &second);
  if (rc == RC_OK) printf("battery %u, %u\n", (unsigned)first, (unsigned)second);
  if (rc == RC_OK) rc = DIAPI_GetNetworkLevel(phone, 0, &level);
  if (rc == RC_OK) printf("network level %u\n", (unsigned)level);

  network.size = sizeof network;
  if (rc == RC_OK) rc = DIAPI_GetOperatorInfo(phone, 0, &network);
  if (rc == RC_OK) printf("operator %ls (%u, %u)\n", Text(network.text), (unsigned)network.number1,
                          (unsigned)network.number2);
  DIAPI_FreeOperatorInfo(&network);

  DIAPI_CloseHandle(phone);
  DIAPI_Terminate(NULL);
  printf("result 0x%08X\n", (unsigned)rc);
  return rc == RC_OK ? 0 : 1;
}
