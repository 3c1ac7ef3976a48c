// The component's methods. Port methods run inside the port frame: the
// cross-process lock, then the port opened when no process has it open.
#include "component.h"

#include "clock.h"
#include "daily_log.h"
#include "outside_libraries.h"
#include "shared_port.h"

#include <algorithm>
#include <cstring>
#include <string>

using namespace travik;

namespace {

constexpr int kSpeed = 115200;
constexpr uint64_t kQueryBudgetMs = 50000;
constexpr uint64_t kMagReadBudgetMs = 10000;
constexpr unsigned kPollPauseMs = 1000;
constexpr int kPresenceContact = 6;
constexpr int kPresenceContactless = 7;
constexpr int kPresenceMagnetic = 10;
constexpr int kPowerOnNotInPosition = 19;
constexpr size_t kKeyCopySize = 128;

// GetLastDeviceError puts this text directly behind the number in lastResult; a space at its start
// is what separates the two.
void SetError(const char* text) { State().lastError = text; }

// Steps 1-3 of the port frame: log, lock, open the port when no process has
// it open. kDone lets the method go on; the lock stays with `lock`.
int EnterPortFrame(const char* method, PortLock& lock) {
  (void)method;
  if (!lock.held()) {
    WriteDailyLog("TLOCK failed, result is %d", lock.result());
    return kPortUnavailable;
  }
  // Only the closed state opens the port here. DevOpen is the one method that turns
  // kPortHeldElsewhere into a refusal of its own.
  if (block::State() == kPortClosed) {
    ProcessState& s = State();
    // Port and speed are those that DevOpen's search recorded. The port stays open when the method
    // ends; DevClose closes it.
    s.lastResult = swiper::OpenPort(s.recordedPort, s.recordedSpeed);
    if (s.lastResult != 0) {
      WriteDailyLog("Open COM Failed");
      SetError(" Open COM Failed");
      return kPortUnavailable;
    }
    // Set only after the open succeeded, so after a failure the state remains closed and the next
    // method tries again.
    block::SetState(kPortOpen);
    block::SetSharedPort(s.recordedPort);
  }
  return kDone;
}

// Logs the method's entry and takes the lock for the frame.
struct Frame {
  // The comma makes Log run before the PortLock is built, so "start TLOCK" is in the log even
  // while the lock is still being waited for.
  explicit Frame(const char* method) : name(method), lock((Log(method), PortLock())) {}
  static int Log(const char* method) {
    WriteDailyLog("enter %s", method);
    WriteDailyLog("start TLOCK");
    return 0;
  }
  int Enter() { return EnterPortFrame(name, lock); }
  // Leave only writes the log line. The lock goes with the Frame object, so a method that returns
  // early skips the line but still gives up the lock.
  int Leave(int result) {
    WriteDailyLog("leave %s", name);
    return result;
  }
  const char* name;
  PortLock lock;
};

void SwitchAllReadersOff() {
  // These are the kinds that QueryCardStatus can switch on, so one call undoes every choice of
  // ePos.
  for (int kind : {2, 4, 7}) swiper::SwitchReader(kind, 0);
}

// Only the data is cleared; dwSize keeps what the caller put there.
void ClearTrackData(MagTracks* tracks) {
  for (auto& t : tracks->track) std::memset(t.data, 0, sizeof t.data);
}

// Sends one APDU and fills *response only on success; until then the answer sits in a local
// buffer, so a failure leaves the caller's record as it was. The failure text becomes the last
// error.
int Exchange(int slot, const ApduBuffer& command, ApduBuffer* response, const char* failure) {
  unsigned char buffer[kResponseBufferSize] = {};
  int length = 0;
  // The length comes from the caller: a negative one becomes 0, and one larger than the record is
  // cut to its size.
  const int commandLength = std::max(0, std::min(command.length, static_cast<int>(sizeof command.data)));
  State().lastResult = swiper::Exchange(slot, command.data, commandLength, &length, buffer);
  // A length past the response record is refused rather than copied.
  if (State().lastResult != 0 || length < 0 || length > kResponseBufferSize) {
    SetError(failure);
    return kDeviceFailed;
  }
  response->length = length;
  std::memcpy(response->data, buffer, static_cast<size_t>(length));
  return kDone;
}

// The PIN pad found on the recorded, shared or searched port; false when
// none opened.
bool OpenPinPad() {
  ProcessState& s = State();
  // A port published in the shared block is tried alone, without a search. Otherwise every usable
  // port is opened in turn until one answers ReadVer. On success the pad stays open, and the
  // caller has to close it.
  const int shared = block::PinPadPort();
  if (shared != 0) {
    s.lastResult = pinpad::OpenCom(shared);
    s.pinPadPort = static_cast<int16_t>(shared);
    return s.lastResult == 0;
  }
  WriteDailyLog("globle_pinPort is %d", s.pinPadPort);
  for (int number : UsablePortNumbers()) {
    WriteDailyLog("m_com is %d", number);
    s.lastResult = pinpad::OpenCom(number);
    if (s.lastResult == 0) {
      char version[128] = {};
      // That a port opens does not show that a PIN pad is behind it; only an answer to the version
      // query does. Otherwise the port is closed again before the next one is tried.
      if (pinpad::ReadVer(version) == 0) {
        s.pinPadPort = static_cast<int16_t>(number);
        WriteDailyLog("Pinpad port is %d", number);
        return true;
      }
      pinpad::CloseCom();
    }
  }
  return false;
}

}  // namespace

