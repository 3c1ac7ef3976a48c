// The component's methods in this process, against the stand-ins.
#include "component_fixture.h"
#include "listener_events.h"
#include "sm_crypto.h"

#include <w32/handle.h>
#include <w32/sync.h>

#include <cstring>
#include <thread>

namespace {

using travik_test::ComponentTest;
namespace block = travik::block;

// Each row is a state byte, the expected result, the byte afterwards and the number of port opens.
// 0 opens COM3 and becomes 1, 1 is taken as already open, and 2 gives 2052 without touching the
// port.
TEST_F(ComponentTest, DevOpenByStateByte) {
  struct Case {
    uint8_t state;
    int result;
    uint8_t stateAfter;
    size_t opens;
  } cases[] = {{0, 0, 1, 1}, {1, 0, 1, 0}, {2, 2052, 2, 0}};
  for (const Case& c : cases) {
    // The real port and the recorded number are reset so that only the state byte differs between
    // rows.
    travik::swiper::ClosePort();
    travik::State().recordedPort = 0;
    block::SetState(c.state);
    // Starts a fresh journal after the close above, so the counts below cover this row's DevOpen
    // alone.
    Script("");
    EXPECT_EQ(card_.DevOpen(0, 0), c.result) << int(c.state);
    EXPECT_EQ(block::State(), c.stateAfter) << int(c.state);
    EXPECT_EQ(SwiperCalls("1 port=3 baud=115200"), c.opens) << int(c.state);
  }
  // Set by the first row; the rows for 1 and 2 leave the shared number in place.
  EXPECT_EQ(block::SharedPort(), 3);
  EXPECT_EQ(SwiperCalls("1 port=5"), 0u) << "Qualcomm ports are never tried";
}

TEST_F(ComponentTest, NoAnsweringPortRecordsNothing) {
  // None of the fixture's ports is number 9, so no open finds the terminal. DevOpen still returns
  // 0, and the caller learns of the failure from the next method, which gives 2052.
  Script("terminal_ports = 9");
  EXPECT_EQ(card_.DevOpen(0, 0), 0);
  EXPECT_EQ(travik::State().recordedPort, 0);
  EXPECT_EQ(block::State(), 0);
  EXPECT_EQ(SwiperCalls("2 port=3"), 1u) << "the port that did not answer is closed again";
  int status = -1;
  EXPECT_EQ(card_.GetDevStatus(&status), 2052);
  // Compares from the first space on, leaving the number in front of the text open.
  EXPECT_EQ(LastError().substr(LastError().find(' ')), " Open COM Failed");
}

TEST_F(ComponentTest, DevCloseWithStateZeroOpensThenCloses) {
  Opened();
  // The byte says closed and the port really is closed, so DevClose has to open it before it can
  // switch the readers off and close it.
  block::SetState(0);
  travik::swiper::ClosePort();
  EXPECT_EQ(card_.DevClose(), 0);
  // One open comes from Opened and one from DevClose, as the journal has run since SetUp.
  EXPECT_EQ(SwiperCalls("1 port=3"), 2u);
  EXPECT_EQ(SwiperCalls("25 kind=0 on=0"), 1u);
  EXPECT_EQ(block::State(), 0);
  EXPECT_EQ(block::SharedPort(), 3);
}

// The presence answer decides both the status and what lands in the first track: 6 gives status 2
// and the ATR, 7 gives 4 and the activation answer, 10 gives 1 and the magnetic track. The last
// row answers 0 first, so it also covers a second poll.
TEST_F(ComponentTest, QueryCardStatusByPresence) {
  struct Case {
    const char* script;
    int iStatus;
    const char* track1;
  } cases[] = {{"presence = 6\natr = 3B0214", 2, "3B0214"},
               {"presence = 7\nactivation_answer = 0A0B", 4, "0A0B"},
               {"presence = 0, 10\ntrack1 = B6222\ntrack2 = 6222=49", 1, "B6222"}};
  Opened();
  for (const Case& c : cases) {
    Script(c.script);
    MagTracks tracks{};
    tracks.mask = 3;
    int iStatus = -1;
    EXPECT_EQ(card_.QueryCardStatus(3, &iStatus, &tracks), 0) << c.script;
    EXPECT_EQ(iStatus, c.iStatus) << c.script;
    EXPECT_STREQ(tracks.track[0].data, c.track1) << c.script;
    EXPECT_EQ(tracks.track[0].dwSize, static_cast<int>(std::strlen(c.track1)));
    EXPECT_EQ(SwiperCalls("25 kind=2 on=1"), 1u);
    EXPECT_EQ(SwiperCalls("25 kind=4 on=1"), 1u);
    EXPECT_EQ(SwiperCalls("25 kind=7 on=0"), 1u);
  }
}

TEST_F(ComponentTest, ReadersSwitchedOnByPosition) {
  // Indexed by ePos: the reader kinds that position must switch on. Positions 0, 5 and 8 switch on
  // none.
  const std::vector<int> kinds[] = {{}, {2}, {7}, {2, 4}, {4}, {}, {7, 4}, {2, 4, 7}, {}};
  Opened();
  for (int ePos = 0; ePos <= 8; ++ePos) {
    // A presence of 6 ends the query successfully, so each position is judged by its switch calls
    // alone.
    Script("presence = 6");
    int iStatus = 0;
    MagTracks tracks{};
    ASSERT_EQ(card_.QueryCardStatus(ePos, &iStatus, &tracks), 0);
    size_t on = 0;
    for (int kind : {2, 4, 7}) on += SwiperCalls("25 kind=" + std::to_string(kind) + " on=1");
    // The total together with the one-call check per expected kind proves that no other of the
    // three kinds was switched on.
    EXPECT_EQ(on, kinds[ePos].size()) << ePos;
    for (int kind : kinds[ePos]) EXPECT_EQ(SwiperCalls("25 kind=" + std::to_string(kind) + " on=1"), 1u) << ePos;
  }
}

TEST_F(ComponentTest, QueryCardStatusTimesOutAndAborts) {
  Opened();
  Script("presence = 0");
  // Every clock reading now costs a second, so the time budget runs out after a few polls without
  // real waiting.
  clock_.step = 1000;
  // A marker value: a timeout overwrites it with 0, while an abort further down leaves it at 7.
  int iStatus = 7;
  MagTracks tracks{};
  EXPECT_EQ(card_.QueryCardStatus(1, &iStatus, &tracks), 1792);
  EXPECT_EQ(iStatus, 0);
  EXPECT_EQ(SwiperCalls("27 mode=2"), 2u) << "one pause after the second poll, one at the end";

  clock_.step = 0;  // only AbortRead ends it now
  iStatus = 7;
  // Also empties the journal. Poll lines left from the timeout part would let the aborter fire
  // before the new query has polled.
  Script("presence = 0");
  std::thread aborter([&] {
    while (SwiperCalls("28 -> 0") == 0) Sleep(1);  // the poll is running
    card_.AbortRead();
  });
  EXPECT_EQ(card_.QueryCardStatus(1, &iStatus, &tracks), 0);
  aborter.join();
  EXPECT_EQ(iStatus, 7);
}

// Mask bits 1, 2 and 4 select the first, second and third track. Whenever bit 4 is set the mask
// comes back as 4 alone: 5 fills tracks one and three and returns 4. Mask 8 selects nothing and
// comes back unchanged.
TEST_F(ComponentTest, TracksFilledByMask) {
  struct Case {
    int mask;
    int maskAfter;
    bool t1, t2, t3;
  } cases[] = {{1, 1, 1, 0, 0}, {2, 2, 0, 1, 0}, {3, 3, 1, 1, 0}, {4, 4, 0, 0, 1},
               {5, 4, 1, 0, 1}, {6, 4, 0, 1, 1}, {7, 4, 1, 1, 1}, {8, 8, 0, 0, 0}};
  Opened();
  Script("presence = 10\ntrack1 = T1\ntrack2 = T2\ntrack3 = T3");
  for (const Case& c : cases) {
    // Both are zeroed for every row, so a track that was not selected compares as an empty string.
    MagTracks q{}, m{};
    q.mask = m.mask = c.mask;
    int iStatus = 0;
    ASSERT_EQ(card_.QueryCardStatus(5, &iStatus, &q), 0);
    ASSERT_EQ(card_.MagRead(&m), 0);
    // QueryCardStatus and MagRead must treat the mask alike, so one set of expectations serves
    // both.
    for (MagTracks* t : {&q, &m}) {
      EXPECT_EQ(t->mask, c.maskAfter) << c.mask;
      EXPECT_STREQ(t->track[0].data, c.t1 ? "T1" : "") << c.mask;
      EXPECT_STREQ(t->track[1].data, c.t2 ? "T2" : "") << c.mask;
      EXPECT_STREQ(t->track[2].data, c.t3 ? "T3" : "") << c.mask;
      // The track field counts from zero, so the third track carries 2.
      if (c.t3) EXPECT_EQ(t->track[2].track, 2);
    }
  }
}

TEST_F(ComponentTest, MagReadTimesOutAfterTenSeconds) {
  Opened();
  clock_.step = 100;
  MagTracks tracks{};
  tracks.mask = 7;
  EXPECT_EQ(card_.MagRead(&tracks), 1792);
  // At 100 ms per reading, ten seconds allow about 100 readings; the bound of 90 leaves room for
  // readings made outside the poll.
  EXPECT_GT(SwiperCalls("3 -> 0"), 90u);
}

// The two methods have different limits. With tracks of 80, 200 and 600 characters MagRead reports
// 80, 80 and 130, while QueryCardStatus keeps all 200 of the second and cuts the third to 511.
TEST_F(ComponentTest, UnterminatedTracksStayInTheirBuffers) {
  Opened();
  const std::string longTrack(200, '7');
  Script("presence = 10\ntrack1 = " + std::string(80, '1') + "\ntrack2 = " + longTrack + "\ntrack3 = " +
         std::string(600, '3'));
  MagTracks m{};
  m.mask = 7;
  ASSERT_EQ(card_.MagRead(&m), 0);
  EXPECT_EQ(m.track[0].dwSize, 80);
  EXPECT_EQ(m.track[1].dwSize, 80);
  EXPECT_EQ(m.track[2].dwSize, 130);
  MagTracks q{};
  q.mask = 7;
  int iStatus = 0;
  ASSERT_EQ(card_.QueryCardStatus(5, &iStatus, &q), 0);
  EXPECT_EQ(q.track[1].dwSize, 200);
  EXPECT_EQ(q.track[2].dwSize, 511);
}

// The requested type picks the entry: A and B go to ordinal 8, M to ordinal 16, and '0' and
// unknown types to neither. For ordinal 8 the reported activation type must also be known: 12
// returns 0 but leaves the output alone.
TEST_F(ComponentTest, ContactlessActivationByType) {
  struct Case {
    char type;
    const char* script;
    char out;
    size_t typeAB, mifare;
  } cases[] = {{'A', "activation_type = 10", 'A', 1, 0}, {'B', "activation_type = 11", 'B', 1, 0},
               {'A', "activation_type = 12", '?', 1, 0}, {'M', "", 'M', 0, 1},
               {'0', "", '0', 0, 0},                     {'X', "", '?', 0, 0}};
  Opened();
  for (const Case& c : cases) {
    Script(c.script);
    // A marker that shows whether the method wrote the output at all.
    char out = '?';
    EXPECT_EQ(card_.ActiveContactlessICCard(c.type, 'x', 'y', &out), 0) << c.type;
    EXPECT_EQ(out, c.out) << c.type;
    EXPECT_EQ(SwiperCalls("5 slot=0"), 1u) << "the contact power-on comes first";
    EXPECT_EQ(SwiperCalls("8 "), c.typeAB) << c.type;
    EXPECT_EQ(SwiperCalls("16 "), c.mifare) << c.type;
  }
  // Makes ordinal 8 return 3. Type B is used below because it reaches that ordinal, and the 3 then
  // leads the error text.
  Script("fail = 8=3");
  char out = '?';
  EXPECT_EQ(card_.ActiveContactlessICCard('B', 0, 0, &out), 2053);
  EXPECT_EQ(LastError(), "3ActiveContactlessICCard failed");
}

// "fail = 5=19" makes ordinal 5 return 19, and that number leads the error text. The texts are
// compared exactly, including whether a space follows the number. A response length of 1025 is one
// above kResponseBufferSize and fails although the exchange itself returned 0; a missing entry
// shows up as kMissingEntry, -1.
TEST_F(ComponentTest, CardFailuresAndTheirTexts) {
  struct Case {
    const char* script;
    int (*call)(VMCard&);
    int result;
    const char* error;
  } cases[] = {
      {"fail = 5=19", [](VMCard& c) { return c.ActiveICCard(); }, 2053, "19IC Card Not In Position"},
      {"fail = 5=4", [](VMCard& c) { return c.ActiveICCard(); }, 2053, "4IC PowerOn Failed"},
      {"fail = 6=2", [](VMCard& c) { return c.DeactivateICCard(); }, 2053, "2 IC PowerOff Failed"},
      {"fail = 9=2", [](VMCard& c) { return c.DeactContactlessICCard(); }, 2053, "2 IC ContactlessHalt Failed"},
      {"apdu_length = 1025", [](VMCard& c) { ApduBuffer a{}, r{}; return c.ICCommand(a, &r); }, 2053,
       "0 ICCommand Failed"},
      {"fail = 7=1", [](VMCard& c) { ApduBuffer a{}, r{}; return c.RFTypeABCommand(a, &r); }, 2053,
       "1 RFTypeABCommand Failed"},
      {"missing = VmcPowerOff", [](VMCard& c) { return c.DeactivateICCard(); }, 2053, "-1 IC PowerOff Failed"},
  };
  Opened();
  for (const Case& c : cases) {
    // Binds the libraries again, so a missing entry takes effect for its row and is back for the
    // next one.
    Script(c.script);
    EXPECT_EQ(c.call(card_), c.result) << c.script;
    EXPECT_EQ(LastError(), c.error) << c.script;
  }
  Script("");
  EXPECT_EQ(card_.ActiveICCard(), 0);
  // A success replaces only the number. The text is that of the table's last row, so this line has
  // to change if another row is put at the end.
  EXPECT_EQ(LastError(), "0 IC PowerOff Failed") << "the result, then the last failure's text";
}

TEST_F(ComponentTest, CardCommandsPassBytes) {
  Opened();
  Script("apdu_answer = 6F0A9000");
  ApduBuffer command{}, response{};
  command.length = 5;
  const unsigned char select[] = {0x00, 0xA4, 0x04, 0x00, 0x00};
  std::memcpy(command.data, select, 5);
  EXPECT_EQ(card_.ICCommand(command, &response), 0);
  // The scripted answer is eight hex digits, which arrive as four raw bytes.
  EXPECT_EQ(response.length, 4);
  EXPECT_EQ(response.data[1], 0x0A);
  EXPECT_EQ(card_.RFTypeABCommand(command, &response), 0);
  EXPECT_EQ(SwiperCalls("7 slot=0 command=00A4040000"), 1u);
  // The same command bytes go out twice: the contact card is addressed as slot 0, the contactless
  // one as slot 255.
  EXPECT_EQ(SwiperCalls("7 slot=255 command=00A4040000"), 1u);
}

// Operations 0 to 5 take their arguments from fixed places in the command data; its length field
// stays 0 here. Keys start at byte 2 and write data at byte 1. Read and write use byte 0 as the
// block, increment and decrement use byte 1.
TEST_F(ComponentTest, MifareOperations) {
  Opened();
  Script("mifare_result = 261\nmifare_block = 00112233445566778899AABBCCDDEEFF");
  ApduBuffer command{};
  const unsigned char d[] = {4, 9, 0xDB, 0x0F, 0xC9, 0x40, 0xA0, 0xA1};  // 6.2831855f after byte 1
  std::memcpy(command.data, d, sizeof d);
  struct Case {
    int op;
    int length;
    // Operation 1 passes the first two bytes in swapped order. The amount is bytes 2 to 5, DB 0F
    // C9 40, read as a little-endian float with the bits 40C90FDB.
    const char* journal;
  } cases[] = {{0, 1, "24 a=4 b=9 key=DB0FC940A0A1"}, {1, 1, "17 a=9 b=4 key=DB0FC940A0A1"},
               {2, 17, "18 block=4"},                 {3, 1, "19 block=4 data=09DB0FC940A0A1"},
               {4, 1, "22 block=9 bits=40C90FDB"},    {5, 1, "23 block=9 bits=40C90FDB"}};
  for (const Case& c : cases) {
    ApduBuffer response{};
    EXPECT_EQ(card_.MifareCommand(c.op, command, &response), 0) << c.op;
    // A read returns 17 bytes, the result byte and the 16 of the block; the others return the
    // result byte alone.
    EXPECT_EQ(response.length, c.length) << c.op;
    // The library result is 261, or 0x105, and only its low byte, 5, reaches the response.
    EXPECT_EQ(response.data[0], 261 & 0xFF) << c.op;
    EXPECT_EQ(SwiperCalls(c.journal), 1u) << c.op;
  }
  ApduBuffer response{};
  // An unknown operation also returns 0 but leaves the response untouched, which the 77 shows.
  response.length = 77;
  EXPECT_EQ(card_.MifareCommand(6, command, &response), 0);
  EXPECT_EQ(response.length, 77);
  Script("fail = 18=8\nmifare_block = 01");
  EXPECT_EQ(card_.MifareCommand(2, command, &response), 0);
  // The method returns 0 even when the card operation fails, so a caller must look at the first
  // response byte.
  EXPECT_EQ(response.data[0], 8);
}

TEST_F(ComponentTest, KeysAndSerialNumber) {
  char* none = nullptr;
  // SetUp wiped the keys, so this fails before the PIN pad port is needed.
  EXPECT_EQ(card_.SendRandomNum("00", "AB", &none), 2053);
  EXPECT_EQ(PinCalls("gOpenCom"), 0u) << "no key pair, no port opened";

  Script("serial = SN12345678XYZ");
  char privBuffer[130] = {}, pub[130] = {};
  char* priv = privBuffer;
  int privLength = 0, pubLength = 0;
  ASSERT_EQ(card_.GetkeyPair(&priv, &privLength, pub, &pubLength), 0);
  EXPECT_EQ(privLength, 64);
  EXPECT_EQ(pubLength, 128);
  EXPECT_EQ(travik::State().pinPadPort, 4);
  const std::string random = "1122334455667788";
  std::string cipher;
  // Encrypting with the public key just returned makes the component decrypt with the private key
  // it kept from the same pair.
  ASSERT_TRUE(vm31k7::Sm2Encrypt(std::string(pub, 128), random, &cipher));
  const std::string hash = vm31k7::Sm3Hex(random);

  struct Case {
    std::string check;
    int result;
  } cases[] = {{hash, 0}, {hash.substr(0, 10), 0}, {"0" + hash.substr(1), 2053}, {"", 2053}};
  for (const Case& c : cases) {
    // Eight characters and the terminating zero: only the start of the 13-character serial number
    // is returned, and nothing is written after a refusal.
    char serial[9] = {};
    char* out = serial;
    EXPECT_EQ(card_.SendRandomNum(cipher.c_str(), c.check.c_str(), &out), c.result) << c.check;
    EXPECT_STREQ(serial, c.result == 0 ? "SN123456" : "") << c.check;
  }
  EXPECT_EQ(LastError().find("SendRandomNum Failed, check pRamChk is changed") != std::string::npos, true);
  size_t opened = 0;
  for (const std::string& line : pin_.JournalLinesStartingWith("gOpenCom"))
    opened += line.size() > 4 && line.compare(line.size() - 4, 4, "-> 0") == 0;
  EXPECT_EQ(opened, PinCalls("gCloseCom")) << "every open is closed again";
}

// Pins the limit from both sides: 128 characters are refused and the length stays 0, while 127 are
// accepted.
TEST_F(ComponentTest, KeyTooLongIsRefused) {
  Script("private_key = " + std::string(128, 'A'));
  char privBuffer[130] = {}, pub[130] = {};
  char* priv = privBuffer;
  int privLength = 0, pubLength = 0;
  EXPECT_EQ(card_.GetkeyPair(&priv, &privLength, pub, &pubLength), 2053);
  EXPECT_EQ(privLength, 0);
  Script("private_key = " + std::string(127, 'A'));
  EXPECT_EQ(card_.GetkeyPair(&priv, &privLength, pub, &pubLength), 0);
  EXPECT_EQ(privLength, 127);
}

TEST_F(ComponentTest, NullArgumentsAndPlainMethods) {
  EXPECT_EQ(card_.LoadPrivateKey(nullptr, 0), 2053);
  EXPECT_EQ(LastError(), "0 LoadPrivateKey Failed, priKey is NULL");
  EXPECT_EQ(card_.LoadPrivateKey("00", 2), 0);
  EXPECT_EQ(card_.SendWorkingKey(nullptr), 2053);
  EXPECT_EQ(card_.SendWorkingKey("11"), 0);
  char* out = nullptr;
  EXPECT_EQ(card_.SendRandomNum(nullptr, "x", &out), 2053);
  EXPECT_EQ(LastError(), "0SendRandomNum Failed,pRandomNum or pRamChk is NULL");
  DeviceInfoRecord info{};
  EXPECT_EQ(card_.GetDeviceInfo(&info), 0);
  EXPECT_STREQ(info.kind, "PXD.PAD");
  EXPECT_STREQ(info.model, "Travik");
  EXPECT_STREQ(info.vendor, "Velmoras");
  EXPECT_EQ(info.flag, 1);
  EXPECT_EQ(info.codes[0], 1);
  EXPECT_EQ(card_.ContactIC(), 0);
  EXPECT_EQ(card_.WarmReset(), 0);
  EXPECT_EQ(card_.ReservedCall(), 0);
  EXPECT_EQ(card_.ReleaseIC(), 0);
  EXPECT_EQ(travik::State().abort.load(), 1);
}

TEST_F(ComponentTest, LockHeldElsewhereGives2052AndLeavesTheBlock) {
  Opened();
  HANDLE mutex = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, "Global\\MyCommMutex");
  ASSERT_NE(mutex, nullptr);
  std::atomic<bool> held{false}, done{false};
  // The holder must be another thread: a Windows mutex lets its owner lock it again, so holding it
  // here would not block the method.
  std::thread holder([&] {
    WaitForSingleObject(mutex, INFINITE);
    held = true;
    while (!done) Sleep(10);
    ReleaseMutex(mutex);
  });
  while (!held) Sleep(1);
  // With the byte at 0 a method that went on would open the port and set it to 1, so a 0
  // afterwards proves it stopped at the lock.
  block::SetState(0);
  int status = 0;
  EXPECT_EQ(card_.GetDevStatus(&status), 2052);
  EXPECT_EQ(block::State(), 0);
  done = true;
  // Joining first guarantees the mutex is released before the next call asks for it.
  holder.join();
  EXPECT_EQ(card_.GetDevStatus(&status), 0);
  EXPECT_EQ(block::State(), 1);
  CloseHandle(mutex);
}

