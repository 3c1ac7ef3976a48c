/*
 * Checks how Action elements become action objects, which defaults fill in for absent or unknown
 * attributes, and that a cloned list shares nothing with its source. Each test builds a small
 * Actions element through the fixture's Load, looks at the resulting array by position, and gives
 * the array back with ReleaseActions.
 */
#include "ofd/cofd_action.h"

#include "ofd_test_util.h"

namespace {

using namespace ofdtest;

class Actions : public OfdTest {
 protected:
  // The array belongs to the caller, who ends it with ReleaseActions. The XML tree stays in xml_,
  // so it outlives this call but is freed by the next Load. LoadActions gets no document and, when
  // the text does not parse, a null root.
  COFD_ActionArray* Load(const std::string& body) {
    xml_ = ParseXml(std::string("<ofd:Actions xmlns:ofd=\"") + kNs + "\">" + body + "</ofd:Actions>");
    auto* actions = new COFD_ActionArray();
    LoadActions(actions, nullptr, xml_ ? xml_->GetRoot() : nullptr);
    return actions;
  }
  std::unique_ptr<ICA_XMLDoc> xml_;
};

// The first known child decides the kind, so Goto wins over the URI after it. Event names are
// matched by case: "CLICK" gives 3, but "click", like a missing Event, gives 1, the value of "DO".
// An Action without a known child adds nothing to the array.
TEST_F(Actions, Kinds) {
  struct Case { const char* xml; int type; int event; } cases[] = {
      {"<ofd:Action><ofd:Goto/><ofd:URI URI=\"u\"/></ofd:Action>", OFD_ACTION_GOTO, 1},
      {"<ofd:Action Event=\"click\"><ofd:URI URI=\"u\"/></ofd:Action>", OFD_ACTION_URI, 1},
      {"<ofd:Action Event=\"CLICK\"><ofd:Sound/></ofd:Action>", OFD_ACTION_SOUND, 3},
      {"<ofd:Action Event=\"PO\"><ofd:Movie/></ofd:Action>", OFD_ACTION_MOVIE, 2},
      {"<ofd:Action Event=\"DO\"><ofd:GotoA/></ofd:Action>", OFD_ACTION_GOTOA, 1}};
  for (const auto& c : cases) {
    COFD_ActionArray* actions = Load(c.xml);
    ASSERT_EQ(1, actions->GetSize()) << c.xml;
    EXPECT_EQ(c.type, (*actions)[0]->m_type) << c.xml;
    EXPECT_EQ(c.event, (*actions)[0]->m_event) << c.xml;
    ReleaseActions(actions);
  }
  COFD_ActionArray* none = Load("<ofd:Action><ofd:Other/></ofd:Action><ofd:Action/>");
  EXPECT_EQ(0, none->GetSize());
  ReleaseActions(none);
  ReleaseActions(nullptr);
}

// The ten actions are checked by position, and the casts rely on that order: Goto at 0 and 1, URI
// at 2, Sound at 3 and 4, Movie at 5 to 7, GotoA at 8 and 9. Adding one in the middle shifts the
// indexes below. Absent values expected here are volume 100, operator 0 and a new window.
TEST_F(Actions, Attributes) {
  COFD_ActionArray* actions = Load(
      "<ofd:Action><ofd:Goto><ofd:Dest Type=\"FitR\" Left=\"1.5\" Top=\"2\" Right=\"3\" Bottom=\"4\" PageID=\"7\"/>"
      "</ofd:Goto></ofd:Action>"
      "<ofd:Action><ofd:Goto><ofd:Dest Type=\"fit\"/><ofd:Bookmark Name=\"书签\"/></ofd:Goto></ofd:Action>"
      "<ofd:Action><ofd:URI URI=\"http://a/b\" Base=\"http://a\"/></ofd:Action>"
      "<ofd:Action><ofd:Sound ResourceID=\"5\" Repeat=\"true\"/></ofd:Action>"
      "<ofd:Action><ofd:Sound ResourceID=\"6\" Volume=\"40\" Synchronous=\"true\"/></ofd:Action>"
      "<ofd:Action><ofd:Movie ResourceID=\"8\" Operator=\"Play\"/></ofd:Action>"
      "<ofd:Action><ofd:Movie Operator=\"Pause\"/></ofd:Action>"
      "<ofd:Action><ofd:Movie Operator=\"pause\"/></ofd:Action>"
      "<ofd:Action><ofd:GotoA AttachID=\"3\"/></ofd:Action>"
      "<ofd:Action><ofd:GotoA NewWindow=\"false\"/></ofd:Action>");
  ASSERT_EQ(10, actions->GetSize());
  auto* g = static_cast<COFD_ActionGoto*>((*actions)[0]);
  EXPECT_EQ(4, g->m_destType);
  EXPECT_FLOAT_EQ(1.5f, g->m_left);
  EXPECT_FLOAT_EQ(4, g->m_bottom);
  EXPECT_FLOAT_EQ(0, g->m_zoom) << "Goto keeps Zoom 0 when absent";
  EXPECT_EQ(7, g->m_pageID);
  auto* g2 = static_cast<COFD_ActionGoto*>((*actions)[1]);
  // Type names are matched by case, so "fit" falls back to 0.
  EXPECT_EQ(0, g2->m_destType);
  EXPECT_EQ(u"书签", std::u16string(g2->m_bookmark.GetCStr()));
  auto* uri = static_cast<COFD_ActionURI*>((*actions)[2]);
  EXPECT_EQ(u"http://a/b", std::u16string(uri->m_uri.GetCStr()));
  EXPECT_EQ(u"http://a", std::u16string(uri->m_base.GetCStr()));
  struct Sound { int index, id, volume; bool repeat, sync; } sounds[] = {{3, 5, 100, true, false}, {4, 6, 40, false, true}};
  for (const auto& s : sounds) {
    auto* a = static_cast<COFD_ActionSound*>((*actions)[s.index]);
    EXPECT_EQ(s.id, a->m_resourceID);
    EXPECT_EQ(s.volume, a->m_volume);
    EXPECT_EQ(s.repeat, a->m_repeat);
    EXPECT_EQ(s.sync, a->m_synchronous);
  }
  struct Movie { int index, id, op; } movies[] = {{5, 8, 0}, {6, 0, 2}, {7, 0, 0}};
  for (const auto& m : movies) {
    auto* a = static_cast<COFD_ActionMovie*>((*actions)[m.index]);
    EXPECT_EQ(m.id, a->m_resourceID);
    EXPECT_EQ(m.op, a->m_operator);
  }
  auto* ga = static_cast<COFD_ActionGotoA*>((*actions)[8]);
  EXPECT_EQ(3, ga->m_attachID);
  EXPECT_TRUE(ga->m_newWindow);
  EXPECT_FALSE(static_cast<COFD_ActionGotoA*>((*actions)[9])->m_newWindow);
  ReleaseActions(actions);
}

TEST_F(Actions, CloneIsIndependent) {
  COFD_ActionArray* actions = Load(
      "<ofd:Action Event=\"PO\"><ofd:Region><ofd:Area Start=\"0 0\"><ofd:Line Point1=\"10 0\"/>"
      "<ofd:Line Point1=\"10 10\"/></ofd:Area></ofd:Region><ofd:URI URI=\"u\" Base=\"b\"/></ofd:Action>"
      "<ofd:Action><ofd:Sound Volume=\"3\"/></ofd:Action>");
  ASSERT_EQ(2, actions->GetSize());
  COFD_ActionArray* copy = CloneActions(actions);
  ASSERT_EQ(2, copy->GetSize());
  auto* original = static_cast<COFD_ActionURI*>((*actions)[0]);
  auto* cloned = static_cast<COFD_ActionURI*>((*copy)[0]);
  EXPECT_NE(original, cloned);
  EXPECT_EQ(OFD_EVENT_PO, cloned->m_event);
  EXPECT_EQ(u"u", std::u16string(cloned->m_uri.GetCStr()));
  EXPECT_EQ(u"b", std::u16string(cloned->m_base.GetCStr()));
  // The start and two lines make three points; closing the Area adds none.
  ASSERT_EQ(3, cloned->m_region.GetPointCount());
  EXPECT_FLOAT_EQ(10, cloned->m_region.GetPoint(2).y);
  EXPECT_EQ(3, static_cast<COFD_ActionSound*>((*copy)[1])->m_volume);
  // The original is changed, then released, before the copy is read again, so a string or region
  // shared between them would show up.
  original->m_uri = u"changed";
  original->m_region.Clear();
  EXPECT_EQ(u"u", std::u16string(cloned->m_uri.GetCStr()));
  EXPECT_EQ(3, cloned->m_region.GetPointCount());
  ReleaseActions(actions);
  EXPECT_EQ(OFD_ACTION_URI, (*copy)[0]->m_type);
  ReleaseActions(copy);
  // A null source gives an empty array, not null, and it still has to be released.
  COFD_ActionArray* empty = CloneActions(nullptr);
  EXPECT_EQ(0, empty->GetSize());
  ReleaseActions(empty);
}

}  // namespace
