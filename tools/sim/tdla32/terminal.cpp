/*
 * Simulates a card terminal that talks in 33-byte feature reports. SetFeature joins the payloads
 * of incoming reports into one frame, checks it and passes it to Dispatch, which works out the
 * answer from script_ and queues it as reports; GetFeature then hands out one report per call.
 * Many commands also change script_, so cards, keys and memories keep their state between
 * requests. Reads drain replies_ first, then polls_ or the repeating poll, then delayed_, and the
 * answering methods choose among these queues to imitate a device that is still busy. One mutex
 * guards all of this, and the private helpers expect the caller to hold it.
 */
#include <tdla32_sim/terminal.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tdla32sim {

using w32::hid::Deadline;
using w32::hid::Status;

namespace {

constexpr uint8_t kBadFrame = 0x01;
constexpr uint8_t kNoIdCard = 0x80;

}  // namespace

std::vector<uint8_t> BuildIdRecord(const IdCard& card) {
  std::vector<uint8_t> record = idmodule::TextBlock(card), photo = idmodule::PhotoBlock(card);
  record.insert(record.end(), photo.begin(), photo.end());
  return record;
}

Terminal::Terminal(Script script) : script_(std::move(script)) {}

w32::hid::Identity Terminal::identity() const { return {0x072F, 0x90D5, 0x0100, 0xFF00, 1, 33, 33, 33}; }

// Reads exactly 33 bytes, so callers pass a full, padded report. The file is opened and closed for
// each line, which keeps it complete up to the last report even if the process stops.
void Terminal::Log(char direction, const uint8_t* report) {
  std::string line(1, direction);
  char hex[4];
  for (size_t i = 0; i < 33; ++i) {
    snprintf(hex, sizeof(hex), " %02X", report[i]);
    line += hex;
  }
  journal_.push_back(line);
  if (!journalFile_.empty()) {
    if (FILE* f = fopen(journalFile_.c_str(), "a")) {
      fprintf(f, "%s\n", line.c_str());
      fclose(f);
    }
  }
}

// Returns true when the calling transfer must report a timeout. The lock is released while
// waiting, so other threads can still reach the terminal.
bool Terminal::StallUntil(std::unique_lock<std::mutex>& lock, int* counter, Deadline deadline) {
  if (!script_.stalled && *counter <= 0) return false;
  if (*counter > 0) --*counter;
  // The predicate needs the state from before the wait: a stall taken from the counter alone lasts
  // until the deadline, while a scripted stall can end early once script_.stalled is cleared and
  // changed_ is notified. Even then this call counts as timed out, and the next one proceeds.
  bool wasStalled = script_.stalled;
  changed_.wait_until(lock, deadline, [&] { return wasStalled && !script_.stalled; });
  return true;
}

Status Terminal::SetFeature(const uint8_t* report, size_t length, Deadline deadline) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (StallUntil(lock, &script_.stallWrites, deadline)) return Status::kTimeout;
  // The zeroed copy pads a short report, and a longer one is cut at 33 bytes.
  uint8_t r[33] = {0};
  memcpy(r, report, std::min<size_t>(length, 33));
  Log('>', r);
  ++requestReports_;
  // Bytes 0 and 1 are report framing, so each report adds 31 bytes to the frame, padding included.
  frame_.insert(frame_.end(), r + 2, r + 33);
  ++frameReports_;
  // 0x82 in byte 1 announces another report; with any other value the frame is complete and gets
  // processed.
  if (r[1] == 0x82) return Status::kOk;

  Request request;
  request.reports = frameReports_;
  std::vector<uint8_t> f = std::move(frame_);
  // A moved-from vector has no guaranteed content, so it is cleared before the next frame collects
  // in it.
  frame_.clear();
  frameReports_ = 0;
  // The length is stored low byte first and counts the command byte plus its data.
  size_t len = f.size() >= 4 ? (f[2] | (f[3] << 8)) : 0;
  // Status (0x77) and the ID read mode (0x4F) state length 1 for their
  // command and one data byte.
  if (len == 1 && f.size() >= 7 && (f[4] == 0x77 || f[4] == 0x4F)) len = 2;
  // The frame is 0x08, one byte that is not tested here, the two length bytes, the command, the
  // data and a check byte. The last test makes sure the check byte at 4 + len was received;
  // trailing padding is allowed.
  if (f.size() < 6 || f[0] != 0x08 || len == 0 || len + 5 > f.size()) {
    request.checkOk = false;
  } else {
    request.command = f[4];
    // With len = 3 the command is f[4], the data f[5] and f[6], and the check byte f[7], which
    // must equal the XOR of f[0] to f[6].
    request.data.assign(f.begin() + 5, f.begin() + 4 + len);
    uint8_t check = 0;
    for (size_t i = 0; i < 4 + len; ++i) check ^= f[i];
    uint8_t got = f[4 + len];
    // Power-off and status may check from report byte 1 (0x02) too.
    bool fromByteOne = (request.command == 0x73 || request.command == 0x77) && got == (check ^ 0x02);
    request.checkOk = got == check || fromByteOne;
  }
  // Rejected frames are recorded as well, with checkOk false, so a test can see them in
  // Requests().
  requests_.push_back(request);
  Dispatch(request);
  return Status::kOk;
}

