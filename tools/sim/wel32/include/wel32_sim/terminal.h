// A simulated card terminal that speaks "D&C" frames: the core that both
// transports (pty and virtual HID) hand their requests to.
#pragma once

#include <idmodule_sim/card.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace wel32sim {

using Bytes = std::vector<uint8_t>;

// Faults on demand.
struct Faults {
  bool byteAtATime = false;  // the pty transport writes the reply one byte at a time
  bool silent = false;       // no reply at all
  bool badCheck = false;     // the check digits do not cancel
  bool lowerCase = false;    // lower-case hexadecimal digits
  bool oddLength = false;    // an odd L' (a filler character before the status)
  int delayMs = 0;           // the pty transport waits this long before a reply
  std::map<uint8_t, uint8_t> refuse;  // command -> status byte of a refusal
};

// The external PIN pad behind the pass-through command 0x17.
struct PinPad {
  bool present = true;
  std::string presenceAnswer = "OK";   // the answer to the presence check (89)
  std::string pin = "123456";          // what the customer types
  std::vector<std::string> entries;    // typed in turn before `pin` (for two entries)
  bool entryRefused = false;           // entries are aborted
  std::string pinKey = "7316942850617283";  // single-DES key of the PIN block
  std::string account;                 // the 12 account digits last sent
  std::vector<Bytes> installed;        // key loading sequences, as received
};

// The terminal's LCD and its receipt printer.
struct Display {
  uint8_t line = 0, column = 0, count = 0;
  Bytes glyphs;  // the last glyph display: count x 32 bytes
};
struct Printer {
  std::map<uint8_t, uint8_t> settings;  // 0xB1-0xB9 -> the value last set
  std::vector<Bytes> journal;           // the data of each 0xC0-0xC3 command, command byte first
  uint8_t paper = 1;                    // the paper state 0xCA answers
  int refuseLine = -1;                  // 0xC2 with this line number (p4) is refused
  Bytes readSet = {0x11, 0x22, 0x33};   // what 0xC4-0xC6 answer
  int printed = 0;                      // 0xBA count
};

// What the terminal holds.
struct State {
  Bytes version = {0x01, 0x23};
  // Contactless field.
  bool typeACard = true;
  bool proCard = true;
  uint32_t serial = 0x11223344;  // sent as these four bytes, high first
  Bytes ats = {0x10, 0x78, 0x80, 0x90, 0x02, 0x20, 0x90, 0x00};
  std::array<std::array<uint8_t, 16>, 64> blocks{};
  std::array<std::array<uint8_t, 6>, 16> sectorKeys{};
  std::array<std::array<uint8_t, 6>, 16> loadedKeys{};
  std::map<uint8_t, int32_t> values;
  std::map<std::string, Bytes> apduAnswers;  // APDU as hex -> answer (default 90 00)
  // Contact slots 0x0C..0x10: the answer to reset of the card in each, empty when none.
  std::map<uint8_t, Bytes> atrs = {{0x0C, {0x3B, 0x60, 0x00, 0x00, 0x81, 0x31}}};
  uint8_t slot = 0x0C;
  // SLE4442.
  std::array<uint8_t, 256> sle4442{};
  std::array<uint8_t, 32> sle4442Protected{};  // 1 = byte write-protected
  std::array<uint8_t, 3> sle4442Code = {0xFF, 0xFF, 0xFF};
  uint8_t sle4442Counter = 0x07;
  bool sle4442Verified = false;
  // SLE4428.
  std::array<uint8_t, 1024> sle4428{};
  std::array<uint8_t, 1024> sle4428Protected{};
  uint8_t sle4428Counter = 0xFF;
  bool sle4428Verified = false;
  // 24Cxx.
  std::array<uint8_t, 8192> eeprom24{};
  // Stripe.
  std::array<std::string, 3> tracks = {"%B6222000011112222^SIM/CARD^2812?", ";6222000011112222=2812?", ""};
  Bytes stripeReply;  // when set, sent in place of the tracks
  bool swiped = true;
  // Terminal.
  std::array<uint8_t, 1024> eeprom{};
  std::vector<uint8_t> flash = std::vector<uint8_t>(65536, 0xFF);
  std::array<uint8_t, 12> clock{};
  Bytes id;  // the last raw identity write
  // ID card module (0x53 find, 0x01 read).
  bool idCardPresent = true;
  idmodule::IdCard idCard;
  Bytes idBody;  // when set, 0x01 answers these bytes instead of the card's body
  PinPad pad;
  Display display;
  Printer printer;
  // Terminal keyboard (0x70-0x74): the digits typed on it.
  std::string keyboardText = "654321";
};

class Terminal {
 public:
  Terminal();

  // One request frame; the reply frame, or empty for silence. Journal:
  // "> request", "< reply".
  std::string Process(const std::string& request);
  // Bytes outside any frame (the identity write): journal "raw XX XX ...".
  void AcceptRaw(const Bytes& bytes);

  // Runs `edit` on the state and faults under the terminal's lock.
  void Edit(const std::function<void(State&, Faults&)>& edit);
  State state() const;
  Faults faults() const;

  std::vector<std::string> Journal() const;
  void ClearJournal();
  // The requests of the journal, in order (frames only).
  std::vector<std::string> Requests() const;
  // Called with each new journal line (wel32_sim writes them to a file).
  void SetJournalSink(std::function<void(const std::string&)> sink);

 private:
  std::string Reply(uint8_t status, const Bytes& data) const;
  uint8_t Handle(uint8_t command, const Bytes& data, Bytes* reply);
  // The modules beside the card reader: ID card module, PIN pad, display, printer.
  uint8_t HandleModules(uint8_t command, const Bytes& data, Bytes* reply);
  uint8_t HandlePad(const Bytes& data, Bytes* reply);
  uint8_t HandleOutput(uint8_t command, const Bytes& data, Bytes* reply);
  void Log(const std::string& line);

  mutable std::mutex mutex_;
  State state_;
  Faults faults_;
  std::vector<std::string> journal_;
  std::function<void(const std::string&)> sink_;
};

// The request's data bytes as hex pairs "01 02 ..." (for tests reading the journal).
std::string HexSpaced(const Bytes& bytes);
// Decodes a request frame: command and data; false when it is no frame.
bool ParseRequest(const std::string& frame, uint8_t* command, Bytes* data);

}  // namespace wel32sim
