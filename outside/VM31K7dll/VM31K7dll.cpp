// Stand-in for the PIN pad library: a real, exclusive port open through the
// platform's serial layer, real SM2 and SM3 through OpenSSL, and the pad's
// other answers from the script (README.md). Calls without an open link fail.
#include "VM31K7dll.h"

#include "com_port.h"
#include "script.h"
#include "sm_crypto.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr char kScript[] = "VM31K7DLL_SCRIPT";
// Kept apart from kFailed so that a caller can tell a missing link from an operation that failed.
constexpr short kNoLink = -1;
constexpr short kFailed = 1;

// All entries share this one link. It is created on first use, so it does not depend on the order
// in which static objects are set up.
standin::ComPortLink& Link() {
  static standin::ComPortLink link;
  return link;
}

// Looks for an item of the form name=value in the list under key, such as PinReadVer=200 under
// delay. The first match wins and items without an equals sign are skipped. Without a match *value
// is left alone.
bool PerEntry(const standin::Script& s, const char* key, const char* name, long* value) {
  for (const std::string& item : s.List(key)) {
    size_t eq = item.find('=');
    if (eq != std::string::npos && standin::Trim(item.substr(0, eq)) == name) {
      *value = std::atol(item.substr(eq + 1).c_str());
      return true;
    }
  }
  return false;
}

// Script for one call, after the entry's scripted delay; *result is the
// scripted failure or `kNoLink` without an open link, else 0.
standin::Script Begin(const char* name, short* result, bool needsLink = true) {
  // The script is loaded anew for each call, so a change to it takes effect on the next one.
  standin::Script s = standin::Script::Load(kScript);
  long v = 0;
  // The delay comes before the link check, so even a call that is going to fail takes its scripted
  // time.
  if (PerEntry(s, "delay", name, &v) && v > 0) std::this_thread::sleep_for(std::chrono::milliseconds(v));
  *result = 0;
  // A missing link takes precedence over a scripted failure. A scripted value of 0 leaves the call
  // successful.
  if (needsLink && !Link().open()) *result = kNoLink;
  else if (PerEntry(s, "fail", name, &v)) *result = static_cast<short>(v);
  return s;
}