// Produces one report per call. With nothing queued it returns an all-zero report, or times out
// when script_.silentWhenDrained is set.
Status Terminal::GetFeature(uint8_t* report, size_t length, Deadline deadline) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (StallUntil(lock, &script_.stallReads, deadline)) return Status::kTimeout;
  Report r{};
  // Poll reports move into replies_ one at a time and go before delayed_, whose countdown does not
  // start until polls_ is empty. A repeating poll holds delayed_ back for as long as pollsRepeat_
  // is set.
  if (replies_.empty() && (!polls_.empty() || pollsRepeat_)) {
    if (!polls_.empty()) {
      replies_.push_back(polls_.front());
      polls_.pop_front();
    } else {
      replies_.push_back(repeatPoll_);
    }
  } else if (replies_.empty() && !delayed_.empty()) {
    // With delayedPolls_ = 2, two reads find nothing and the third gets the data. A negative count
    // is neither released nor lowered, so the data stays back until something resets it.
    if (delayedPolls_ == 0) {
      replies_.insert(replies_.end(), delayed_.begin(), delayed_.end());
      delayed_.clear();
    } else if (delayedPolls_ > 0) {
      --delayedPolls_;
    }
  }
  if (!replies_.empty()) {
    r = replies_.front();
    replies_.pop_front();
  } else if (script_.silentWhenDrained) {
    // A notification can end this wait before the deadline, but the result is a timeout either
    // way.
    changed_.wait_until(lock, deadline);
    return Status::kTimeout;
  }
  Log('<', r.data());
  ++replyReports_;
  // Clears the part of the caller's buffer that lies beyond the 33 report bytes.
  memset(report, 0, length);
  memcpy(report, r.data(), std::min<size_t>(length, r.size()));
  return Status::kOk;
}

// Splits an answer over as many reports as it needs. The first has the status, a two-byte length
// (low byte first) and up to 27 data bytes; the following ones have 31 each. For example, 60 bytes
// go out as 27 + 31 + 2, with 0x82 in byte 1 of the first two reports and 0x02 in the last.
void Terminal::QueueGeneral(uint8_t status, const std::vector<uint8_t>& data) {
  Report first{};
  first[1] = data.size() > 27 ? 0x82 : 0x02;
  first[2] = 0x02;
  first[3] = status;
  first[4] = static_cast<uint8_t>(data.size());
  first[5] = static_cast<uint8_t>(data.size() >> 8);
  size_t at = std::min<size_t>(27, data.size());
  std::copy(data.begin(), data.begin() + at, first.begin() + 6);
  replies_.push_back(first);
  while (at < data.size()) {
    Report more{};
    size_t piece = std::min<size_t>(31, data.size() - at);
    std::copy(data.begin() + at, data.begin() + at + piece, more.begin() + 2);
    more[1] = at + piece < data.size() ? 0x82 : 0x02;
    replies_.push_back(more);
    at += piece;
  }
}

// The short form has a one-byte length, so data starts at byte 5 rather than 6. It fits 28 data
// bytes and never continues in a second report.
void Terminal::QueueShort(uint8_t status, const std::vector<uint8_t>& data) {
  Report r{};
  r[1] = 0x02;
  r[2] = 0x02;
  r[3] = status;
  r[4] = static_cast<uint8_t>(data.size());
  std::copy(data.begin(), data.begin() + std::min<size_t>(28, data.size()), r.begin() + 5);
  replies_.push_back(r);
}

std::vector<uint8_t> Terminal::ApduResponse(const std::vector<uint8_t>& apdu) const {
  // A scripted answer must match the whole APDU and is returned as it stands, so it has to include
  // its own status bytes. The two fallbacks below, a counting pattern (01 08 0F ...) or an echo of
  // the APDU, get 90 00 appended.
  auto found = script_.apduAnswers.find(apdu);
  if (found != script_.apduAnswers.end()) return found->second;
  std::vector<uint8_t> response;
  if (script_.answerLength) {
    for (size_t i = 0; i < script_.answerLength; ++i) response.push_back(static_cast<uint8_t>(i * 7 + 1));
  } else {
    response = apdu;
  }
  response.push_back(0x90);
  response.push_back(0x00);
  return response;
}

