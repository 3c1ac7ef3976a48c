// A simulated desk card terminal (072F:90D5) behind a virtual HID device:
// it takes 33-byte request reports, answers from a scripted card, and
// journals every report. Like a real terminal it keeps one reply queue per
// device, so exchanges that are not serialised get each other's replies.
//
// Plug it in-process with w32::hid::PlugVirtualDevice, or publish it to
// other processes with hidkit::SocketServer (the tdla32_sim program).
#pragma once

#include "card_photo.h"

#include <idmodule_sim/card.h>

#include <w32/hid_virtual.h>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace tdla32sim {

using Report = std::array<uint8_t, 33>;

// The card's texts and picture, as the simulators share them.
using IdCard = idmodule::IdCard;

// The 1280-byte record of a card: text block, then the encoded photo.
std::vector<uint8_t> BuildIdRecord(const IdCard& card);

// A synchronous memory card in the contact slot (SLE4442 or SLE4428):
// main memory, protection bits (1 = still writable; the first 32 or 1024
// bytes have one each), the security code and its error counter.
struct SleCard {
  int type = 0;  // 4442, 4428, or 0 for none
  std::vector<uint8_t> answer;  // the answer to reset
  std::vector<uint8_t> memory;
  std::vector<uint8_t> protection;  // bit per byte, LSB first
  std::vector<uint8_t> code;
  int counter = 0;  // attempts left
  int maxCounter = 0;
  bool unlocked = false;
};
SleCard MakeSle4442();
SleCard MakeSle4428();

// Status bytes the simulated memory cards answer with.
constexpr uint8_t kStatusNoCard = 0x04;
constexpr uint8_t kStatusWrongCode = 0x03;
constexpr uint8_t kStatusLocked = 0x07;
constexpr uint8_t kStatusProtected = 0x06;
constexpr uint8_t kStatusCardBlocked = 0x09;

// A record of the emulated NDEF message (well-known type "T", "U", ...).
struct NdefRecord {
  std::string type;
  std::vector<uint8_t> payload;
};
// The emulated memory from page 4: NDEF TLV (0x03, length), the records
// (short records when they fit), the terminator TLV 0xFE.
std::vector<uint8_t> BuildNdefMemory(const std::vector<NdefRecord>& records);

// A Mifare Classic-style card: 40 sectors (32 of 4 blocks, 8 of 16), one
// key per sector; reads and writes need the block's sector authenticated.
struct MifareCard {
  std::vector<std::array<uint8_t, 16>> blocks = std::vector<std::array<uint8_t, 16>>(256);
  std::vector<std::array<uint8_t, 6>> keys = std::vector<std::array<uint8_t, 6>>(40, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  std::map<std::pair<uint8_t, uint8_t>, std::array<uint8_t, 6>> loaded;  // by selector and sector
  int authenticated = -1;  // the sector
};
int SectorOfBlock(int block);
constexpr uint8_t kStatusNotAuthenticated = 0x08;
constexpr uint8_t kStatusAuthFailed = 0x0A;
constexpr uint8_t kStatusValueBlock = 0x0B;

struct Script {
  bool idCardPresent = true;
  IdCard idCard;
  std::vector<uint8_t> idRecord;  // when set, 0xB4 answers these bytes instead
  std::vector<uint8_t> idUid{0x50, 0x00, 0x00, 0x00, 0x00, 0xD1, 0x03, 0x86, 0x0C, 0x00};
  std::vector<uint8_t> contactlessUid{0x11, 0x22, 0x33, 0x44};
  std::vector<uint8_t> answerToSelect{0x05, 0x78, 0x80, 0x70, 0x02};
  // APDU answers (response data and SW1 SW2) by the APDU's bytes; others
  // are answered with `answerLength` pattern bytes and 90 00 when it is set,
  // else with the APDU itself and 90 00.
  std::map<std::vector<uint8_t>, std::vector<uint8_t>> apduAnswers;
  size_t answerLength = 0;
  int wtxRounds = 0;   // extension requests before the answer; -1 endless
  int slowPolls = 0;   // empty polls before an APDU answer; -1 never
  std::map<uint8_t, uint8_t> statusOf;  // a command's status byte (no data)
  int stallWrites = 0;  // the next n request reports stall and are dropped
  int stallReads = 0;   // the next n reply reads stall
  bool stalled = false;  // every call stalls until its deadline
  // Raw reply reports that answer the next request instead of the card.
  std::vector<Report> nextReplies;
  // Once its reply queue is empty, the terminal answers no read (each one
  // stalls until its deadline): a chain that stops short.
  bool silentWhenDrained = false;

  // Contact slots: the ATR of the card in each slot, by slot code (the
  // power-on codes with the high bit set address the same slots). No
  // entry: no CPU card there.
  std::map<uint8_t, std::vector<uint8_t>> contactAtr{
      {0x0C, {0x3B, 0x68, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}}};
  std::vector<uint8_t> ppsAnswer;  // the answer to a PPS request; empty echoes it
  SleCard sle;  // the memory card in slot 1
  std::vector<uint8_t> eeprom = std::vector<uint8_t>(2048, 0xFF);  // a 24Cxx card
  bool eepromPresent = true;

