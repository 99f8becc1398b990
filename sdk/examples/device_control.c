/* device_control.c: a session of the device-control family in C, against the default
 * simulated world's DXIF phone: makes a picture its wallpaper and a sound its ringing
 * tone of kind 1. The paths go to the phone unchanged. Exit status 0 when both requests
 * succeeded, 1 when one failed. */
#include <stdio.h>

#include "phoneapi.h"

int main(void) {
  uint32_t media = PHONEAPI_MEDIA_ANY;
  PHONEAPI_HANDLE phone = NULL;
  uint32_t wallpaper, tone;
  uint32_t rc = DCAPI_Initialize(DCAPI_INTERFACE_VERSION, NULL);
  if (rc == RC_OK) rc = DCAPI_OpenHandle(L"351756051234567", &media, 0, &phone);
  if (rc != RC_OK) {
    printf("open failed: 0x%08X\n", (unsigned)rc);
    DCAPI_Terminate(NULL);
    return 1;
  }
  wallpaper = DCAPI_SetWallpaper(phone, 0, L"C:\\Pictures\\lighthouse.jpg");
  printf("wallpaper: result 0x%08X\n", (unsigned)wallpaper);
  tone = DCAPI_SetRingingtone(phone, 0, 1, L"C:\\Sounds\\harbour_bell.mp3");
  printf("ringing tone 1: result 0x%08X\n", (unsigned)tone);
  DCAPI_CloseHandle(phone);
  DCAPI_Terminate(NULL);
  return wallpaper == RC_OK && tone == RC_OK ? 0 : 1;
}