void Terminal::AnswerApdu() {
  // A positive count gives that many requests for more time: with wtxRounds = 2 the third 0x86
  // request gets the response. A negative count never runs down, so the card asks for time again
  // and again.
  if (wtxLeft_ != 0) {
    if (wtxLeft_ > 0) --wtxLeft_;
    QueueGeneral(0, {0x00, 0xF2, 0x01});  // the card asks for more time
    return;
  }
  std::vector<uint8_t> data{0x00, 0x00};
  std::vector<uint8_t> response = ApduResponse(pendingApdu_);
  data.insert(data.end(), response.begin(), response.end());
  if (script_.slowPolls == 0) {
    QueueGeneral(0, data);
    return;
  }
  // QueueGeneral can write to replies_ alone, so the real queue is set aside, the answer is built
  // in the empty one and moved to delayed_, and the queue is put back. Reports that were already
  // waiting keep their place.
  std::deque<Report> saved;
  saved.swap(replies_);
  QueueGeneral(0, data);
  delayed_.assign(replies_.begin(), replies_.end());
  replies_.swap(saved);
  delayedPolls_ = script_.slowPolls;
}

void Terminal::Dispatch(const Request& q) {
  // Scripted replies come before even the check test. They are used up by one request, whose
  // command then has no effect on the simulated state.
  if (!script_.nextReplies.empty()) {
    replies_.insert(replies_.end(), script_.nextReplies.begin(), script_.nextReplies.end());
    script_.nextReplies.clear();
    return;
  }
  if (!q.checkOk) {
    QueueGeneral(kBadFrame, {});
    return;
  }
  // Unlike nextReplies, a forced status stays in the script and answers every such request; the
  // command itself is not carried out.
  auto forced = script_.statusOf.find(q.command);
  if (forced != script_.statusOf.end()) {
    QueueGeneral(forced->second, {});
    return;
  }
  switch (q.command) {
    case 0x42: QueueShort(0, script_.contactlessUid); break;
    case 0x85:
    case 0x88: QueueShort(0, script_.answerToSelect); break;
    case 0x86:
      // Data that starts with 00 00 brings a new APDU and restarts the time extension rounds. Any
      // other 0x86 request continues with the APDU already pending.
      if (q.data.size() >= 2 && q.data[0] == 0x00 && q.data[1] == 0x00) {
        pendingApdu_.assign(q.data.begin() + 2, q.data.end());
        wtxLeft_ = script_.wtxRounds;
      }
      AnswerApdu();
      break;
    case 0xB3:
      // Drops answers that are still held back, including an endless PIN poll. Reports already in
      // replies_ stay and are read before this command's own reply.
      delayed_.clear();
      polls_.clear();
      pollsRepeat_ = false;
      QueueGeneral(0, {});
      break;
    case 0xB0:
    case 0xB1: QueueGeneral(script_.idCardPresent ? 0 : kNoIdCard, {}); break;
    case 0x12: QueueGeneral(0, script_.idUid); break;
    case 0xB4:
      if (!script_.idCardPresent) QueueGeneral(kNoIdCard, {});
      else QueueGeneral(0, script_.idRecord.empty() ? BuildIdRecord(script_.idCard) : script_.idRecord);
      break;
    case 0x74:
    case 0x75: {
      // The top bit of the slot byte is ignored, so 0x81 and 0x01 find the same card. A request
      // without data is treated like an empty slot.
      auto atr = q.data.empty() ? script_.contactAtr.end() : script_.contactAtr.find(q.data[0] & 0x7F);
      if (atr == script_.contactAtr.end()) QueueGeneral(kStatusNoCard, {});
      else QueueShort(0, atr->second);
      break;
    }
    case 0x72: {
      // The APDU starts after two leading bytes; the min keeps the iterator in range when the
      // request is shorter than that.
      std::vector<uint8_t> apdu(q.data.begin() + std::min<size_t>(2, q.data.size()), q.data.end());
      // Four bytes starting with FF are taken as a PPS request and echoed to accept it, unless the
      // script sets another answer.
      if (apdu.size() == 4 && apdu[0] == 0xFF) QueueGeneral(0, script_.ppsAnswer.empty() ? apdu : script_.ppsAnswer);
      else QueueGeneral(0, ApduResponse(apdu));
      break;
    }
    case 0x76:
    case 0x7A: break;  // send-only: no reply
    case 0x44:
    case 0x4C:
    case 0x46:
    case 0x47:
    case 0x48:
    case 0x49: AnswerMifare(q); break;
    case 0xE1: {
      const std::vector<uint8_t>& d = q.data;
      std::vector<uint8_t>& mem = script_.ultralight;
      // Pages are 4 bytes long. A read returns 16 bytes and wraps at the end of memory: with 64
      // bytes, page 15 gives bytes 60 to 63 and then 0 to 11. A write must fit completely.
      size_t at = d.size() >= 2 ? d[1] * 4u : mem.size();
      if (d.size() == 2 && d[0] == 0x00 && at < mem.size()) {
        std::vector<uint8_t> out;
        for (size_t i = 0; i < 16; ++i) out.push_back(mem[(at + i) % mem.size()]);
        QueueGeneral(0, out);
      } else if (d.size() == 6 && d[0] == 0x01 && at + 4 <= mem.size()) {
        std::copy(d.begin() + 2, d.end(), mem.begin() + static_cast<long>(at));
        QueueGeneral(0, {});
      } else {
        QueueGeneral(0x01, {});
      }
      break;
    }
    case 0xE2:
      script_.emulationMode = q.data.empty() ? 0 : q.data[0];
      QueueGeneral(0, {});
      break;
    case 0xE3: {
      // Emulated memory starts at page 4, so page 5 is offset 4. Lower pages are refused, and a
      // read near the end returns fewer than 16 bytes.
      size_t at = q.data.empty() || q.data[0] < 4 ? SIZE_MAX : (q.data[0] - 4u) * 4u;
      if (at == SIZE_MAX) {
        QueueGeneral(0x01, {});
        break;
      }
      std::vector<uint8_t> out;
      for (size_t i = at; i < at + 16 && i < script_.emulated.size(); ++i) out.push_back(script_.emulated[i]);
      QueueGeneral(0, out);
      break;
    }
    case 0x6A:
    case 0x6B:
    case 0x6C:
    case 0x6D:
    case 0x6E:
      // Shared command bytes: the 24Cxx commands carry the card kind; the
      // others without data are send-only.
      if (q.command == 0x6B && q.data.size() == 2) {  // voice
        QueueGeneral(script_.voiceRefused ? 0x01 : 0x00, {});
        // Patches the report just queued: a refused voice command answers with 0x00 in byte 1 in
        // place of the usual 0x02.
        if (script_.voiceRefused) replies_.back()[1] = 0x00;
      }
      else if ((q.command == 0x6C && q.data.size() == 3) || (q.command == 0x6E && q.data.size() == 2)) AnswerPinPad(q);
      else if (!q.data.empty() && q.command != 0x6E) AnswerEeprom(q);
      else if (q.command != 0x6D && q.command != 0x6E) QueueGeneral(0, {});  // 0x6A: light
      break;
    case 0x15:
    case 0xC0:
    case 0xC2:
    case 0xC3:
    case 0xC4:
    case 0xC5: AnswerPinPad(q); break;
    case 0x10:
    case 0x11:
    case 0x13:
    case 0x14:
    case 0xA3:
    case 0xA4:
    case 0x30:
    case 0x3E:
    case 0x3F:
    case 0x7C:
    case 0xF0:
    case 0xF1:
    case 0xF2:
    case 0xF3:
    case 0xF4:
    case 0xF5:
    case 0xF6: AnswerDevice(q); break;
    default:
      if ((q.command >= 0x50 && q.command <= 0x58) || (q.command >= 0x60 && q.command <= 0x68)) AnswerSle(q);
      else QueueGeneral(0, {});
      break;
  }
}