int VMCard::GetDeviceInfo(DeviceInfoRecord* info) {
  if (!info) return kDone;
  std::memset(info, 0, sizeof *info);
  std::strcpy(info->kind, "PXD.PAD");
  std::strcpy(info->model, "Travik");
  std::strcpy(info->vendor, "Velmoras");
  info->flag = 1;
  info->codes[0] = 1;
  return kDone;
}

int VMCard::ReservedCall() { return kDone; }

int VMCard::DevClose() {
  Frame f("DevClose");
  // Entering the frame opens a closed port first, so closing an already closed device opens the
  // port and closes it again.
  if (int r = f.Enter()) return r;
  swiper::SwitchReader(0, 0);
  swiper::ClosePort();
  block::SetState(kPortClosed);
  block::SetSharedPort(State().recordedPort);
  return f.Leave(kDone);
}

// Joins the last driver result and the last text, so 19 with "IC Card Not In Position" reads "19IC
// Card Not In Position". Reading the error does not clear it.
int VMCard::GetLastDeviceError(DeviceErrorRecord* error) {
  if (!error) return kDone;
  std::string text = std::to_string(State().lastResult) + State().lastError;
  // Leaves one byte for the terminator, which the reported length does not count.
  text.resize(std::min(text.size(), sizeof error->text - 1));
  std::memcpy(error->text, text.c_str(), text.size() + 1);
  error->length = static_cast<int32_t>(text.size());
  return kDone;
}

int VMCard::DevOpen(int, int) {
  WriteDailyLog("enter DevOpen");
  WriteDailyLog("start TLOCK");
  // Taken here without Frame, because the state has to be examined before anything may open the
  // port.
  PortLock lock;
  if (!lock.held()) {
    WriteDailyLog("TLOCK failed, result is %d", lock.result());
    return kPortUnavailable;
  }
  const uint8_t state = block::State();
  if (state == kPortOpen) return kDone;
  if (state == kPortHeldElsewhere) return kPortUnavailable;
  ProcessState& s = State();
  // A port found earlier in this process is opened again directly, without a new search.
  if (s.recordedPort != 0 && s.recordedSpeed != 0) {
    if (int r = EnterPortFrame("DevOpen", lock)) return r;
    WriteDailyLog("leave DevOpen");
    return kDone;
  }
  for (int number : UsablePortNumbers()) {
    WriteDailyLog("m_com is %d", number);
    s.lastResult = swiper::OpenPort(number, kSpeed);
    if (s.lastResult != 0) continue;
    char identity[128] = {};
    // Other devices can sit on a serial port, so a port counts only when the terminal answers with
    // its identity. Port and speed are recorded only then.
    if (swiper::Identity(identity) == 0) {
      s.recordedPort = number;
      s.recordedSpeed = kSpeed;
      WriteDailyLog("travik port is %d", number);
      block::SetState(kPortOpen);
      block::SetSharedPort(number);
      break;
    }
    swiper::ClosePort();
  }
  // A search that finds nothing also ends with kDone and leaves the state closed. The next method
  // with a port frame then tries the open itself and reports kPortUnavailable if that fails.
  WriteDailyLog("leave DevOpen");
  return kDone;
}

