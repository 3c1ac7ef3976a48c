// The scripted streamer behind the video entry points, through the built
// library.
#include "pqn_wmp.h"

#include <ck_test/script_journal.h>
#include <ck_test/test_env.h>

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Loads the built library and binds its entry points by name, as a caller at run time would. A
// failed ASSERT in SetUp keeps the test body from running, so the tests may call the pointers
// unchecked.
class VideoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lib_.ok()) << lib_.error();
    // decltype takes the signature from the member declared below, so each one is written down
    // only once. It must match pqn_wmp.h by hand, since a lookup by name checks no types.
    connect = lib_.Get<decltype(connect)>("PQN_WMP_ConnectDevice");
    begin = lib_.Get<decltype(begin)>("PQN_WMP_Video_Begin");
    poll = lib_.Get<decltype(poll)>("PQN_WMP_Poll");
    request = lib_.Get<decltype(request)>("PQN_WMP_Video_RequestVideoData");
    release = lib_.Get<decltype(release)>("PQN_WMP_Video_ReleaseVideoData");
    disconnect = lib_.Get<decltype(disconnect)>("PQN_WMP_Disconnect");
    ability = lib_.Get<decltype(ability)>("PQN_WMP_Video_GetAbility");
    setResolu = lib_.Get<decltype(setResolu)>("PQN_WMP_Video_SetResolu");
    getResolu = lib_.Get<decltype(getResolu)>("PQN_WMP_Video_GetResolu");
    setCtrl = lib_.Get<decltype(setCtrl)>("PQN_WMP_Video_SetVideoCtrl");
    getCtrl = lib_.Get<decltype(getCtrl)>("PQN_WMP_Video_GetVideoCtrl");
    paramType = lib_.Get<decltype(paramType)>("PQN_WMP_GetParamChangeType");
    ASSERT_TRUE(connect && begin && poll && request && release && disconnect && ability && setResolu &&
                getResolu && setCtrl && getCtrl && paramType);
  }
  void Script(const std::string& text) { files_.WriteScript(text); }
  std::string Journal() { return files_.JournalText(); }
  // Width and height of the JPEG in a frame record.
  static std::pair<int, int> FrameSize(const PQN_WMP_VideoData* data) {
    // The JPEG data starts right behind the 28-byte header, in the same block of memory.
    const unsigned char* jpeg = reinterpret_cast<const unsigned char*>(data) + sizeof *data;
    tjhandle tj = tjInitDecompress();
    int w = 0, h = 0, sub = 0, space = 0;
    tjDecompressHeader3(tj, jpeg, static_cast<unsigned long>(data->size), &w, &h, &sub, &space);
    tjDestroy(tj);
    return {w, h};
  }

  // Declared before lib_, so it is constructed before the library is loaded and destroyed after
  // the library object.
  ck_test::ScriptAndJournal files_{"PQN_WMP_SCRIPT", "PQN_WMP_JOURNAL", "pqnv"};
  ck_test::Library lib_{ck_test::BinDir() + "/libPQN_WMP.so"};
  int (*connect)(int*, const char*, const char*) = nullptr;
  int (*begin)(int) = nullptr;
  int (*poll)(int, int*, int) = nullptr;
  int (*request)(int, PQN_WMP_VideoData**) = nullptr;
  int (*release)(int, PQN_WMP_VideoData*) = nullptr;
  int (*disconnect)(int) = nullptr;
  int (*ability)(int, PQN_WMP_Ability*) = nullptr;
  int (*setResolu)(int, uint32_t) = nullptr;
  int (*getResolu)(int, uint32_t*) = nullptr;
  int (*setCtrl)(int, int, const PQN_WMP_VideoCtrl*) = nullptr;
  int (*getCtrl)(int, int, PQN_WMP_VideoCtrl*) = nullptr;
  int (*paramType)(int, int*) = nullptr;
};

// A wrong address answers -3 and a wrong access text -4, and neither touches the handle.
TEST_F(VideoTest, ConnectsToItsStreamersWithTheAccessText) {
  Script("streamer=192.168.1.20\naccess=qwert\n");
  int c = 0;
  EXPECT_EQ(connect(&c, "192.168.1.21", "qwert"), -3);
  EXPECT_EQ(connect(&c, "192.168.1.20", "wrong"), -4);
  EXPECT_EQ(c, 0);
  EXPECT_EQ(connect(&c, "192.168.1.20", "qwert"), 0);
  EXPECT_NE(c, 0);
  // The text searched for stops before the connection number, so the test does not depend on it.
  EXPECT_NE(Journal().find("PQN_WMP_ConnectDevice 192.168.1.20 qwert -> 0 (connection"), std::string::npos);
  // The script is read at each connect, so the new text applies to the next call without reloading
  // the library. The scripted error comes back unchanged.
  Script("connect_error=-17\n");
  EXPECT_EQ(connect(&c, "10.0.0.1", ""), -17);
}