// The first 32 sectors have 4 blocks and the later ones 16: block 127 is in sector 31, block 128
// in sector 32 and block 255 in sector 39.
int SectorOfBlock(int block) { return block < 128 ? block / 4 : 32 + (block - 128) / 16; }

// Builds tag memory with one NDEF message in it: 0x03, the message length, the records, then the
// terminator 0xFE. A single record of type "U" with 5 payload bytes becomes D1 01 05 55 and the
// payload, so memory starts with 03 09. No records give 03 00 FE.
std::vector<uint8_t> BuildNdefMemory(const std::vector<NdefRecord>& records) {
  std::vector<uint8_t> message;
  for (size_t i = 0; i < records.size(); ++i) {
    const NdefRecord& r = records[i];
    const bool shortRecord = r.payload.size() < 256;
    uint8_t header = 0x01;  // well-known type
    // The first record carries the message-begin bit 0x80 and the last one message-end 0x40; a
    // lone record has both. 0x10 tells the reader that the payload length takes one byte, not four
    // with the high byte first.
    if (i == 0) header |= 0x80;
    if (i + 1 == records.size()) header |= 0x40;
    if (shortRecord) header |= 0x10;
    message.push_back(header);
    message.push_back(static_cast<uint8_t>(r.type.size()));
    if (shortRecord) {
      message.push_back(static_cast<uint8_t>(r.payload.size()));
    } else {
      for (int k = 3; k >= 0; --k) message.push_back(static_cast<uint8_t>(r.payload.size() >> (8 * k)));
    }
    message.insert(message.end(), r.type.begin(), r.type.end());
    message.insert(message.end(), r.payload.begin(), r.payload.end());
  }
  std::vector<uint8_t> memory{0x03, static_cast<uint8_t>(message.size())};
  memory.insert(memory.end(), message.begin(), message.end());
  memory.push_back(0xFE);
  return memory;
}