int VMCard::GetDevStatus(int* status) {
  Frame f("GetDevStatus");
  if (int r = f.Enter()) return r;
  swiper::PollMode(1);
  const int presence = swiper::Presence();
  // Presence 6 becomes status 4 and 7 becomes 6; everything else, a magnetic card included, gives
  // 0.
  if (status) *status = presence == kPresenceContact ? 4 : presence == kPresenceContactless ? 6 : 0;
  swiper::PollMode(2);
  return f.Leave(kDone);
}

// Takes no lock on purpose of the flag: QueryCardStatus holds the lock during its whole poll, so
// waiting for it here would come too late to stop anything.
int VMCard::AbortRead() {
  WriteDailyLog("enter AbortRead");
  State().abort = 1;
  WriteDailyLog("leave AbortRead");
  return kDone;
}

// Switches on the readers chosen by ePos and polls until a card has been read, the 50 s are over
// or the abort flag is set. The status is 2 for a contact card, 4 for contactless, 1 for magnetic
// and 0 on time-out. An abort returns kDone and leaves *iStatus untouched, so a caller should
// preset it.
int VMCard::QueryCardStatus(int ePos, int* iStatus, MagTracks* magTracks) {
  Frame f("QueryCardStatus");
  if (int r = f.Enter()) return r;
  ProcessState& s = State();
  Clock& clock = CurrentClock();
  // Cleared once the frame is entered, so an abort requested before this point has no effect on
  // this query.
  s.abort = 0;
  const uint64_t start = clock.NowMs();
  // The index is ePos and the entries are reader kinds: 3 switches on 2 and 4, and 7 switches on
  // all three. Entry 5 is empty, so 5 switches nothing on, just like a value outside 1 to 7, but
  // the polling still runs.
  static const std::vector<int> kinds[] = {{}, {2}, {7}, {2, 4}, {4}, {}, {7, 4}, {2, 4, 7}};
  if (ePos >= 1 && ePos <= 7)
    for (int kind : kinds[ePos]) swiper::SwitchReader(kind, 1);
  WriteDailyLog("ePos is %d", ePos);
  swiper::PollMode(1);
  // Doubles as the mark of success: if it is still null after the loop, the loop ended through the
  // abort flag.
  const char* success = nullptr;
  for (int attempt = 1; s.abort != 1; ++attempt) {
    const int presence = swiper::Presence();
    if (presence == kPresenceContact) {
      WriteDailyLog("%s", AnsiText("IC卡上电").c_str());
      unsigned char atr[128] = {};
      int atrLength = 0;
      s.lastResult = swiper::PowerOn(&atrLength, atr);
      // A failed power-on is not an error of the query: the loop goes on to the budget check and
      // polls again.
      if (s.lastResult == 0) {
        WriteDailyLog("%s", AnsiText("IC卡上电成功").c_str());
        if (iStatus) *iStatus = 2;
        if (magTracks) {
          ClearTrackData(magTracks);
          // The length reported by the driver is capped at the 128 bytes of the buffer.
          PutHexTrack(&magTracks->track[0], atr, std::min(atrLength, static_cast<int>(sizeof atr)));
        }
        success = "iStatus is 2, leave QueryCardStatus";
        break;
      }
    } else if (presence == kPresenceContactless) {
      WriteDailyLog("%s", AnsiText("非接卡上电").c_str());
      unsigned char record[kActivationRecordSize] = {};
      s.lastResult = swiper::ActivateTypeAB(record);
      if (s.lastResult == 0) {
        WriteDailyLog("%s", AnsiText("非接卡上电成功").c_str());
        if (iStatus) *iStatus = 4;
        if (magTracks) {
          ClearTrackData(magTracks);
          PutHexTrack(&magTracks->track[0], record + kActivationAnswer, record[kActivationAnswerLength]);
        }
        success = "iStatus is 4, leave QueryCardStatus";
        break;
      }
    } else if (presence == kPresenceMagnetic) {
      WriteDailyLog("%s", AnsiText("进入读取磁条卡数据").c_str());
      char t1[512] = {}, t2[512] = {}, t3[512] = {};
      int n1 = 0, n2 = 0, n3 = 0;
      // Success is 0 here, whereas ReadTracks in MagRead reports it with 1.
      if (swiper::ReadTracksLong(t1, &n1, t2, &n2, t3, &n3) == 0) {
        WriteDailyLog("%s", AnsiText("磁条卡读取数据成功").c_str());
        if (iStatus) *iStatus = 1;
        if (magTracks) {
          ClearTrackData(magTracks);
          const char* texts[3] = {t1, t2, t3};
          const size_t sizes[3] = {sizeof t1, sizeof t2, sizeof t3};
          FillTracksByMask(magTracks, texts, sizes);
        }
        success = "iStatus is 1, leave QueryCardStatus";
        break;
      }
    }
    if (attempt == 2) {
      swiper::PollMode(2);
      clock.SleepMs(kPollPauseMs);
      swiper::PollMode(1);
    }
    // Checked after the attempt, so at least one poll takes place, and a card found in the last
    // attempt still counts.
    if (clock.NowMs() - start > kQueryBudgetMs) {
      SwitchAllReadersOff();
      swiper::PollMode(2);
      if (iStatus) *iStatus = 0;
      WriteDailyLog("iStatus is 0, leave QueryCardStatus");
      return kNoCard;
    }
  }
  if (!success) {  // aborted
    SwitchAllReadersOff();
    swiper::PollMode(2);
    WriteDailyLog("leave QueryCardStatus");
    return kDone;
  }
  swiper::PollMode(2);
  SwitchAllReadersOff();
  WriteDailyLog("%s", success);
  return kDone;
}