TEST_F(VideoTest, FramesOfTheCaptureSize) {
  Script("ability=1600x1200 800x600\nability_off=320x240\nframe_interval_ms=5\n");
  int c = 0;
  ASSERT_EQ(connect(&c, "10.0.0.1", "x"), 0);
  int events = 0;
  // Connecting alone delivers no frames: until PQN_WMP_Video_Begin the poll runs into its
  // time-out.
  EXPECT_EQ(poll(c, &events, 50), -2);  // no video yet
  ASSERT_EQ(begin(c), 0);
  ASSERT_EQ(poll(c, &events, 500), 0);
  EXPECT_EQ(events, PQN_WMP_EVENT_VIDEO);
  PQN_WMP_VideoData* data = nullptr;
  ASSERT_EQ(request(c, &data), 0);
  // With no size set yet, frames have the first size of the ability line.
  EXPECT_EQ(FrameSize(data), std::make_pair(1600, 1200));
  EXPECT_EQ(release(c, data), 0);
  // A frame can be given back only once; the second release is refused.
  EXPECT_EQ(release(c, data), -1);

  PQN_WMP_Ability a;
  ASSERT_EQ(ability(c, &a), 0);
  // The ability line fills group 0, enabled, and ability_off fills group 1, which lists its sizes
  // but stays disabled. Group 2 has no line and is disabled as well.
  EXPECT_EQ(a.groups[0].enabled, 1);
  EXPECT_EQ(a.groups[0].entries[1].width, 800);
  EXPECT_EQ(a.groups[0].entries[1].height, 600);
  EXPECT_EQ(a.groups[1].enabled, 0);
  EXPECT_EQ(a.groups[1].entries[0].width, 320);
  EXPECT_EQ(a.groups[2].enabled, 0);

  // Width goes in the high half: 800 is 0x320 and 600 is 0x258, which makes 0x03200258. The next
  // frame must already have the new size.
  EXPECT_EQ(setResolu(c, (800u << 16) | 600u), 0);
  uint32_t value = 0;
  EXPECT_EQ(getResolu(c, &value), 0);
  EXPECT_EQ(value, (800u << 16) | 600u);
  ASSERT_EQ(poll(c, &events, 500), 0);
  ASSERT_EQ(request(c, &data), 0);
  EXPECT_EQ(FrameSize(data), std::make_pair(800, 600));
  release(c, data);

  EXPECT_EQ(disconnect(c), 0);
  // The old handle stays harmless to use after the disconnect: a poll reports the connection as
  // lost and a request fails.
  EXPECT_EQ(poll(c, &events, 10), PQN_WMP_CONNECTION_LOST);
  EXPECT_EQ(request(c, &data), -1);
}

// Each poll takes the next word of the script: "timeout*2" gives -2 twice, "param" gives 0 with
// the parameter bit, "lost" gives -6, "error" gives -1, and a plain number such as 7 is returned
// as it is.
TEST_F(VideoTest, ScriptedPollsAndRequestFailure) {
  Script("poll=timeout*2 param lost error 7\nrequest_error_at=2\nparam_change_type=0x3\n");
  int c = 0;
  ASSERT_EQ(connect(&c, "10.0.0.1", "x"), 0);
  ASSERT_EQ(begin(c), 0);
  int events = 0;
  EXPECT_EQ(poll(c, &events, 500), -2);
  EXPECT_EQ(poll(c, &events, 500), -2);
  EXPECT_EQ(poll(c, &events, 500), 0);
  EXPECT_EQ(events, PQN_WMP_EVENT_PARAM_CHANGE);
  int type = 0;
  EXPECT_EQ(paramType(c, &type), 0);
  // The script value is written as 0x3, so this also covers hexadecimal input.
  EXPECT_EQ(type, 3);
  EXPECT_EQ(poll(c, &events, 500), -6);
  EXPECT_EQ(poll(c, &events, 500), -1);
  EXPECT_EQ(poll(c, &events, 500), 7);
  PQN_WMP_VideoData* data = nullptr;
  EXPECT_EQ(request(c, &data), 0);
  release(c, data);
  // request_error_at=2 fails the second request alone; the third delivers a frame again.
  EXPECT_EQ(request(c, &data), -1);
  EXPECT_EQ(request(c, &data), 0);
  release(c, data);
}

