// Device services, the magnetic stripe and the black/white list against
// the simulated terminal.
#include "tdla32_fixture.h"

#include <cstring>
#include <functional>

namespace {

using namespace tdla32test;
using tdla32sim::Script;
using Bytes_ = std::vector<uint8_t>;

// Looks up exports inside each test instead of as members, so a test resolves just the functions
// it calls.
class DeviceServices : public ReaderTest {
 protected:
  template <class Fn>
  Fn Get(const char* name) { return lib.Get<Fn>(name); }
  // Needs at least one recorded request, because back() on an empty list is undefined.
  Bytes_ LastData() { return sim[0].Requests().back().data; }
  uint8_t LastCommand() { return sim[0].Requests().back().command; }
};

// The steps build on each other: the serial number stored by the last accepted case is read back,
// and the forced statuses come at the end because they stay in force.
TEST_F(DeviceServices, IdentityAndEeprom) {
  auto version = Get<int (*)(int, unsigned char*)>("ICC_Reader_GetDeviceVersion");
  auto csn = Get<int (*)(int, char*)>("ICC_Reader_GetDeviceCSN");
  auto getSn = Get<int (*)(int, unsigned char*)>("ICC_Reader_GetDeviceSN");
  auto setSn = Get<int (*)(int, const char*)>("ICC_Reader_SetDeviceSN");
  auto readE = Get<int (*)(int, int, int, unsigned char*)>("ICC_Reader_ReadEEPROM");
  auto writeE = Get<int (*)(int, int, int, const unsigned char*)>("ICC_Reader_WriteEEPROM");
  unsigned char buf[2048] = {0};
  char hex[80];
  EXPECT_EQ(version(handle, buf), 0);
  EXPECT_STREQ(reinterpret_cast<char*>(buf), "QX580 V1.0.3 2024-05-01");
  // The result counts the 16 hex digits; the buffer also needs room for the terminator.
  EXPECT_EQ(csn(handle, hex), 16);
  EXPECT_STREQ(hex, "04A1B2C3D4E5F607");
  EXPECT_EQ(getSn(handle, nullptr), -14);
  EXPECT_EQ(getSn(handle, buf), 12);
  // Lengths 23 and 24 lie on either side of the one-report limit, while the empty text and 33
  // characters are refused before sending. The 23-character case must stay last, since the later
  // read expects that length.
  struct Case {
    std::string text;
    int result;
    size_t reports;
  } serials[] = {{std::string(33, 'S'), -14, 0}, {"", -14, 0}, {std::string(24, 'S'), 0, 2}, {std::string(23, 'S'), 0, 1}};
  for (const auto& c : serials) {
    sim[0].ClearJournal();
    EXPECT_EQ(setSn(handle, c.text.c_str()), c.result) << c.text.size();
    // A serial number that spans two reports still counts as one request.
    EXPECT_EQ(sim[0].Requests().size(), c.reports ? 1u : 0u);
    if (c.reports) EXPECT_EQ(sim[0].Requests()[0].reports, c.reports) << c.text.size();
  }
  EXPECT_EQ(getSn(handle, buf), 23);
  const Bytes_ data = Bytes(40, 7);
  // Forty bytes from offset 1000 end at 1040, and this is accepted: offset and length are not
  // limited by their sum.
  EXPECT_EQ(writeE(handle, 1000, 40, data.data()), 0);
  EXPECT_EQ(readE(handle, 1000, 40, buf), 0);
  EXPECT_EQ(Bytes_(buf, buf + 40), data);
  // 1025 is the longest read accepted. A length of 1026 is refused, and so is an offset of 1025
  // even for a single byte.
  EXPECT_EQ(readE(handle, 0, 1025, buf), 0);
  sim[0].ClearJournal();
  EXPECT_EQ(readE(handle, 0, 1026, buf), -14);
  EXPECT_EQ(readE(handle, 1025, 1, buf), -14);
  EXPECT_TRUE(sim[0].Requests().empty());
  // The same status 5 comes out four ways: the version call passes it on, while the others turn it
  // into -1, -20 or -4.
  sim[0].Edit([](Script& s) { s.statusOf = {{0x14, 0x05}, {0x13, 0x05}, {0x10, 0x05}, {0x11, 0x05}}; });
  EXPECT_EQ(getSn(handle, buf), -1);
  EXPECT_EQ(setSn(handle, "A"), -20);
  EXPECT_EQ(version(handle, buf), 5);
  EXPECT_EQ(csn(handle, hex), -4);
}

// Each table row gives the expected result, then the command byte followed by its data; an empty
// list stands for a refused call.
TEST_F(DeviceServices, ModesSlotsAndPeripherals) {
  auto readMode = Get<int (*)(int, int)>("ICC_Reader_SetDeviceReadMode");
  auto idMode = Get<int (*)(int, unsigned char)>("ICC_Reader_SetIDReadMode");
  auto slot = Get<int (*)(int, int)>("ICC_Reader_ChangeSlot");
  auto getMag = Get<int (*)(int, short*, short*, short*, short*)>("ICC_Reader_GetMagCardMode");
  auto setMag = Get<int (*)(int, int, int, int, int)>("ICC_Reader_SetMagCardMode");
  auto disp = Get<int (*)(int, unsigned char, unsigned char, const char*)>("ICC_DispInfo");
  auto light = Get<int (*)(int)>("ICC_CtlLight");
  auto change = Get<int (*)(int, int)>("ICC_ChangeLight");
  auto beep = Get<int (*)(int, unsigned char)>("ICC_PosBeep");
  auto sound = Get<int (*)(int, unsigned char, unsigned char)>("ICC_DispSound");
  // Some arguments are translated on the way: slot flags 1 and 2 become 0x0C and 0x10, and stripe
  // mode 2 becomes 0xA5 while 7 becomes 0x00. The two light states differ by command, 0x6D and
  // 0x6E, and carry no data.
  const std::vector<RequestCase> cases = {
      {"read mode 0", [&] { return readMode(handle, 0); }, 0, {0x7C, 0x00}},
      {"read mode 2", [&] { return readMode(handle, 2); }, -14, {}},
      {"slot flag 1", [&] { return slot(handle, 1); }, 0, {0x7B, 0x0C}},
      {"slot flag 2", [&] { return slot(handle, 2); }, 0, {0x7B, 0x10}},
      {"ID read mode", [&] { return idMode(handle, 3); }, 0, {0x4F, 0x03}},
      {"stripe mode 2", [&] { return setMag(handle, 2, 1, 2, 3); }, 0, {0x3F, 0xA5, 1, 2, 3}},
      {"stripe mode 7", [&] { return setMag(handle, 7, 1, 2, 3); }, 0, {0x3F, 0x00, 1, 2, 3}},
      {"LCD", [&] { return disp(handle, 1, 2, "Hi"); }, 0, {0x69, 1, 2, 'H', 'i'}},
      {"LCD 253 bytes", [&] { return disp(handle, 1, 0, std::string(253, 'x').c_str()); }, -14, {}},
      {"light", [&] { return light(handle); }, 0, {0x6A}},
      {"light on", [&] { return change(handle, 1); }, 0, {0x6D}},
      {"light off", [&] { return change(handle, 0); }, 0, {0x6E}},
      {"beep", [&] { return beep(handle, 9); }, 0, {0xB2, 9}},
      {"voice", [&] { return sound(handle, 4, 1); }, 0, {0x6B, 4, 1}},
  };
  CheckRequestCases(sim[0], cases);
  // The send-only light switch leaves nothing to read: the next exchange reads its own reply.
  EXPECT_EQ(disp(handle, 1, 0, std::string(252, 'x').c_str()), 0);
  short mode = 0, p1 = 0, p2 = 0, p3 = 0;
  sim[0].Edit([](Script& s) { s.magMode = 0x00; });
  EXPECT_EQ(getMag(handle, &mode, &p1, &p2, &p3), 0);  // another code: outputs untouched
  EXPECT_EQ(mode, 0);
  // 0xA4 is reported as mode 1 with the three parameters at 0; 0xA5 below is mode 2 with the
  // stored parameters. The second is the reverse of what setting mode 2 sends.
  sim[0].Edit([](Script& s) { s.magMode = 0xA4; });
  EXPECT_EQ(getMag(handle, &mode, &p1, &p2, &p3), 0);
  EXPECT_EQ((std::vector<short>{mode, p1, p2, p3}), (std::vector<short>{1, 0, 0, 0}));
  sim[0].Edit([](Script& s) {
    s.magMode = 0xA5;
    s.magParameters = {1, 2, 3};
  });
  EXPECT_EQ(getMag(handle, &mode, &p1, &p2, &p3), 0);
  EXPECT_EQ((std::vector<short>{mode, p1, p2, p3}), (std::vector<short>{2, 1, 2, 3}));
  // None of the three passes 0x44 on: the beep gives 1 and the other two give -4.
  sim[0].Edit([](Script& s) { s.statusOf = {{0xB2, 0x44}, {0x7C, 0x44}, {0x7B, 0x44}}; });
  EXPECT_EQ(beep(handle, 9), 1);
  EXPECT_EQ(readMode(handle, 1), -4);
  EXPECT_EQ(slot(handle, 1), -4);
}

// The caller passes no record length, so the library derives it from the list number: 10 bytes for
// list 0 and 2 for list 1. The caller's buffer must hold that many.
TEST_F(DeviceServices, BlackWhiteListKeepsItsRecords) {
  auto clear = Get<int (*)(int, unsigned char)>("BWlist_ClearAll");
  auto count = Get<int (*)(int, unsigned char)>("BWlist_GetListCount");
  auto write = Get<int (*)(int, unsigned char, const unsigned char*)>("BWlist_WriteData");
  auto remove = Get<int (*)(int, unsigned char, const unsigned char*)>("BWlist_DeleteData");
  auto find = Get<int (*)(int, unsigned char, const unsigned char*)>("BWlist_FindData");
  auto read = Get<int (*)(int, unsigned char, int, unsigned char*)>("BWlist_ReadData");
  auto empty = Get<int (*)(int, int, int)>("BWlist_IsEmpty");
  const Bytes_ ten = Bytes(10, 1), two{0xAB, 0xCD};
  EXPECT_EQ(empty(handle, 0, 0), 0);
  EXPECT_EQ(write(handle, 0, ten.data()), 0);
  EXPECT_EQ(write(handle, 1, two.data()), 0);
  EXPECT_EQ(find(handle, 0, ten.data()), 1);
  // On the wire the list number comes first, then the length as two bytes, low byte first, then
  // the record: 0, 0A 00 and ten bytes.
  Bytes_ want{0, 0x0A, 0x00};
  want.insert(want.end(), ten.begin(), ten.end());
  EXPECT_EQ(LastData(), want);
  EXPECT_EQ(find(handle, 1, two.data()), 1);
  EXPECT_EQ(LastData(), (Bytes_{1, 0x02, 0x00, 0xAB, 0xCD}));
  // The result was 0 with nothing stored and is 3 now that lists 0 and 1 hold one record each.
  EXPECT_EQ(empty(handle, 0, 0), 3);
  unsigned char out[16] = {0};
  EXPECT_EQ(read(handle, 0, 0, out), 0);
  EXPECT_EQ(Bytes_(out, out + 10), ten);
  EXPECT_EQ(count(handle, 0), 1);
  EXPECT_EQ(remove(handle, 0, ten.data()), 0);
  EXPECT_EQ(find(handle, 0, ten.data()), 0);
  // Deleting a record that is already gone gives 2, so it can be told from a successful delete,
  // which gives 0.
  EXPECT_EQ(remove(handle, 0, ten.data()), 2);
  // 300 is 0x012C and doesn't fit in one byte, so the count is right only if both of its bytes are
  // used.
  sim[0].Edit([](Script& s) { s.lists[2] = std::vector<Bytes_>(300, Bytes_{1, 2}); });
  EXPECT_EQ(count(handle, 2), 300);
  EXPECT_EQ(clear(handle, 2), 0);
  EXPECT_EQ(count(handle, 2), 0);
  EXPECT_EQ(count(-4, 2), -12);
}

// Covers a stripe that is ready at once, one that arrives on a later poll, and one that never
// comes, where the library must give up and cancel.
TEST_F(DeviceServices, StripeReads) {
  auto rcard = Get<int (*)(int, int, int, unsigned char*, unsigned char*)>("Rcard");
  unsigned char length = 0, out[512];
  struct Case {
    const char* what;
    uint8_t startStatus;
    // A polls value of -1 is used where the swipe never arrives; those cases have a time-out of 1
    // and expect -2.
    int polls, selector, timeout, result;
    Bytes_ stripe;
    bool cancelled;
  } cases[] = {
      {"at once", 0, 0, 0, 5, 0, Bytes(10), false},
      {"after two polls", 0x20, 2, 0, 5, 0, Bytes(10), false},
      {"long, on a poll", 0x16, 1, 0, 5, 0, Bytes(200), false},
      {"selector 5 polls to its time-out", 0, -1, 5, 1, -2, Bytes(10), true},
      {"no swipe", 0x20, -1, 0, 1, -2, Bytes(10), true},
  };
  for (const auto& c : cases) {
    sim[0].Edit([&](Script& s) {
      s.stripeStartStatus = c.startStatus;
      s.stripePolls = c.polls;
      s.stripe = c.stripe;
    });
    sim[0].ClearJournal();
    EXPECT_EQ(rcard(handle, c.timeout, c.selector, &length, out), c.result) << c.what;
    if (c.result == 0) {
      // The length is delivered in a single byte, hence the mask; both 10 and 200 fit.
      EXPECT_EQ(length, c.stripe.size() & 0xFF) << c.what;
      EXPECT_EQ(Bytes_(out, out + c.stripe.size()), c.stripe) << c.what;
    }
    auto q = sim[0].Requests();
    // front() and back() below are undefined on an empty list, so the test stops here if nothing
    // was sent.
    ASSERT_FALSE(q.empty()) << c.what;
    // Selector 5 starts with 0xB3, the others with 0x30.
    EXPECT_EQ(q.front().command, c.selector == 5 ? 0xB3 : 0x30) << c.what;
    EXPECT_EQ(q.back().command == 0xB3, c.cancelled) << c.what;
    // Selector 5 already starts with 0xB3, so the command alone doesn't prove a cancel; the data
    // byte 0x02 does.
    if (c.cancelled) EXPECT_EQ(q.back().data, Bytes_{0x02}) << c.what;
  }
  // A bad handle gives -5 here, not the -12 that the list functions return.
  EXPECT_EQ(rcard(-1, 1, 0, &length, out), -5);
}

}  // namespace
