// The exports of the ID card reader library, as callers declare them.
#pragma once

#define PELOX_API extern "C" __attribute__((visibility("default")))

PELOX_API int InitCommHID(int vendor, int product);
PELOX_API int CloseCommHID();
PELOX_API int AuthenticateHID();
PELOX_API int Read_ContentHID(int type);
PELOX_API int Read_Content_PathHID(const char* directory, int type);
PELOX_API int GetSAMIDHID(char* buffer);
PELOX_API int GetPhotoHID(const char* rawPhotoFile);
PELOX_API void MfrInfo(char* model, void* unused, char* productKind, char* maker);