// Blocks can be used after 0x44 has opened their sector, and one sector is open at a time. The key
// comes with 0x44 itself (8 data bytes) or from an earlier 0x4C stored under the same first two
// bytes.
void Terminal::AnswerMifare(const Request& q) {
  MifareCard& card = script_.mifare;
  const std::vector<uint8_t>& d = q.data;
  if (q.command == 0x44 || q.command == 0x4C) {
    if (d.size() < 2 || d[1] >= card.keys.size() || (q.command == 0x4C && d.size() != 8)) {
      QueueGeneral(0x01, {});
      return;
    }
    std::array<uint8_t, 6> key{};
    if (d.size() == 8) std::copy(d.begin() + 2, d.end(), key.begin());
    if (q.command == 0x4C) {
      card.loaded[{d[0], d[1]}] = key;
      QueueGeneral(0, {});
      return;
    }
    if (d.size() != 8) {
      auto found = card.loaded.find({d[0], d[1]});
      if (found == card.loaded.end()) {
        QueueGeneral(kStatusAuthFailed, {});
        return;
      }
      key = found->second;
    }
    const bool ok = key == card.keys[d[1]];
    // A wrong key also closes the sector that was open before, since -1 matches no block. When no
    // key was loaded, the method returns earlier and leaves the open sector alone.
    card.authenticated = ok ? d[1] : -1;
    QueueGeneral(ok ? 0 : kStatusAuthFailed, {});
    return;
  }
  if (d.empty() || SectorOfBlock(d[0]) != card.authenticated) {
    QueueGeneral(kStatusNotAuthenticated, {});
    return;
  }
  std::array<uint8_t, 16>& block = card.blocks[d[0]];
  switch (q.command) {
    case 0x46: QueueShort(0, std::vector<uint8_t>(block.begin(), block.end())); break;
    case 0x47:
      if (d.size() != 17) {
        QueueGeneral(0x01, {});
        break;
      }
      std::copy(d.begin() + 1, d.end(), block.begin());
      QueueGeneral(0, {});
      break;
    default: {  // 0x48, 0x49 on a value block
      // A value block holds the number in bytes 0 to 3, its complement in 4 to 7 and the number
      // again in 8 to 11. Bytes 12 to 15 are neither tested nor changed.
      bool valid = d.size() == 5;
      for (int i = 0; valid && i < 4; ++i)
        valid = block[i] == block[8 + i] && block[i] == static_cast<uint8_t>(~block[4 + i]);
      if (!valid) {
        QueueGeneral(kStatusValueBlock, {});
        break;
      }
      uint32_t v = block[0] | (block[1] << 8) | (block[2] << 16) | (uint32_t{block[3]} << 24);
      uint32_t delta = d[1] | (d[2] << 8) | (d[3] << 16) | (uint32_t{d[4]} << 24);
      // Arithmetic is modulo 2^32. Adding 50 to 100 turns 64 00 00 00 into 96 00 00 00, and all
      // three copies are rewritten (complement 69 FF FF FF) so that the block stays valid for the
      // next operation.
      v = q.command == 0x48 ? v + delta : v - delta;
      for (int i = 0; i < 4; ++i) {
        block[i] = block[8 + i] = static_cast<uint8_t>(v >> (8 * i));
        block[4 + i] = static_cast<uint8_t>(~block[i]);
      }
      QueueGeneral(0, {});
      break;
    }
  }
}

// Puts the answer in delayed_ and leaves replies_ as it was. The caller sets delayedPolls_
// afterwards to say how many empty reads come first.
void Terminal::QueuePollData(const std::vector<uint8_t>& data) {
  std::deque<Report> saved;
  saved.swap(replies_);
  QueueGeneral(0, data);
  // Poll reports count their length as byte 4 + 16 x byte 5.
  replies_.front()[4] = static_cast<uint8_t>(data.size() % 16);
  replies_.front()[5] = static_cast<uint8_t>(data.size() / 16);
  delayed_.assign(replies_.begin(), replies_.end());
  replies_.swap(saved);
}