int VMCard::MagRead(MagTracks* magTracks) {
  Frame f("MagRead");
  if (int r = f.Enter()) return r;
  if (magTracks)
    for (auto& t : magTracks->track) {
      t.dwSize = 0;
      std::memset(t.data, 0, 128);
    }
  Clock& clock = CurrentClock();
  const uint64_t start = clock.NowMs();
  char t1[80] = {}, t2[80] = {}, t3[130] = {};
  int n1 = 0, n2 = 0, n3 = 0;
  // ReadTracks returns 1 when it has read a card. The 10 s budget is checked between reads, and
  // the abort flag is not looked at, so AbortRead does not end this wait.
  while (swiper::ReadTracks(t1, &n1, t2, &n2, t3, &n3) != 1) {
    if (clock.NowMs() - start > kMagReadBudgetMs) {
      WriteDailyLog("cannot find card, time out");
      return kNoCard;
    }
    std::memset(t2, 0, sizeof t2);
    std::memset(t3, 0, sizeof t3);
  }
  if (magTracks) {
    const char* texts[3] = {t1, t2, t3};
    const size_t sizes[3] = {sizeof t1, sizeof t2, sizeof t3};
    FillTracksByMask(magTracks, texts, sizes);
  }
  return f.Leave(kDone);
}

int VMCard::ActiveICCard() {
  Frame f("ActiveICCard");
  if (int r = f.Enter()) return r;
  unsigned char atr[128] = {};
  int atrLength = 0;
  // The ATR is dropped; this method only reports whether the card could be powered on.
  State().lastResult = swiper::PowerOn(&atrLength, atr);
  if (State().lastResult != 0) {
    WriteDailyLog("Test_IC_PowerOn failed, result is %d", State().lastResult);
    // Result 19 gets its own text, so the caller can tell a badly inserted card from other
    // failures.
    SetError(State().lastResult == kPowerOnNotInPosition ? "IC Card Not In Position" : "IC PowerOn Failed");
    return kDeviceFailed;
  }
  return f.Leave(kDone);
}