  MifareCard mifare;
  std::vector<uint8_t> ultralight = std::vector<uint8_t>(64 * 4);  // 4-byte pages
  std::vector<uint8_t> emulated;  // card-emulation memory from page 4
  uint8_t emulationMode = 0;

  // Device services.
  std::string version = "QX580 V1.0.3 2024-05-01";
  std::vector<uint8_t> chipSerial{0x04, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6, 0x07};
  std::string deviceSerial = "QX5800000001";
  std::vector<uint8_t> userEeprom = std::vector<uint8_t>(1025 + 1025, 0x00);
  uint8_t magMode = 0xA4;
  std::array<uint8_t, 3> magParameters{};
  uint8_t deviceReadMode = 1;
  std::map<uint8_t, std::vector<std::vector<uint8_t>>> lists;  // black/white list records
  // A swipe: a start status of 0 answers the data at once; any other
  // status answers that, then `stripePolls` empty polls (-1 never) before
  // the data comes on a poll.
  uint8_t stripeStartStatus = 0;
  std::vector<uint8_t> stripe{0x05, 0x00, 0x3B, 0x31, 0x32, 0x33, 0x3F, 0x41, 0x42, 0xC3};
  int stripePolls = 0;

  // The PIN pad: a start status of 0 answers the keys at once; any other
  // status answers that, then one poll per entry of `pinPollStatuses`
  // (0 = nothing yet), then the keys, or, with `pinNeverCompletes`,
  // `pinStuckStatus` on every further poll.
  uint8_t pinStartStatus = 0;
  std::vector<uint8_t> pinKeys{1, 2, 3, 4};
  std::vector<uint8_t> pinPollStatuses;
  bool pinNeverCompletes = false;
  uint8_t pinStuckStatus = 0;
  // The keypad type the 0x10 query reports: when set, its bytes stand at
  // reply bytes 5..25 (field 1 from 5, 2 from 9, 3 from 13, 4 from 18),
  // else the query answers the version text.
  std::string keypadType;
  bool voiceRefused = false;  // the voice prompt answers status 0x01, byte 1 0x00
  std::string keyboardVersion = "QX-PAD V2.04";
  std::map<std::pair<uint8_t, uint8_t>, std::vector<uint8_t>> keys;  // by kind and index
  std::pair<uint8_t, uint8_t> activeKey{0, 0};
  uint8_t pinLength = 6;
};

// A request as the terminal understood it.
struct Request {
  uint8_t command = 0;
  std::vector<uint8_t> data;
  bool checkOk = true;
  size_t reports = 0;
};

class Terminal : public w32::hid::VirtualDevice {
 public:
  explicit Terminal(Script script = {});

  w32::hid::Identity identity() const override;
  w32::hid::Status SetFeature(const uint8_t* report, size_t length, w32::hid::Deadline deadline) override;
  w32::hid::Status GetFeature(uint8_t* report, size_t length, w32::hid::Deadline deadline) override;

  // Changes the script under the terminal's lock.
  template <class Fn>
  void Edit(Fn fn) {
    std::lock_guard<std::mutex> lock(mutex_);
    fn(script_);
    changed_.notify_all();
  }

  // Every report in order: requests ('>') and replies ('<') as hex lines.
  std::vector<std::string> Journal() const;
  std::vector<Request> Requests() const;
  size_t RequestReports() const;
  size_t ReplyReports() const;
  void ClearJournal();
  // Also appends every journal line to this file.
  void SetJournalFile(const std::string& path);

 private:
  void Dispatch(const Request& request);
  void QueueGeneral(uint8_t status, const std::vector<uint8_t>& data);
  void QueueShort(uint8_t status, const std::vector<uint8_t>& data);
  void AnswerApdu();
  void AnswerSle(const Request& q);
  void AnswerEeprom(const Request& q);
  void AnswerMifare(const Request& q);
  void AnswerDevice(const Request& q);
  void QueuePollData(const std::vector<uint8_t>& data);
  void AnswerPinPad(const Request& q);
  void StartPinPolls(const std::vector<uint8_t>& data);
  std::vector<uint8_t> ApduResponse(const std::vector<uint8_t>& apdu) const;
  void Log(char direction, const uint8_t* report);
  bool StallUntil(std::unique_lock<std::mutex>& lock, int* counter, w32::hid::Deadline deadline);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  Script script_;
  std::vector<uint8_t> frame_;  // the request being received
  size_t frameReports_ = 0;
  std::deque<Report> replies_;
  std::vector<Report> delayed_;  // a slow APDU's answer
  int delayedPolls_ = 0;
  std::deque<Report> polls_;  // poll answers before the delayed data
  bool pollsRepeat_ = false;  // the last poll answer repeats
  Report repeatPoll_{};
  std::vector<uint8_t> pendingApdu_;
  int wtxLeft_ = 0;
  std::vector<std::string> journal_;
  std::vector<Request> requests_;
  size_t requestReports_ = 0, replyReports_ = 0;
  std::string journalFile_;
};

}  // namespace tdla32sim