void Terminal::AnswerDevice(const Request& q) {
  const std::vector<uint8_t>& d = q.data;
  // Reads two bytes, low byte first, and gives 0 when they are missing, so a short request counts
  // as address 0 or length 0.
  auto word = [&](size_t at) -> size_t { return at + 1 < d.size() ? d[at] | (d[at + 1] << 8) : 0; };
  switch (q.command) {
    case 0x10:
      if (script_.keypadType.empty()) {
        QueueGeneral(0, std::vector<uint8_t>(script_.version.begin(), script_.version.end()));
        break;
      }
      QueueGeneral(0, {});
      // The type text is written straight into the report from byte 5 on, while the length field
      // keeps the 0 that QueueGeneral stored.
      std::copy_n(script_.keypadType.begin(), std::min<size_t>(21, script_.keypadType.size()),
                  replies_.back().begin() + 5);
      break;
    case 0x11: QueueGeneral(0, script_.chipSerial); break;
    case 0x14: QueueGeneral(0, std::vector<uint8_t>(script_.deviceSerial.begin(), script_.deviceSerial.end())); break;
    case 0x13:
      // The leading length must match the bytes that follow, otherwise the old serial is kept.
      if (d.size() < 2 || word(0) != d.size() - 2) {
        QueueGeneral(0x01, {});
        break;
      }
      script_.deviceSerial.assign(d.begin() + 2, d.end());
      QueueGeneral(0, {});
      break;
    case 0xA3: {
      size_t a = word(0), n = word(2);
      std::vector<uint8_t> out;
      // A read past the end returns just the bytes that exist; the write below is refused as a
      // whole when it would not fit.
      for (size_t i = a; i < a + n && i < script_.userEeprom.size(); ++i) out.push_back(script_.userEeprom[i]);
      QueueGeneral(0, out);
      break;
    }
    case 0xA4: {
      size_t a = word(0), n = word(2);
      if (d.size() != 4 + n || a + n > script_.userEeprom.size()) {
        QueueGeneral(0x01, {});
        break;
      }
      std::copy(d.begin() + 4, d.end(), script_.userEeprom.begin() + static_cast<long>(a));
      QueueGeneral(0, {});
      break;
    }
    case 0x30:
      // Start status 0 means the stripe data is the immediate answer. Otherwise the status goes
      // first and the data follows after stripePolls empty reads.
      if (script_.stripeStartStatus == 0) {
        QueueGeneral(0, script_.stripe);
      } else {
        QueueGeneral(script_.stripeStartStatus, {});
        QueuePollData(script_.stripe);
        delayedPolls_ = script_.stripePolls;
      }
      break;
    case 0x3E:
      QueueGeneral(0, {script_.magMode, script_.magParameters[0], script_.magParameters[1], script_.magParameters[2]});
      break;
    case 0x3F:
      if (d.size() == 4) {
        script_.magMode = d[0];
        std::copy(d.begin() + 1, d.end(), script_.magParameters.begin());
      }
      QueueGeneral(d.size() == 4 ? 0 : 0x01, {});
      break;
    case 0x7C:
      if (!d.empty()) script_.deviceReadMode = d[0];
      QueueGeneral(0, {});
      break;
    default: {  // the black/white list
      if (d.empty()) {
        QueueGeneral(0x01, {});
        break;
      }
      // Naming a list that does not exist yet creates it empty.
      auto& list = script_.lists[d[0]];
      const size_t size = d[0] == 0 ? 10 : 2;
      // A complete record is the list number, a two-byte size and the record: 10 bytes for list 0
      // and 2 for the others. 0xF3 uses the same two bytes as a zero-based index instead.
      const bool record = d.size() == 3 + size && word(1) == size;
      std::vector<uint8_t> bytes = record ? std::vector<uint8_t>(d.begin() + 3, d.end()) : std::vector<uint8_t>{};
      auto found = std::find(list.begin(), list.end(), bytes);
      switch (q.command) {
        case 0xF0: list.clear(); QueueGeneral(0, {}); break;
        case 0xF1: QueueGeneral(0, {static_cast<uint8_t>(list.size()), static_cast<uint8_t>(list.size() >> 8)}); break;
        case 0xF2:
          // Duplicates are accepted, and 0xF6 removes just the first match, so a record added
          // twice needs two removals.
          if (record) list.push_back(bytes);
          QueueGeneral(record ? 0 : 0x01, {});
          break;
        case 0xF3:
          if (word(1) < list.size()) QueueGeneral(0, list[word(1)]);
          else QueueGeneral(0x02, {});
          break;
        case 0xF4: QueueGeneral(list.empty() ? 0 : 0x03, {}); break;
        case 0xF5: QueueGeneral(record ? 0 : 0x01, {static_cast<uint8_t>(found != list.end())}); break;
        case 0xF6: {
          const bool present = record && found != list.end();
          if (present) list.erase(found);
          QueueGeneral(present ? 0 : 0x02, {});
          break;
        }
      }
      break;
    }
  }
}

// Queues a PIN entry as the host sees it: the start status, one report for each scripted poll
// status, then the data. With two poll statuses the fourth read returns the data.
void Terminal::StartPinPolls(const std::vector<uint8_t>& data) {
  polls_.clear();  // a new entry replaces a pending one
  pollsRepeat_ = false;
  QueueGeneral(script_.pinStartStatus, {});
  for (uint8_t status : script_.pinPollStatuses) {
    Report r{};
    r[3] = status;
    polls_.push_back(r);
  }
  // The stuck status repeats after the scripted ones until a new entry or command 0xB3 ends it; no
  // data is queued.
  if (script_.pinNeverCompletes) {
    pollsRepeat_ = true;
    repeatPoll_ = Report{};
    repeatPoll_[3] = script_.pinStuckStatus;
    return;
  }
  QueuePollData(data);
  // The poll reports already provide the waiting, so the data is released on the first read after
  // them.
  delayedPolls_ = 0;
}