// Only fstType decides what is activated; scdType and thdType are just logged. A type other than
// A, B, M and 0 activates no contactless card and leaves *outType unchanged.
int VMCard::ActiveContactlessICCard(char fstType, char scdType, char thdType, char* outType) {
  WriteDailyLog("enter ActiveContactlessICCard");
  WriteDailyLog("fstType is %c, scdType is %c, thdType is %c", fstType, scdType, thdType);
  WriteDailyLog("start TLOCK");
  PortLock lock;
  if (int r = EnterPortFrame("ActiveContactlessICCard", lock)) return r;
  unsigned char atr[128] = {};
  int atrLength = 0;
  State().lastResult = swiper::PowerOn(&atrLength, atr);
  if (fstType == 'A' || fstType == 'B' || fstType == 'M') {
    unsigned char record[kActivationRecordSize] = {};
    // A and B share one activation, and the record tells which type answered: 10 is A and 11 is B.
    // A request for A can therefore come back with B in *outType.
    State().lastResult = fstType == 'M' ? swiper::ActivateMifare(record) : swiper::ActivateTypeAB(record);
    if (State().lastResult != 0) {
      WriteDailyLog("ActiveContactlessICCard failed, result is %d", State().lastResult);
      SetError("ActiveContactlessICCard failed");
      return kDeviceFailed;
    }
    if (outType) {
      if (fstType == 'M') *outType = 'M';
      else if (record[0] == 10) *outType = 'A';
      else if (record[0] == 11) *outType = 'B';
    }
  } else if (fstType == '0') {
    if (outType) *outType = '0';
  }
  WriteDailyLog("outType is %c", outType ? *outType : ' ');
  WriteDailyLog("leave ActiveContactlessICCard");
  return kDone;
}

int VMCard::ContactIC() { return kDone; }

int VMCard::ReleaseIC() {
  WriteDailyLog("enter ReleaseIC");
  WriteDailyLog("start TLOCK");
  // Takes the lock but does not go through EnterPortFrame, so a closed port stays closed.
  PortLock lock;
  if (!lock.held()) {
    WriteDailyLog("TLOCK failed, result is %d", lock.result());
    return kPortUnavailable;
  }
  State().abort = 1;
  WriteDailyLog("leave ReleaseIC");
  return kDone;
}

int VMCard::DeactivateICCard() {
  Frame f("DeactivateICCard");
  if (int r = f.Enter()) return r;
  State().lastResult = swiper::PowerOff();
  if (State().lastResult != 0) {
    WriteDailyLog("IC PowerOff Failed, result is %d", State().lastResult);
    SetError(" IC PowerOff Failed");
    return kDeviceFailed;
  }
  return f.Leave(kDone);
}

int VMCard::DeactContactlessICCard() {
  Frame f("DeactContactlessICCard");
  if (int r = f.Enter()) return r;
  State().lastResult = swiper::Halt();
  if (State().lastResult != 0) {
    WriteDailyLog("IC ContactlessHalt Failed, result is %d", State().lastResult);
    SetError(" IC ContactlessHalt Failed");
    return kDeviceFailed;
  }
  return f.Leave(kDone);
}

int VMCard::WarmReset() { return kDone; }

int VMCard::ICCommand(ApduBuffer command, ApduBuffer* response) {
  Frame f("ICCommand");
  if (int r = f.Enter()) return r;
  // Checked only after the frame is entered, so a null response can still leave the port opened.
  if (!response) return kDeviceFailed;
  if (int r = Exchange(0, command, response, " ICCommand Failed")) return r;
  return f.Leave(kDone);
}

int VMCard::RFTypeABCommand(ApduBuffer command, ApduBuffer* response) {
  Frame f("RFTypeABCommand");
  if (int r = f.Enter()) return r;
  if (!response) return kDeviceFailed;
  // Follows the same path as ICCommand, with 0xFF as the slot instead of 0.
  if (int r = Exchange(0xFF, command, response, " RFTypeABCommand Failed")) return r;
  return f.Leave(kDone);
}

