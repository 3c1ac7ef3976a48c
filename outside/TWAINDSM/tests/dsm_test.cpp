// The manager through its one entry point, as any TWAIN application uses
// it, over SANE's test backend.
#include "twain_types.h"

#include <ck_test/script_journal.h>
#include <ck_test/test_env.h>

#include <gtest/gtest.h>

#include <w32/memory.h>
#include <w32/user.h>

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

// Loads the manager library with a private SANE setup and plays the application. It keeps one
// application identity and one source identity, which its helpers pass to DSM_Entry, so a test
// spells out only the triplets it is about.
class Dsm {
 public:
  // The SANE folder, the environment variable and the script are all in place before the library
  // is loaded, so that its load-time code can already find them.
  Dsm() : files_("TWAINDSM_SCRIPT", "TWAINDSM_JOURNAL_UNUSED", "dsm") {
    std::string sane = files_.dir() + "/sane";
    mkdir(sane.c_str(), 0755);
    std::ofstream(sane + "/dll.conf") << "test\n";
    // One device is configured, which is why the listing test expects MSG_GETNEXT to reach the end
    // of the list at once.
    std::ofstream(sane + "/test.conf") << "number_of_devices 1\nbr_x 10.0\nbr_y 8.0\n";
    setenv("SANE_CONFIG_DIR", sane.c_str(), 1);
    // One page in the feeder lets the file test expect no pending transfers after its first page.
    // The journal path is the one Journal() reads back.
    files_.WriteScript("journal = " + files_.dir() + "/journal.txt\nfeeder_pages = 1\n");
    lib_ = std::make_unique<ck_test::Library>(ck_test::BinDir() + "/libTWAINDSM.so");
    entry_ = lib_->Get<DSMENTRYPROC>("DSM_Entry");
    std::strcpy(app_.ProductName, "test application");
    // DF_APP2 declares a TWAIN 2 application; the manager's answering DF_DSM2 flag is checked in
    // the first test.
    app_.SupportedGroups = DG_CONTROL | DG_IMAGE | DF_APP2;
  }