// Cuts the text to fit and always ends it with a zero when there is a buffer: 200 characters into
// 128 bytes leave 127 and the terminator. A null buffer is skipped, so callers may pass null for
// output they do not want.
void PutText(const std::string& text, char* buffer, size_t size) {
  if (!buffer || size == 0) return;
  size_t n = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

short DoOpenCom(short port, int baud, const char* mode) {
  short result = 0;
  // No link is required here, as this is the call that creates it. A scripted failure returns
  // before the port is touched.
  Begin("gOpenCom", &result, false);
  if (result == 0) result = Link().Open(port, baud) ? 0 : kFailed;
  // The mode has no influence on how the port is opened; it is only journaled.
  standin::Journal(kScript, "gOpenCom port=%d baud=%d mode=%s -> %d", port, baud, mode ? mode : "(null)", result);
  return result;
}

short DoCloseCom() {
  // The number is read before closing so that the journal names the port that was in use.
  int was = Link().number();
  Link().Close();
  standin::Journal(kScript, "gCloseCom port=%d", was);
  // Closing succeeds even without an open link, and it does not go through Begin, so scripted
  // delays and failures do not apply.
  return 0;
}

// 0 when the scripted PIN pad answers on the open port.
short DoReadVer(char* version) {
  short result = 0;
  standin::Script s = Begin("PinReadVer", &result);
  int port = Link().number();
  if (result == 0) {
    // Failure is assumed until the open port turns up in pinpad_ports. With ports 3 and 5 listed,
    // a link on port 4 gives 1; an empty list fails on every port. This lets a caller search for
    // the pad port by port.
    result = kFailed;
    for (const std::string& p : s.List("pinpad_ports"))
      if (std::atoi(p.c_str()) == port) result = 0;
  }
  // The sizes passed to PutText are fixed by this code, since the interface has no length
  // argument. The caller's buffer must hold at least that much, here 128 bytes.
  if (result == 0) PutText(s.Text("version", "VM31K7 V1.00"), version, 128);
  standin::Journal(kScript, "PinReadVer port=%d -> %d", port, result);
  return result;
}

short DoReadSN(char* serial) {
  short result = 0;
  standin::Script s = Begin("PinReadSN", &result);
  if (result == 0) PutText(s.Text("serial", "VM31K7SN00000001"), serial, 64);
  standin::Journal(kScript, "PinReadSN -> %d", result);
  return result;
}

short DoGetSM2Key(char* privateKey, char* publicKey) {
  short result = 0;
  standin::Script s = Begin("PinGetSM2Key", &result);
  std::string priv, pub;
  // The pair is generated even if the script supplies a private key text, so a failure to generate
  // still fails the call.
  if (result == 0 && !vm31k7::MakeSm2KeyPair(&priv, &pub)) result = kFailed;
  if (result == 0) {
    priv = s.Text("private_key", priv);  // a scripted key text replaces the real one
    PutText(priv, privateKey, 130);
    // The public key is that of the generated pair; the script does not replace it.
    PutText(pub, publicKey, 130);
  }
  standin::Journal(kScript, "PinGetSM2Key -> %d", result);
  return result;
}

short DoSM2DataDecrypt(const char* privateKey, const char* cipherHex, char* plain) {
  short result = 0;
  Begin("PinSM2DataDecrypt", &result);
  std::string text;
  // Null input is caught before decryption and reported like a failed decryption. A null plain
  // buffer is not an error: the call succeeds and writes nothing.
  if (result == 0 && (!privateKey || !cipherHex || !vm31k7::Sm2Decrypt(privateKey, cipherHex, &text)))
    result = kFailed;
  if (result == 0) PutText(text, plain, 500);
  standin::Journal(kScript, "PinSM2DataDecrypt -> %d", result);
  return result;
}

short DoSM3CalculateHash(const char* text, char* hash) {
  short result = 0;
  Begin("PinSM3CalculateHash", &result);
  // A null text fails, while an empty one is hashed like any other.
  if (result == 0 && !text) result = kFailed;
  if (result == 0) PutText(vm31k7::Sm3Hex(text), hash, 500);
  standin::Journal(kScript, "PinSM3CalculateHash -> %d", result);
  return result;
}

// The entries the component binds and never calls: they answer from the
// link and the script only.
#define VM31K7_OTHER(name)                      \
  short Do##name() {                            \
    short result = 0;                           \
    Begin(#name, &result);                      \
    standin::Journal(kScript, #name " -> %d", result); \
    return result;                              \
  }
// Each line defines a function named Do plus the entry name. It declares no parameters, so
// whatever the caller passes is ignored and its output buffers stay untouched.
VM31K7_OTHER(gSetTimeOut)
VM31K7_OTHER(PinExccDevDiag)
VM31K7_OTHER(PinExccDevDiagResetKey)
VM31K7_OTHER(SetDesPra)
VM31K7_OTHER(PinLoadMasterKey)
VM31K7_OTHER(PinLoadWorkKey)
VM31K7_OTHER(ActivWorkPin)
VM31K7_OTHER(PinLoadCardNo)
VM31K7_OTHER(PinStartAdd)
VM31K7_OTHER(OpenKeyVoic)
VM31K7_OTHER(PinReportPressed)
VM31K7_OTHER(PinGenerateMAC)
VM31K7_OTHER(MAC)
VM31K7_OTHER(PinAdd)
VM31K7_OTHER(PinUnAdd)
VM31K7_OTHER(PinReadPin)
VM31K7_OTHER(PinReadTerminalNo)
VM31K7_OTHER(PinSetTerminalNo)
VM31K7_OTHER(TestResposeChr)
VM31K7_OTHER(PinCertification)
VM31K7_OTHER(GetPinCosPinAdd)
VM31K7_OTHER(GetICCosPinAdd)
VM31K7_OTHER(PowerOnResetIC)
VM31K7_OTHER(PowerOffIC)
VM31K7_OTHER(SetICCardAndType)
VM31K7_OTHER(ReadICCardAndType)
VM31K7_OTHER(GetRandomData)
VM31K7_OTHER(PinLoadSM1Key)
VM31K7_OTHER(PinSM1Encrypt)
VM31K7_OTHER(PinSM1Decrypt)
VM31K7_OTHER(PinLoadSM4Key)
VM31K7_OTHER(PinSM4CBCEncrypt)
VM31K7_OTHER(PinSM4CBCDecrypt)
VM31K7_OTHER(PinSM4ECBEncrypt)
VM31K7_OTHER(PinSM4ECBDecrypt)
VM31K7_OTHER(PinSM2DataEncrypt)
VM31K7_OTHER(PinCalculSignature)
VM31K7_OTHER(PinVerifySignature)
#undef VM31K7_OTHER

__attribute__((constructor)) void OnLoad() { standin::Journal(kScript, "load"); }
// Together with the load entry this shows in the journal how long the library stayed in the
// process.
__attribute__((destructor)) void OnUnload() { standin::Journal(kScript, "unload"); }

}  // namespace

// The exported name comes first and the function behind it second.
STANDIN_ENTRY(kScript, gOpenCom, DoOpenCom);
STANDIN_ENTRY(kScript, gCloseCom, DoCloseCom);
STANDIN_ENTRY(kScript, PinReadVer, DoReadVer);
STANDIN_ENTRY(kScript, PinReadSN, DoReadSN);
STANDIN_ENTRY(kScript, PinGetSM2Key, DoGetSM2Key);
STANDIN_ENTRY(kScript, PinSM2DataDecrypt, DoSM2DataDecrypt);
STANDIN_ENTRY(kScript, PinSM3CalculateHash, DoSM3CalculateHash);

// Builds the function name the same way as VM31K7_OTHER, so a new entry needs a line in both
// lists; one listed only here does not compile.
#define VM31K7_EXPORT(name) STANDIN_ENTRY(kScript, name, Do##name)
VM31K7_EXPORT(gSetTimeOut);
VM31K7_EXPORT(PinExccDevDiag);
VM31K7_EXPORT(PinExccDevDiagResetKey);
VM31K7_EXPORT(SetDesPra);
VM31K7_EXPORT(PinLoadMasterKey);
VM31K7_EXPORT(PinLoadWorkKey);
VM31K7_EXPORT(ActivWorkPin);
VM31K7_EXPORT(PinLoadCardNo);
VM31K7_EXPORT(PinStartAdd);
VM31K7_EXPORT(OpenKeyVoic);
VM31K7_EXPORT(PinReportPressed);
VM31K7_EXPORT(PinGenerateMAC);
VM31K7_EXPORT(MAC);
VM31K7_EXPORT(PinAdd);
VM31K7_EXPORT(PinUnAdd);
VM31K7_EXPORT(PinReadPin);
VM31K7_EXPORT(PinReadTerminalNo);
VM31K7_EXPORT(PinSetTerminalNo);
VM31K7_EXPORT(TestResposeChr);
VM31K7_EXPORT(PinCertification);
VM31K7_EXPORT(GetPinCosPinAdd);
VM31K7_EXPORT(GetICCosPinAdd);
VM31K7_EXPORT(PowerOnResetIC);
VM31K7_EXPORT(PowerOffIC);
VM31K7_EXPORT(SetICCardAndType);
VM31K7_EXPORT(ReadICCardAndType);
VM31K7_EXPORT(GetRandomData);
VM31K7_EXPORT(PinLoadSM1Key);
VM31K7_EXPORT(PinSM1Encrypt);
VM31K7_EXPORT(PinSM1Decrypt);
VM31K7_EXPORT(PinLoadSM4Key);
VM31K7_EXPORT(PinSM4CBCEncrypt);
VM31K7_EXPORT(PinSM4CBCDecrypt);
VM31K7_EXPORT(PinSM4ECBEncrypt);
VM31K7_EXPORT(PinSM4ECBDecrypt);
VM31K7_EXPORT(PinSM2DataEncrypt);
VM31K7_EXPORT(PinCalculSignature);
VM31K7_EXPORT(PinVerifySignature);
