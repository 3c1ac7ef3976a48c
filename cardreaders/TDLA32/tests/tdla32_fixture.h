// The library as a caller loads it, and simulated terminals plugged into
// this process.
#pragma once

#include <tdla32_sim/terminal.h>

#include <ck_test/test_env.h>

#include <w32/hid_virtual.h>
#include <w32/text.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tdla32test {

using tdla32sim::Terminal;

// The library's exports as typed pointers, looked up by name when the object is built. Get takes
// the pointer type from the member, so the declarations below are where this header fixes each
// signature; a new export needs both a member and a BIND line.
struct Exports {
  explicit Exports(const ck_test::Library& lib) {
// Member, pointer type and symbol name all come from the one token, so they cannot drift apart.
#define BIND(name) name = lib.Get<decltype(name)>(#name)
    BIND(ICC_Reader_Open);
    BIND(ICC_Reader_Close);
    BIND(ICC_Reader_Libinfo);
    BIND(StrToHex);
    BIND(HexToStr);
    BIND(PICC_Reader_SetTypeA);
    BIND(PICC_Reader_SetTypeB);
    BIND(PICC_Reader_FindCard);
    BIND(PICC_Reader_Request);
    BIND(PICC_Reader_anticoll);
    BIND(PICC_Reader_Select);
    BIND(PICC_Reader_PowerOnTypeA);
    BIND(PICC_Reader_PowerOnTypeB);
    BIND(PICC_Reader_Application);
    BIND(PICC_Reader_ApplicationLong);
    BIND(PICC_Reader_ID_Request);
    BIND(PICC_Reader_ID_Select);
    BIND(PICC_Reader_ID_ReadUID);
    BIND(PICC_Reader_ID_Read);
    BIND(PICC_Reader_ReadIDMsg);
    BIND(PICC_Reader_ReadIDPhotoInfo);
    BIND(ICC_Reader_GetSFZInfo);
    BIND(PICC_Reader_ReadIDInfo);
    BIND(ICC_Reader_ReadIDCardInfos);
#undef BIND
  }
  int (*ICC_Reader_Open)(const char*);
  int (*ICC_Reader_Close)(int);
  int (*ICC_Reader_Libinfo)(char*);
  int (*StrToHex)(const char*, int, unsigned char*);
  int (*HexToStr)(const unsigned char*, int, char*);
  int (*PICC_Reader_SetTypeA)(int);
  int (*PICC_Reader_SetTypeB)(int);
  int (*PICC_Reader_FindCard)(int);
  int (*PICC_Reader_Request)(int);
  int (*PICC_Reader_anticoll)(int, unsigned char*);
  int (*PICC_Reader_Select)(int, unsigned char);
  int (*PICC_Reader_PowerOnTypeA)(int, unsigned char*);
  int (*PICC_Reader_PowerOnTypeB)(int, unsigned char*);
  int (*PICC_Reader_Application)(int, int, const unsigned char*, unsigned char*);
  int (*PICC_Reader_ApplicationLong)(int, int, const unsigned char*, unsigned char*);
  int (*PICC_Reader_ID_Request)(int);
  int (*PICC_Reader_ID_Select)(int);
  int (*PICC_Reader_ID_ReadUID)(int, unsigned char*);
  int (*PICC_Reader_ID_Read)(int, unsigned char*);
  int (*PICC_Reader_ReadIDMsg)(int, char*, char*, char*, char*, char*, char*, char*, char*, char*, char*, char*);
  int (*PICC_Reader_ReadIDPhotoInfo)(int, char*, char*, char*, char*, char*, char*, char*, char*, char*, char*,
                                     char*);
  int (*ICC_Reader_GetSFZInfo)(int, char*, char*, char*, char*, char*, char*, char*, char*);
  int (*PICC_Reader_ReadIDInfo)(int, char*, char*, char*, char*, char*, char*, char*, char*, char*, char*, char*);
  int (*ICC_Reader_ReadIDCardInfos)(int, char*, char*, char*, char*, char*, char*, char*, char*, char*, char*,
                                    char*, int*);
};

// Terminals plugged into the in-process HID backend for one test.
class Plugged {
 public:
  // Every terminal gets the same script; tests that need different ones call Add or edit a
  // terminal afterwards.
  explicit Plugged(int count = 1, const tdla32sim::Script& script = {}) {
    for (int i = 0; i < count; ++i) Add(script);
  }
  // Goes through every id ever plugged, so a terminal already taken out with Unplug is unplugged a
  // second time here.
  ~Plugged() {
    for (int id : ids_) w32::hid::UnplugVirtualDevice(id);
  }
  // A copy would hold the same ids, and its destructor would unplug terminals the original still
  // uses.
  Plugged(const Plugged&) = delete;
  Plugged& operator=(const Plugged&) = delete;