  bool ok() const { return entry_ != nullptr; }
  TW_UINT16 Call(TW_IDENTITY* dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data) {
    return entry_(&app_, dest, dg, dat, msg, data);
  }
  // Asks the manager, not the source, for the reason of the last failure. Call it straight after
  // the failing call, since a further operation can replace the condition.
  TW_UINT16 Condition() {
    TW_STATUS status{};
    Call(nullptr, DG_CONTROL, DAT_STATUS, MSG_GET, &status);
    return status.ConditionCode;
  }
  // Follows the order TWAIN demands: open the manager, find a source, open it. MSG_GETFIRST fills
  // source_, which then serves as the destination of all later source calls.
  bool OpenFirstSource() {
    HWND parent = nullptr;
    if (Call(nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parent) != TWRC_SUCCESS) return false;
    if (Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &source_) != TWRC_SUCCESS) return false;
    return Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source_) == TWRC_SUCCESS;
  }
  // Sends a single value in a TW_ONEVALUE container. The handle stays the caller's on MSG_SET, so
  // it is freed here whether or not the source accepts the value.
  TW_UINT16 SetOne(TW_UINT16 cap, TW_UINT16 type, TW_UINT32 value) {
    HGLOBAL h = GlobalAlloc(GHND, sizeof(TW_ONEVALUE));
    auto* one = static_cast<TW_ONEVALUE*>(GlobalLock(h));
    one->ItemType = type;
    one->Item = value;
    GlobalUnlock(h);
    TW_CAPABILITY c{cap, TWON_ONEVALUE, h};
    TW_UINT16 rc = Call(&source_, DG_CONTROL, DAT_CAPABILITY, MSG_SET, &c);
    GlobalFree(h);
    return rc;
  }
  // The current value of a one-value or enumeration answer.
  TW_UINT32 Current(TW_UINT16 cap) {
    TW_CAPABILITY c{cap, TWON_DONTCARE16, nullptr};
    // 0xDEAD stands for a failed query and differs from every value the tests expect.
    if (Call(&source_, DG_CONTROL, DAT_CAPABILITY, MSG_GET, &c) != TWRC_SUCCESS) return 0xDEAD;
    auto* bytes = static_cast<const uint8_t*>(GlobalLock(c.hContainer));
    TW_UINT32 value = 0;
    if (c.ConType == TWON_ONEVALUE) {
      // The containers are 2-byte packed, so Item lies at offset 2, right after the 16-bit type.
      // Copying avoids an unaligned read.
      std::memcpy(&value, bytes + 2, 4);
    } else {
      TW_UINT32 index;
      // An enumeration holds the type at 0, the item count at 2, the current index at 6, the
      // default index at 10 and its items from 14. With index 2, the 16-bit item is read at 14 + 4
      // = 18. Enumerations with wider items would need another step.
      std::memcpy(&index, bytes + 6, 4);
      TW_UINT16 v;
      std::memcpy(&v, bytes + 14 + 2 * index, 2);
      value = v;
    }
    GlobalUnlock(c.hContainer);
    // For MSG_GET the source allocates the container and the application has to free it.
    GlobalFree(c.hContainer);
    return value;
  }
  // Pumps this thread's messages through MSG_PROCESSEVENT until the
  // source says something.
  TW_UINT16 WaitForSource() {
    // The limit is on messages, not time: GetMessageA itself waits until a message arrives. A quit
    // message ends the wait with MSG_NULL.
    for (int i = 0; i < 1000; ++i) {
      MSG msg;
      if (!GetMessageA(&msg, nullptr, 0, 0)) return MSG_NULL;
      TW_EVENT ev{&msg, MSG_NULL};
      // A source may claim an event without having news, so both the return code and a message
      // other than MSG_NULL are needed.
      if (Call(&source_, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &ev) == TWRC_DSEVENT && ev.TWMessage != MSG_NULL)
        return ev.TWMessage;
    }
    return MSG_NULL;
  }

  TW_IDENTITY& app() { return app_; }
  TW_IDENTITY& source() { return source_; }
  const std::string& dir() const { return files_.dir(); }
  std::string Journal() const {
    std::ifstream in(files_.dir() + "/journal.txt");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  // Members are destroyed in reverse order, so the library is released before the object that
  // holds its script and journal folder.
  ck_test::ScriptAndJournal files_;
  std::unique_ptr<ck_test::Library> lib_;
  DSMENTRYPROC entry_ = nullptr;
  TW_IDENTITY app_{};
  TW_IDENTITY source_{};
};

}  // namespace

