// The extended image information text after a memory image, read from a
// session of the library's own classes run in this test against the manager.
#include "dsm_interface.h"
#include "scanner_session.h"
#include "twain_app_cmd.h"

#include <gtest/gtest.h>

using velmora_test::ScannerSession;

TEST(ExtImageInfo, TextOfTheSupportedInfosAfterAMemoryImage) {
  ScannerSession s;
  s.SetDsmScript("feeder_pages = 1\n");
  velmora::TwainAppCMD app;
  // The global points at a local object, so it is cleared again before the test returns and app is
  // destroyed.
  velmora::gpTwainApplicationCMD = &app;
  app.connectDSM((ck_test::BinDir() + "/TWAINDSM.dll").c_str());
  // The states are asserted step by step because each call needs the one before: 3 with the
  // manager open, 4 with a source open, 4 again once the scan is over, and 2 after closing.
  ASSERT_EQ(app.m_DSMState, 3);
  ASSERT_EQ(app.m_DataSources.size(), 1u);
  app.openSource(static_cast<int>(app.m_DataSources[0].Id));
  ASSERT_EQ(app.m_DSMState, 4);
  app.SetColorMode(1);
  app.SetResolution(100);
  app.SetFormat(1);
  velmora::m_mechMode = 3;
  app.EnableDS(s.Pic().c_str());
  EXPECT_EQ(app.m_DSMState, 4);
  // The 74 characters are three whole lines, 24, 20 and 25 long, plus the first 5 of a fourth.
  EXPECT_EQ(app.m_extImageInfoText.substr(0, 74),
            "TWEI_DOCUMENTNUMBER:\t1\r\nTWEI_PAGENUMBER:\t1\r\nTWEI_PAGESIDE:\tTWCS_TOP\r\nTWEI_");
  EXPECT_NE(app.m_extImageInfoText.find("TWEI_PIXELFLAVOR:\tTWPF_CHOCOLATE\r\n"), std::string::npos);
  EXPECT_NE(app.m_extImageInfoText.find("TWEI_FRAME:\t0.00 0.00 0.3"), std::string::npos);
  EXPECT_EQ(s.DsmLines("DG_CONTROL/DAT_CAPABILITY/MSG_GET ICAP_SUPPORTEDEXTIMAGEINFO -> TWRC_SUCCESS").size(), 1u);
  app.closeSource();
  app.closeDSM();
  EXPECT_EQ(app.m_DSMState, 2);
  velmora::gpTwainApplicationCMD = nullptr;
  velmora::FreeDSMLib();
}