// Runs one Mifare operation and reports its outcome in the response, not in the return value:
// kDone also comes back when the operation failed, so the caller must look at data[0]. A null
// response or an unknown operation does nothing on the card and returns kDone too.
int VMCard::MifareCommand(int operation, ApduBuffer command, ApduBuffer* response) {
  Frame f("MifareCommand");
  if (int r = f.Enter()) return r;
  if (!response) return f.Leave(kDone);
  const unsigned char* d = command.data;
  float value;
  // Increment and decrement take their amount as a float parameter. Copying the bytes rather than
  // converting a number hands the driver exactly the four bytes from the command, whatever their
  // alignment.
  std::memcpy(&value, d + 2, sizeof value);  // the four bytes pass unchanged
  int result = 0;
  // Where the arguments sit depends on the operation: 2 and 3 use d[0], while 4 and 5 use d[1]
  // with the amount from d[2] on.
  switch (operation) {
    case 0: result = swiper::MifareAuthKeyB(d[0], d[1], d + 2); break;
    case 1: result = swiper::MifareAuthKeyA(d[1], d[0], d + 2); break;
    case 2: result = swiper::MifareRead(d[0], response->data + 1); break;
    case 3: result = swiper::MifareWrite(d[0], d + 1); break;
    case 4: result = swiper::MifareIncrement(d[1], value); break;
    case 5: result = swiper::MifareDecrement(d[1], value); break;
    default: return f.Leave(kDone);
  }
  State().lastResult = result;
  // Byte 0 is the low byte of the result. A read adds the block's 16 bytes behind it, which makes
  // 17.
  response->length = operation == 2 ? 17 : 1;
  response->data[0] = static_cast<unsigned char>(result & 0xFF);
  return f.Leave(kDone);
}

// Takes the port lock but no port frame, since it talks to the PIN pad and not to the card
// terminal. Once OpenPinPad has succeeded, every way out closes the pad. The private key is kept
// in the process state, where SendRandomNum needs it later.
int VMCard::GetkeyPair(char** privateKey, int* privateKeyLength, char* publicKey, int* publicKeyLength) {
  WriteDailyLog("enter GetkeyPair");
  PortLock lock;
  if (!lock.held()) return kPortUnavailable;
  if (!OpenPinPad()) {
    WriteDailyLog("GetkeyPair Failed, open pinpad failed");
    SetError(" GetkeyPair Failed");
    return kDeviceFailed;
  }
  char priv[130] = {}, pub[130] = {};
  ProcessState& s = State();
  s.lastResult = pinpad::GetSM2Key(priv, pub);
  // Bounded by the buffer, because a key that fills it has no terminator.
  const size_t privLength = strnlen(priv, sizeof priv);
  const size_t pubLength = strnlen(pub, sizeof pub);
  // A private key that the later decryption's 128-byte copy cannot hold
  // with its terminator is refused here.
  if (s.lastResult != 0 || privLength >= kKeyCopySize) {
    WriteDailyLog("GetkeyPair Failed, result is %d", s.lastResult);
    SetError(" GetkeyPair Failed");
    pinpad::CloseCom();
    std::memset(priv, 0, sizeof priv);
    return kDeviceFailed;
  }
  if (privateKeyLength) *privateKeyLength = static_cast<int>(privLength);
  // Both keys are copied without a terminator, so the caller needs the lengths and buffers large
  // enough for them.
  if (privateKey && *privateKey) std::memcpy(*privateKey, priv, privLength);
  if (publicKeyLength) *publicKeyLength = static_cast<int>(pubLength);
  if (publicKey) std::memcpy(publicKey, pub, pubLength);
  WipeKeys();
  s.privateKey.assign(priv, privLength);
  std::memset(priv, 0, sizeof priv);
  pinpad::CloseCom();
  WriteDailyLog("leave GetkeyPair");
  return kDone;
}

int VMCard::LoadPrivateKey(const char* priKey, int) {
  WriteDailyLog("enter LoadPrivateKey");
  // Null is the one thing checked. The key SendRandomNum decrypts with is the one GetkeyPair
  // stored, not this argument.
  if (!priKey) {
    WriteDailyLog("LoadPrivateKey Failed, priKey is NULL");
    SetError(" LoadPrivateKey Failed, priKey is NULL");
    return kDeviceFailed;
  }
  WriteDailyLog("leave LoadPrivateKey");
  return kDone;
}