// Walks through the manager's states in order and tries calls that come too early or too late
// along the way.
TEST(Dsm, OpensListsAndClosesInOrder) {
  Dsm d;
  ASSERT_TRUE(d.ok());
  HWND parent = nullptr;
  // Closing a manager that was never opened must fail.
  EXPECT_EQ(d.Call(nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent), TWRC_FAILURE);
  ASSERT_EQ(d.Call(nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parent), TWRC_SUCCESS);
  EXPECT_NE(d.app().Id, 0u);
  EXPECT_TRUE(d.app().SupportedGroups & DF_DSM2);
  TW_ENTRYPOINT ep{};
  ep.Size = 24;  // a 32-bit layout's size is too small here
  EXPECT_EQ(d.Call(nullptr, DG_CONTROL, DAT_ENTRYPOINT, MSG_GET, &ep), TWRC_FAILURE);
  EXPECT_EQ(d.Condition(), TWCC_BADVALUE);
  ep.Size = sizeof ep;
  ASSERT_EQ(d.Call(nullptr, DG_CONTROL, DAT_ENTRYPOINT, MSG_GET, &ep), TWRC_SUCCESS);
  // The structure is 2-byte packed: its function pointers are read into
  // locals rather than bound by reference where they lie.
  const DSM_MEMALLOCATE allocate = ep.DSM_MemAllocate;
  const DSM_MEMLOCK lock = ep.DSM_MemLock;
  const DSM_MEMUNLOCK unlock = ep.DSM_MemUnlock;
  const DSM_MEMFREE release = ep.DSM_MemFree;
  ASSERT_NE(allocate, nullptr);
  TW_HANDLE h = allocate(16);
  EXPECT_NE(lock(h), nullptr);
  unlock(h);
  release(h);

  TW_IDENTITY id{};
  ASSERT_EQ(d.Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETFIRST, &id), TWRC_SUCCESS);
  EXPECT_STREQ(id.ProductName, "Noname frontend-tester");
  EXPECT_STREQ(id.Manufacturer, "Noname");
  EXPECT_EQ(d.Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_GETNEXT, &id), TWRC_ENDOFLIST);
  ASSERT_EQ(d.Call(nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &parent), TWRC_SUCCESS);  // again: accepted

  // An identity left all zero names no product; the manager then picks the default source, here
  // the only one, and fills in its identity.
  TW_IDENTITY byDefault{};
  ASSERT_EQ(d.Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &byDefault), TWRC_SUCCESS);
  EXPECT_STREQ(byDefault.ProductName, "Noname frontend-tester");
  // A source that is already open cannot be opened again.
  EXPECT_EQ(d.Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &byDefault), TWRC_FAILURE);
  EXPECT_EQ(d.Condition(), TWCC_SEQERROR);
  // The manager refuses to close while a source is open; after MSG_CLOSEDS the same call succeeds.
  EXPECT_EQ(d.Call(nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent), TWRC_FAILURE);
  EXPECT_EQ(d.Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &byDefault), TWRC_SUCCESS);
  EXPECT_EQ(d.Call(nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &parent), TWRC_SUCCESS);
  EXPECT_NE(d.Journal().find("DG_CONTROL/DAT_PARENT/MSG_CLOSEDSM -> TWRC_SUCCESS"), std::string::npos);
}