TEST_F(ComponentTest, CloseRequestClosesThisProcessPortAndAnswers) {
  Opened();
  const travik_test::ListenerEvents events = travik_test::ListenerEvents::Open();
  HANDLE request = events.request, answer = events.answer;
  ASSERT_NE(request, nullptr);
  ASSERT_NE(answer, nullptr);
  SetEvent(request);
  // The listener sets the answer only after its close call, so the journal can be read once this
  // wait ends.
  EXPECT_EQ(WaitForSingleObject(answer, 5000), WAIT_OBJECT_0);
  EXPECT_EQ(SwiperCalls("2 port=3"), 1u);
  // The listener closes the port without changing the state byte, so the next method still takes
  // the port as open.
  EXPECT_EQ(block::State(), 1);
  int status = 0;
  EXPECT_EQ(card_.GetDevStatus(&status), 0) << "the method carries on without opening";
  EXPECT_EQ(SwiperCalls("1 port=3"), 1u);
  CloseHandle(request);
  CloseHandle(answer);
}

TEST_F(ComponentTest, EnumComListsFreeNonQualcommPorts) {
  int numbers[16] = {};
  int count = 0;
  Opened();
  EXPECT_EQ(EnumCom(numbers, &count), 0);
  std::vector<int> ours;
  for (int i = 0; i < count; ++i)
    if (numbers[i] >= 3 && numbers[i] <= 5) ours.push_back(numbers[i]);
  EXPECT_EQ(ours, std::vector<int>{4}) << "COM3 is held, COM5 is a Qualcomm port";
}

TEST_F(ComponentTest, ReleaseWithoutObject) {
  TravikClass* none = nullptr;
  // Releasing a null object gives 101, while a successful release also sets the caller's pointer
  // to null.
  EXPECT_EQ(ReleaseDevComponent(&none), 101);
  TravikClass* made = nullptr;
  EXPECT_EQ(CreateDevComponent(&made), 0);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(ReleaseDevComponent(&made), 0);
  EXPECT_EQ(made, nullptr);
}

}  // namespace