// Needs an earlier GetkeyPair. The pad decrypts pRandomNum with the stored private key and hashes
// the plain text with SM3; if the hash agrees with pRamChk, its serial number goes to *pData. Each
// step runs only if the one before succeeded, and the last error text tells which check stopped
// it.
int VMCard::SendRandomNum(const char* pRandomNum, const char* pRamChk, char** pData) {
  WriteDailyLog("enter SendRandomNum");
  if (!pRandomNum || !pRamChk) {
    WriteDailyLog("SendRandomNum Failed,pRandomNum or pRamChk is NULL");
    SetError("SendRandomNum Failed,pRandomNum or pRamChk is NULL");
    return kDeviceFailed;
  }
  ProcessState& s = State();
  // Without a key pair there is nothing to decrypt with: no port is opened.
  if (s.privateKey.empty() || s.pinPadPort == 0) {
    WriteDailyLog("SendRandomNum Failed, open pinpad failed");
    SetError(" SendRandomNum Failed");
    return kDeviceFailed;
  }
  s.lastResult = pinpad::OpenCom(s.pinPadPort);
  if (s.lastResult != 0) {
    WriteDailyLog("SendRandomNum Failed, open pinpad failed");
    SetError(" SendRandomNum Failed");
    return kDeviceFailed;
  }
  char key[kKeyCopySize] = {};
  // At most 127 bytes are copied into the zeroed buffer, so a terminator always follows the key.
  std::memcpy(key, s.privateKey.data(), std::min(s.privateKey.size(), kKeyCopySize - 1));
  char plain[500] = {};
  s.lastResult = pinpad::SM2DataDecrypt(key, pRandomNum, plain);
  std::memset(key, 0, sizeof key);
  // The hash call gets no length, so the plain text must end inside its buffer.
  plain[sizeof plain - 1] = '\0';
  // The common way out once the pad is open: it logs, sets the error, clears the plain text and
  // closes the pad. The earlier returns must not use it, as no pad is open there.
  auto fail = [&](const char* log, const char* text) {
    WriteDailyLog("%s", log);
    SetError(text);
    std::memset(plain, 0, sizeof plain);
    pinpad::CloseCom();
    return kDeviceFailed;
  };
  if (s.lastResult != 0) {
    WriteDailyLog("PinSM2DataDecrypt Failed, result is %d", s.lastResult);
    return fail("SendRandomNum Failed", " SendRandomNum Failed");
  }
  char hash[500] = {};
  s.lastResult = pinpad::SM3CalculateHash(plain, hash);
  hash[sizeof hash - 1] = '\0';
  if (s.lastResult != 0)
    return fail("SendRandomNum Failed, check pRamChk failed", " SendRandomNum Failed, check pRamChk failed");
  // An empty check would match every hash: it is refused.
  const size_t n = std::strlen(pRamChk);
  // Compares as many characters as the caller supplied, so a check of 8 characters is held against
  // the first 8 of the hash. The comparison result also becomes the number that GetLastDeviceError
  // shows.
  s.lastResult = n == 0 ? 1 : std::strncmp(hash, pRamChk, n);
  if (s.lastResult != 0)
    return fail("SendRandomNum Failed, check pRamChk is changed", "SendRandomNum Failed, check pRamChk is changed");
  char serial[64] = {};
  s.lastResult = pinpad::ReadSN(serial);
  if (s.lastResult != 0)
    return fail("SendRandomNum Failed,Get pData failed", "SendRandomNum Failed, Get pData failed");
  std::memset(plain, 0, sizeof plain);
  // Exactly 8 bytes are written, without a terminator, so *pData must have room for them.
  if (pData && *pData) std::memcpy(*pData, serial, 8);
  WriteDailyLog("%s%.8s", AnsiText("返回序列号为：").c_str(), serial);
  pinpad::CloseCom();
  WriteDailyLog("leave SendRandomNum");
  return kDone;
}

int VMCard::SendWorkingKey(const char* pWorkingKey) {
  WriteDailyLog("enter SendWorkingKey");
  // As in LoadPrivateKey, null is refused and any other value is accepted without being used, so
  // neither the lock nor the pad is needed.
  if (!pWorkingKey) {
    WriteDailyLog("SendWorkingKey Failed, pWorkingKey is NULL");
    SetError("SendWorkingKey Failed, pWorkingKey is NULL");
    return kDeviceFailed;
  }
  WriteDailyLog("leave SendWorkingKey");
  return kDone;
}