TEST(Dsm, CapabilitiesFollowTheirRules) {
  Dsm d;
  ASSERT_TRUE(d.OpenFirstSource());
  // JPEG is kept as a wish; only JFIF and PDF files carry it.
  EXPECT_EQ(d.SetOne(ICAP_COMPRESSION, TWTY_UINT16, TWCP_JPEG), TWRC_SUCCESS);
  // With the initial file format the stored wish has no effect yet, so the current value still
  // reads as none. Choosing PDF below brings it out without setting it again.
  EXPECT_EQ(d.Current(ICAP_COMPRESSION), TWCP_NONE);
  EXPECT_EQ(d.SetOne(ICAP_IMAGEFILEFORMAT, TWTY_UINT16, TWFF_PDF), TWRC_SUCCESS);
  EXPECT_EQ(d.Current(ICAP_COMPRESSION), TWCP_JPEG);
  EXPECT_EQ(d.SetOne(ICAP_IMAGEFILEFORMAT, TWTY_UINT16, TWFF_JP2), TWRC_FAILURE);
  EXPECT_EQ(d.Condition(), TWCC_BADVALUE);
  EXPECT_EQ(d.SetOne(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_GRAY), TWRC_SUCCESS);
  EXPECT_EQ(d.Current(ICAP_PIXELTYPE), TWPT_GRAY);
  // The bit depth was never set; it follows from the gray pixel type.
  EXPECT_EQ(d.Current(ICAP_BITDEPTH), 8u);
  EXPECT_EQ(d.SetOne(CAP_DUPLEXENABLED, TWTY_BOOL, 1), TWRC_FAILURE);  // a simplex device
  // Numbers from 0x8000 up are left to custom capabilities, so this one is unknown to the source.
  TW_CAPABILITY unknown{0x8001, TWON_DONTCARE16, nullptr};
  EXPECT_EQ(d.Call(&d.source(), DG_CONTROL, DAT_CAPABILITY, MSG_GET, &unknown), TWRC_FAILURE);
  EXPECT_EQ(d.Condition(), TWCC_CAPUNSUPPORTED);

  // ShowUI is 0, so the source is enabled without its own dialog.
  TW_USERINTERFACE ui{0, 1, nullptr};
  ASSERT_EQ(d.Call(&d.source(), DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);
  EXPECT_EQ(d.SetOne(ICAP_XFERMECH, TWTY_UINT16, TWSX_MEMORY), TWRC_FAILURE);  // only in state 4
  EXPECT_EQ(d.Condition(), TWCC_SEQERROR);
  EXPECT_EQ(d.Call(&d.source(), DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
}

// Takes one page through the full file transfer: enable, wait for the ready message, name the
// file, transfer, end the transfer and disable.
TEST(Dsm, PngFileTransfer) {
  Dsm d;
  ASSERT_TRUE(d.OpenFirstSource());
  ASSERT_EQ(d.SetOne(ICAP_IMAGEFILEFORMAT, TWTY_UINT16, TWFF_PNG), TWRC_SUCCESS);
  TW_USERINTERFACE ui{0, 1, nullptr};
  ASSERT_EQ(d.Call(&d.source(), DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui), TWRC_SUCCESS);
  // Image information is valid only from state 6, so the ready message has to be received first.
  ASSERT_EQ(d.WaitForSource(), MSG_XFERREADY);
  TW_IMAGEINFO info{};
  ASSERT_EQ(d.Call(&d.source(), DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info), TWRC_SUCCESS);
  EXPECT_EQ(info.BitsPerPixel, 24);
  TW_SETUPFILEXFER setup{};
  std::string path = d.dir() + "/page.png";
  std::strcpy(setup.FileName, path.c_str());
  setup.Format = TWFF_PNG;
  ASSERT_EQ(d.Call(&d.source(), DG_CONTROL, DAT_SETUPFILEXFER, MSG_SET, &setup), TWRC_SUCCESS);
  // The triplet carries no data; the path and format come from the setup just stored.
  ASSERT_EQ(d.Call(&d.source(), DG_IMAGE, DAT_IMAGEFILEXFER, MSG_GET, nullptr), TWRC_XFERDONE);
  std::ifstream in(path, std::ios::binary);
  char magic[4] = {};
  in.read(magic, 4);
  // A PNG file starts with these four bytes, so the check proves the format written and not just
  // that a file exists.
  EXPECT_EQ(std::string(magic, 4), "\x89PNG");
  TW_EXTIMAGEINFO ext{};
  ext.NumInfos = 1;
  ext.Info[0].InfoID = TWEI_PAGESIDE;
  EXPECT_EQ(d.Call(&d.source(), DG_IMAGE, DAT_EXTIMAGEINFO, MSG_GET, &ext), TWRC_SUCCESS);
  EXPECT_EQ(ext.Info[0].ReturnCode, TWRC_SUCCESS);
  EXPECT_EQ(TW_UINTPTR{ext.Info[0].Item}, 1u);  // TWCS_TOP; copied out of the packed record
  // An unsupported item is reported in its own return code while the call succeeds.
  ext.Info[0].InfoID = TWEI_MAGDATA;
  EXPECT_EQ(d.Call(&d.source(), DG_IMAGE, DAT_EXTIMAGEINFO, MSG_GET, &ext), TWRC_SUCCESS);
  EXPECT_EQ(ext.Info[0].ReturnCode, TWRC_INFONOTSUPPORTED);
  TW_PENDINGXFERS pending{};
  // Ending the transfer releases the page. With none left the source can be disabled directly.
  ASSERT_EQ(d.Call(&d.source(), DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
  EXPECT_EQ(pending.Count, 0);
  EXPECT_EQ(d.Call(&d.source(), DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui), TWRC_SUCCESS);
}
