// VMCard: the component object. It has no data of its own; all state is
// the process's (process_state.h), shared by every object.
#pragma once

#include "Travik.h"

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

class VMCard final : public TravikClass {
 public:
  int GetDeviceInfo(DeviceInfoRecord* info) override;
  int ReservedCall() override;
  int DevClose() override;
  int GetLastDeviceError(DeviceErrorRecord* error) override;
  int DevOpen(int reserved1, int reserved2) override;
  int GetDevStatus(int* status) override;
  int AbortRead() override;
  int QueryCardStatus(int ePos, int* iStatus, MagTracks* magTracks) override;
  int MagRead(MagTracks* magTracks) override;
  int ActiveICCard() override;
  int ActiveContactlessICCard(char fstType, char scdType, char thdType, char* outType) override;
  int ContactIC() override;
  int ReleaseIC() override;
  int DeactivateICCard() override;
  int DeactContactlessICCard() override;
  int WarmReset() override;
  int ICCommand(ApduBuffer command, ApduBuffer* response) override;
  int MifareCommand(int operation, ApduBuffer command, ApduBuffer* response) override;
  int RFTypeABCommand(ApduBuffer command, ApduBuffer* response) override;
  int GetkeyPair(char** privateKey, int* privateKeyLength, char* publicKey, int* publicKeyLength) override;
  int LoadPrivateKey(const char* priKey, int size) override;
  int SendRandomNum(const char* pRandomNum, const char* pRamChk, char** pData) override;
  int SendWorkingKey(const char* pWorkingKey) override;
};

namespace travik {

constexpr int kDone = 0;
constexpr int kPortUnavailable = 2052;
constexpr int kDeviceFailed = 2053;
constexpr int kNoCard = 1792;
constexpr int kNoObject = 101;

// The process-wide values of the component.
struct ProcessState {
  int recordedPort = 0;
  int recordedSpeed = 0;
  int lastResult = 0;
  std::string lastError;
  std::atomic<int> abort{0};
  int pinPadPort = 0;
  std::string privateKey;  // never logged; wiped at unload
};
ProcessState& State();
// Wipes the kept key text (library detach).
void WipeKeys();

// The track fill by mask, shared by QueryCardStatus and MagRead; texts are
// read only within their `size` bytes.
void FillTracksByMask(MagTracks* tracks, const char* const texts[3], const size_t sizes[3]);
// Upper-case hex of `n` bytes into a track entry.
void PutHexTrack(MagTrackEntry* entry, const unsigned char* bytes, int n);

// The usable serial port numbers (friendly names logged); an empty list
// when it cannot be built, its error text logged.
std::vector<int> UsablePortNumbers();

}  // namespace travik