  // The two vectors grow together, so one index finds both a terminal and its id. The terminal is
  // shared with the HID backend.
  std::shared_ptr<Terminal> Add(const tdla32sim::Script& script = {}) {
    auto t = std::make_shared<Terminal>(script);
    ids_.push_back(w32::hid::PlugVirtualDevice(t));
    terminals_.push_back(t);
    return t;
  }
  // There is no range check. The reference stays valid when more terminals are added, since the
  // vector holds pointers, and it still works after Unplug, so a journal can be read once the
  // device is gone.
  Terminal& operator[](size_t i) { return *terminals_[i]; }
  void Unplug(size_t i) { w32::hid::UnplugVirtualDevice(ids_[i]); }
  std::wstring Path(size_t i) const { return w32::hid::VirtualDevicePath(ids_[i]); }

 private:
  std::vector<int> ids_;
  std::vector<std::shared_ptr<Terminal>> terminals_;
};

// The library loaded and one terminal opened as USB1.
class ReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lib.ok()) << lib.error();
    handle = x.ICC_Reader_Open("USB1");
    ASSERT_GT(handle, 0);
    // Opening may talk to the terminal; clearing the journal lets a test count only its own
    // requests.
    sim[0].ClearJournal();
  }
  Plugged sim{1};
  ck_test::Library lib{ck_test::BinDir() + "/libTDLA32.so"};
  // Binds from lib while it is being built, so it must stay declared after it.
  Exports x{lib};
  int handle = 0;
};

// Goes through wide characters: 65001 is the code page of UTF-8 and 936 that of GBK.
inline std::string Gbk(const char* utf8) {
  return w32::WideToMultiByte(w32::MultiByteToWide(utf8, 65001), 936);
}

// Test data in steps of three: Bytes(4) gives 1, 4, 7, 10. Values wrap at 256, and since 3 and 256
// share no factor the pattern repeats only after 256 bytes, so a lost or swapped byte shows up.
inline std::vector<uint8_t> Bytes(size_t n, uint8_t seed = 1) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 3);
  return v;
}

// A raw reply report: byte 1, byte 2 (the reply marker), the status, then
// the bytes from byte 4 on (length and data).
inline tdla32sim::Report ReplyReport(uint8_t byte1, uint8_t byte2, uint8_t status, std::vector<uint8_t> rest = {}) {
  tdla32sim::Report r{};
  r[1] = byte1;
  r[2] = byte2;
  r[3] = status;
  // Whatever does not fit the report is dropped, and bytes not given stay 0.
  for (size_t i = 0; i < rest.size() && 4 + i < r.size(); ++i) r[4 + i] = rest[i];
  return r;
}

// The 33 bytes of a journal line ("> 00 02 ...").
inline std::vector<uint8_t> ReportOf(const std::string& line) {
  std::vector<uint8_t> r;
  // Each byte takes two hex digits and a space, so digits start at 2, 5, 8 and so on, after the
  // direction mark and its space. A single digit left at the end is ignored.
  for (size_t i = 2; i + 1 < line.size(); i += 3) r.push_back(static_cast<uint8_t>(std::stoul(line.substr(i, 2), nullptr, 16)));
  return r;
}

// The first character of a journal line is its direction; only lines with the one asked for are
// turned back into bytes, in journal order.
inline std::vector<std::vector<uint8_t>> Reports(const Terminal& t, char direction) {
  std::vector<std::vector<uint8_t>> out;
  for (const auto& line : t.Journal())
    if (line[0] == direction) out.push_back(ReportOf(line));
  return out;
}

// The requests a terminal got, each as command + data.
inline std::vector<std::vector<uint8_t>> SentRequests(const Terminal& t) {
  // The result of the check byte is not part of this list; a test that cares about it reads
  // checkOk from Requests().
  std::vector<std::vector<uint8_t>> out;
  for (const auto& q : t.Requests()) {
    std::vector<uint8_t> b{q.command};
    b.insert(b.end(), q.data.begin(), q.data.end());
    out.push_back(b);
  }
  return out;
}

// One call and the single request it should send (command, then data), or
// none when `request` is empty; for tables of cases.
struct RequestCase {
  const char* what;
  std::function<int()> call;
  int result;
  std::vector<uint8_t> request;
};

// The journal is cleared before each call, so every case is judged on its own traffic. A wrong
// number of requests ends the whole table, because ASSERT_EQ returns from this function, while
// other mismatches let the next cases run.
inline void CheckRequestCases(Terminal& t, const std::vector<RequestCase>& cases) {
  for (const auto& c : cases) {
    t.ClearJournal();
    EXPECT_EQ(c.call(), c.result) << c.what;
    auto q = t.Requests();
    if (c.request.empty()) {
      EXPECT_TRUE(q.empty()) << c.what;
      continue;
    }
    ASSERT_EQ(q.size(), 1u) << c.what;
    std::vector<uint8_t> got{q[0].command};
    got.insert(got.end(), q[0].data.begin(), q[0].data.end());
    EXPECT_EQ(got, c.request) << c.what;
    EXPECT_TRUE(q[0].checkOk) << c.what;
  }
}

}  // namespace tdla32test