void Terminal::AnswerPinPad(const Request& q) {
  const std::vector<uint8_t>& d = q.data;
  switch (q.command) {
    case 0x6C:
    case 0x6E:
      if (script_.pinStartStatus == 0) QueueGeneral(0, script_.pinKeys);
      else StartPinPolls(script_.pinKeys);
      break;
    case 0xC5: {
      // A PIN block: 8 bytes mixed from the keys and the account number.
      std::vector<uint8_t> block(8, 0);
      // Keys and account bytes are folded into 8 bytes by XOR, which gives tests a repeatable
      // block without real encryption. The ninth key lands on byte 0 again; request bytes 0 and 1
      // are left out.
      for (size_t i = 0; i < script_.pinKeys.size(); ++i) block[i % 8] ^= script_.pinKeys[i];
      for (size_t i = 2; i < d.size(); ++i) block[i % 8] ^= d[i];
      if (script_.pinStartStatus == 0) QueueShort(0, block);
      else StartPinPolls(block);
      break;
    }
    case 0x15: QueueGeneral(0, std::vector<uint8_t>(script_.keyboardVersion.begin(), script_.keyboardVersion.end())); break;
    case 0xC0:
      // Two bytes name the key, followed by 8 or 16 key bytes. A later load under the same name
      // replaces the key.
      if (d.size() != 10 && d.size() != 18) {
        QueueGeneral(0x01, {});
        break;
      }
      script_.keys[{d[0], d[1]}] = std::vector<uint8_t>(d.begin() + 2, d.end());
      QueueGeneral(0, {});
      break;
    case 0xC3:
      // The key is looked up under the first byte plus one, so it must have been stored by 0xC0
      // with that higher number; activeKey keeps the number as sent. 0xC2 looks up its key in the
      // same way.
      if (d.size() != 2 || !script_.keys.count({static_cast<uint8_t>(d[0] + 1), d[1]})) {
        QueueGeneral(0x01, {});
        break;
      }
      script_.activeKey = {d[0], d[1]};
      QueueGeneral(0, {});
      break;
    case 0xC4:
      if (d.size() == 1) script_.pinLength = d[0];
      QueueGeneral(d.size() == 1 ? 0 : 0x01, {});
      break;
    case 0xC2: {
      auto key = d.size() >= 3 ? script_.keys.find({static_cast<uint8_t>(d[0] + 1), d[1]}) : script_.keys.end();
      if (key == script_.keys.end()) {
        QueueGeneral(0xA1, {});
        break;
      }
      // Needs a stored key of at least 8 bytes, which the length test in 0xC0 ensures for keys
      // loaded there. The message is folded in by XOR from request byte 3, so bytes 3 and 11 both
      // reach mac[0], as does byte 2.
      std::vector<uint8_t> mac(key->second.begin(), key->second.begin() + 8);
      for (size_t i = 3; i < d.size(); ++i) mac[(i - 3) % 8] ^= d[i];
      mac[0] ^= d[2];
      QueueGeneral(0, mac);
      replies_.back()[4] = static_cast<uint8_t>(mac.size() % 16);
      replies_.back()[5] = static_cast<uint8_t>(mac.size() / 16);
      break;
    }
  }
}

SleCard MakeSle4442() {
  SleCard c;
  c.type = 4442;
  c.answer = {0xA2, 0x13, 0x10, 0x91};
  c.memory.resize(256);
  for (size_t i = 0; i < c.memory.size(); ++i) c.memory[i] = static_cast<uint8_t>(i);
  // One bit per byte, set while that byte may still be written. Four bytes cover the first 32
  // addresses; the rest of this card cannot be protected.
  c.protection.assign(4, 0xFF);
  c.code = {0xFF, 0xFF, 0xFF};
  c.counter = c.maxCounter = 3;
  return c;
}

SleCard MakeSle4428() {
  SleCard c;
  c.type = 4428;
  c.answer = {0x92, 0x23, 0x10, 0x91};
  c.memory.resize(1024);
  // The pattern wraps at 256, so address 52 holds 4. The protection map below has 1024 bits, one
  // for every byte of this card.
  for (size_t i = 0; i < c.memory.size(); ++i) c.memory[i] = static_cast<uint8_t>(i * 5);
  c.protection.assign(128, 0xFF);
  c.code = {0xFF, 0xFF};
  c.counter = c.maxCounter = 8;
  return c;
}

