// The card swiper component as a host application uses it: create the
// component with CreateDevComponent, call its 23 methods, free it with
// ReleaseDevComponent. Host and component meet at a C++ virtual table and
// records passed by value, so the host must be built by g++ or clang (the
// Itanium C++ ABI).
//
// Results: 0 done; 2052 the terminal's port is not available (lock not
// obtained, port not opened, or another party holds it); 2053 the device
// operation failed (GetLastDeviceError tells more); 1792 no card within the
// method's time-out; 101 ReleaseDevComponent was given no object.
#pragma once

#include <cstdint>

#pragma pack(push, 4)

struct DeviceInfoRecord {
  char kind[256];       // "PXD.PAD"
  char model[32];       // "Travik"
  char vendor[256];     // "Velmoras"
  int32_t flag;         // 1
  uint16_t codes[4];    // 1, 0, 0, 0
};

struct DeviceErrorRecord {
  int32_t length;
  char text[256];
};

struct MagTrackEntry {
  int32_t track;   // 0, 1, 2 for tracks 1, 2, 3
  int32_t status;  // 0
  int32_t dwSize;  // characters of the text
  char data[512];  // zero-terminated text
};

struct MagTracks {
  int32_t mask;  // 1 track 1, 2 track 2, 4 track 3, sums for several
  MagTrackEntry track[3];
};

struct ApduBuffer {
  int32_t length;
  unsigned char data[1024];
};

#pragma pack(pop)

static_assert(sizeof(ApduBuffer) == 1028, "the record the host passes by value");

// The interface: exactly these virtual methods in this order, and no
// virtual destructor (ReleaseDevComponent deletes the object).
class DeviceBaseClass {
 public:
  virtual int GetDeviceInfo(DeviceInfoRecord* info) = 0;
  virtual int ReservedCall() = 0;
  virtual int DevClose() = 0;
  virtual int GetLastDeviceError(DeviceErrorRecord* error) = 0;
  virtual int DevOpen(int reserved1, int reserved2) = 0;
  virtual int GetDevStatus(int* status) = 0;
  virtual int AbortRead() = 0;
  virtual int QueryCardStatus(int ePos, int* iStatus, MagTracks* magTracks) = 0;
  virtual int MagRead(MagTracks* magTracks) = 0;
  virtual int ActiveICCard() = 0;
  virtual int ActiveContactlessICCard(char fstType, char scdType, char thdType, char* outType) = 0;
  virtual int ContactIC() = 0;
  virtual int ReleaseIC() = 0;
  virtual int DeactivateICCard() = 0;
  virtual int DeactContactlessICCard() = 0;
  virtual int WarmReset() = 0;
  virtual int ICCommand(ApduBuffer command, ApduBuffer* response) = 0;
  virtual int MifareCommand(int operation, ApduBuffer command, ApduBuffer* response) = 0;
  virtual int RFTypeABCommand(ApduBuffer command, ApduBuffer* response) = 0;
  virtual int GetkeyPair(char** privateKey, int* privateKeyLength, char* publicKey, int* publicKeyLength) = 0;
  virtual int LoadPrivateKey(const char* priKey, int size) = 0;
  virtual int SendRandomNum(const char* pRandomNum, const char* pRamChk, char** pData) = 0;
  virtual int SendWorkingKey(const char* pWorkingKey) = 0;

 protected:
  ~DeviceBaseClass() = default;
};

class TravikClass : public DeviceBaseClass {
 protected:
  ~TravikClass() = default;
};

class VMCard;

#if defined(__GNUC__)
#define TRAVIK_API __attribute__((visibility("default")))
#else
#define TRAVIK_API
#endif

extern "C" {
TRAVIK_API int CreateDevComponent(TravikClass** out);
TRAVIK_API int ReleaseDevComponent(TravikClass** object);
// Writes the numbers of the usable serial ports; the array must hold one
// entry per port.
TRAVIK_API int EnumCom(int* numbers, int* count);
}