TEST_F(VideoTest, ControlsAreReadAndWritten) {
  // The control id comes first, then the seven values in the order of PQN_WMP_VideoCtrl: valid 1,
  // minimum -10, current -5, maximum 0, step 1, default -5, flags 2.
  Script("control=9 1 -10 -5 0 1 -5 2\n");
  int c = 0;
  ASSERT_EQ(connect(&c, "10.0.0.1", "x"), 0);
  PQN_WMP_VideoCtrl control{};
  // Id 3 is not in the script, so reading it fails.
  EXPECT_EQ(getCtrl(c, 3, &control), -1);
  ASSERT_EQ(getCtrl(c, 9, &control), 0);
  EXPECT_EQ(control.current, -5);
  EXPECT_EQ(control.maximum, 0);
  // Only the current value changes, and -7 lies within the range -10 to 0; the other fields go
  // back as they were read.
  control.current = -7;
  EXPECT_EQ(setCtrl(c, 9, &control), 0);
  PQN_WMP_VideoCtrl again{};
  ASSERT_EQ(getCtrl(c, 9, &again), 0);
  EXPECT_EQ(again.current, -7);
  // The journal line holds the connection, the id and then all seven values, with -7 in the place
  // of -5.
  EXPECT_NE(Journal().find("PQN_WMP_Video_SetVideoCtrl 1 9 1 -10 -7 0 1 -5 2 -> 0"), std::string::npos);
}

// Each picture has a width of its own, so the width of a frame tells which file it came from.
TEST_F(VideoTest, FramesFromAFolderInNameOrder) {
  std::string frames = ck_test::MakeTempDir("frames");
  auto write = [&](const std::string& name, int width) {
    tjhandle tj = tjInitCompress();
    // Eight rows of plain grey at 3 bytes a pixel; the pitch of 0 passed below means rows without
    // padding.
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * 8 * 3, 128);
    // A null buffer and size 0 make TurboJPEG allocate the output itself, which is why tjFree has
    // to release it.
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    tjCompress2(tj, pixels.data(), width, 0, 8, TJPF_BGR, &jpeg, &size, TJSAMP_444, 90, 0);
    std::ofstream(frames + "/" + name, std::ios::binary).write(reinterpret_cast<char*>(jpeg), size);
    tjFree(jpeg);
    tjDestroy(tj);
  };
  // Written in reverse, so that the order of creation cannot pass for name order. notes.txt holds
  // a real JPEG too, so only its name can keep it out.
  write("b.jpg", 24);
  write("a.jpg", 16);
  write("notes.txt", 8);
  Script("frames=" + frames + "\n");
  int c = 0;
  ASSERT_EQ(connect(&c, "10.0.0.1", "x"), 0);
  ASSERT_EQ(begin(c), 0);
  int widths[3];
  // Three requests for two pictures: after b.jpg the sequence starts over with a.jpg, giving 16,
  // 24, 16. Frames can be requested without polling first.
  for (int& w : widths) {
    PQN_WMP_VideoData* data = nullptr;
    ASSERT_EQ(request(c, &data), 0);
    w = FrameSize(data).first;
    release(c, data);
  }
  EXPECT_EQ(widths[0], 16);
  EXPECT_EQ(widths[1], 24);
  EXPECT_EQ(widths[2], 16);
}

// A plain TEST, because the VideoTest fixture loads the full library and insists on the ability
// entry point.
TEST(VideoVariants, WithoutAbilityLacksOnlyThatEntryPoint) {
  ck_test::Library lib(ck_test::BinDir() + "/testlibs/pqn_wmp_without_ability/libPQN_WMP.so");
  ASSERT_TRUE(lib.ok()) << lib.error();
  EXPECT_EQ(lib.Symbol("PQN_WMP_Video_GetAbility"), nullptr);
  EXPECT_NE(lib.Symbol("PQN_WMP_Video_SetResolu"), nullptr);
  EXPECT_NE(lib.Symbol("PQN_WMP_Poll"), nullptr);
}

}  // namespace
