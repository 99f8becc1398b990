/* phone_level: prints a phone's network level; a C client of PhoneAPI64.dll.
 *   phone_level.exe SERIAL
 * Exit status: 0 done, 1 the library failed, 2 bad command line. */
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

#include "phoneapi.h"

int main(int argc, char** argv) {
  wchar_t serial[64];
  uint32_t media = PHONEAPI_MEDIA_ANY;
  PHONEAPI_HANDLE phone = NULL;
  uint32_t level = 0;
  uint32_t rc;
  if (argc != 2 || mbstowcs(serial, argv[1], 64) >= 64) {
    printf("usage: phone_level SERIAL\n");
    return 2;
  }
  rc = DIAPI_Initialize(DIAPI_INTERFACE_VERSION, NULL);
  if (rc == RC_OK) {
    rc = DIAPI_OpenHandle(serial, &media, 0, &phone);
    if (rc == RC_OK) {
      rc = DIAPI_GetNetworkLevel(phone, 0, &level);
      DIAPI_CloseHandle(phone);
    }
    DIAPI_Terminate(NULL);
  }
  if (rc != RC_OK) {
    printf("failed: 0x%08X\n", (unsigned)rc);
    return 1;
  }
  printf("network level %u (media %u)\n", (unsigned)level, (unsigned)media);
  return 0;
}