// Serves both card types: 0x5n and 0x6n run the same operation n, but the second family uses
// two-byte addresses. A command for the type that is not inserted is answered as if there were no
// card.
void Terminal::AnswerSle(const Request& q) {
  SleCard& card = script_.sle;
  const bool is4428 = q.command >= 0x60;
  const int offset = q.command & 0x0F;
  if (card.type != (is4428 ? 4428 : 4442)) {
    QueueGeneral(kStatusNoCard, {});
    return;
  }
  const std::vector<uint8_t>& d = q.data;
  const size_t wide = is4428 ? 2 : 1;
  auto field = [&](size_t at, size_t bytes) -> size_t {
    if (at + bytes > d.size()) return 0;
    return bytes == 2 ? (d[at] | (d[at + 1] << 8)) : d[at];
  };
  // Address 10 is bit 2 of protection byte 1. Addresses beyond the map are writable.
  auto writable = [&](size_t a) {
    return a >= card.protection.size() * 8 || ((card.protection[a / 8] >> (a % 8)) & 1);
  };
  switch (offset) {
    case 0: QueueShort(0, card.answer); break;
    case 1: card.unlocked = false; QueueGeneral(0, {}); break;
    case 2: {
      size_t a = field(0, wide), n = field(wide, 2);
      std::vector<uint8_t> out;
      for (size_t i = a; i < a + n && i < card.memory.size(); ++i) out.push_back(card.memory[i]);
      QueueGeneral(0, out);
      break;
    }
    case 3:
    case 7: {
      // The count takes two bytes except in 0x57, where it takes one; the data starts right after
      // it.
      const size_t countBytes = offset == 7 && !is4428 ? 1 : 2;
      size_t a = field(0, wide), n = field(wide, countBytes), at = wide + countBytes;
      if (!card.unlocked) {
        QueueGeneral(kStatusLocked, {});
        break;
      }
      if (at + n != d.size() || a + n > card.memory.size()) {
        QueueGeneral(0x01, {});
        break;
      }
      uint8_t status = 0;
      for (size_t i = 0; i < n; ++i) {
        if (!writable(a + i)) {
          // A protected byte is skipped while the others are still written, so this status can
          // follow a partly completed write.
          status = kStatusProtected;
          continue;
        }
        if (offset == 3) {
          card.memory[a + i] = d[at + i];
        } else if (card.memory[a + i] == d[at + i]) {
          card.protection[(a + i) / 8] &= static_cast<uint8_t>(~(1u << ((a + i) % 8)));
        } else {
          status = kStatusProtected;
        }
      }
      QueueGeneral(status, {});
      break;
    }
    case 4:
      // Each wrong code costs one try and a correct one restores them all. With a counter of 3,
      // three wrong codes block the card, and then even the correct code is refused.
      if (card.counter <= 0) {
        QueueGeneral(kStatusCardBlocked, {});
      } else if (d == card.code) {
        card.unlocked = true;
        card.counter = card.maxCounter;
        QueueGeneral(0, {});
      } else {
        --card.counter;
        QueueGeneral(kStatusWrongCode, {});
      }
      break;
    case 5:
      // The code can be changed after it has been verified, and the new one must have the same
      // length.
      if (!card.unlocked || d.size() != card.code.size()) {
        QueueGeneral(kStatusLocked, {});
      } else {
        card.code = d;
        QueueGeneral(0, {});
      }
      break;
    case 6: QueueGeneral(0, card.protection); break;
    case 8: QueueShort(0, {static_cast<uint8_t>(card.counter)}); break;
    default: QueueGeneral(0x01, {}); break;
  }
}

// Requests hold the card kind, a two-byte address, a two-byte count and, for writes, the data.
// Dispatch calls this with at least one data byte, which the use of d[0] below relies on.
void Terminal::AnswerEeprom(const Request& q) {
  if (!script_.eepromPresent) {
    QueueGeneral(kStatusNoCard, {});
    return;
  }
  const std::vector<uint8_t>& d = q.data;
  std::vector<uint8_t>& mem = script_.eeprom;
  size_t a = d.size() >= 3 ? (d[1] | (d[2] << 8)) : 0;
  size_t n = d.size() >= 5 ? (d[3] | (d[4] << 8)) : 0;
  switch (q.command) {
    case 0x6D: QueueShort(0, {0x24, d[0]}); break;
    case 0x6A: QueueGeneral(0, {}); break;
    case 0x6B: {
      std::vector<uint8_t> out;
      for (size_t i = a; i < a + n && i < mem.size(); ++i) out.push_back(mem[i]);
      QueueGeneral(0, out);
      break;
    }
    case 0x6C:
      // A write is stored completely or not at all, whereas the read above stops at the end of
      // memory.
      if (d.size() != 5 + n || a + n > mem.size()) {
        QueueGeneral(0x01, {});
        break;
      }
      std::copy(d.begin() + 5, d.end(), mem.begin() + static_cast<long>(a));
      QueueGeneral(0, {});
      break;
    default: QueueGeneral(0x01, {}); break;
  }
}

// This and the next getter return copies made under the lock, so a test can look through them
// while another thread keeps sending reports.
std::vector<std::string> Terminal::Journal() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return journal_;
}

std::vector<Request> Terminal::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

size_t Terminal::RequestReports() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requestReports_;
}

size_t Terminal::ReplyReports() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return replyReports_;
}

// Clears the records and counters in memory. The journal file, queued replies, a half-received
// frame and the card state are left as they are.
void Terminal::ClearJournal() {
  std::lock_guard<std::mutex> lock(mutex_);
  journal_.clear();
  requests_.clear();
  requestReports_ = replyReports_ = 0;
}

// Takes effect with the next report; an empty path turns file output off.
void Terminal::SetJournalFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  journalFile_ = path;
}

}  // namespace tdla32sim
