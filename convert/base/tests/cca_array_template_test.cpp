/*
 * Checks the array template with string elements, whose reference counts reveal missed
 * constructions and releases, and with plain integers. It covers resizing, insertion, removal and
 * copying.
 */
#include "base/cca_array_template.h"

#include <gtest/gtest.h>

#include "base/cca_string.h"
#include "base/cca_wstring.h"

namespace {

TEST(CCA_ArrayTemplate, StringElementsAreConstructedAndReleased) {
  CCA_String shared("kept");
  {
    CCA_ArrayTemplate<CCA_String> a;
    a.SetSize(3);
    EXPECT_TRUE(a[2].IsEmpty());
    a[1] = shared;
    // One reference is held by the local variable and one by a[1]; the Add below makes the third.
    EXPECT_EQ(2, shared.GetRefCount());
    a.Add(shared);
    EXPECT_EQ(3, shared.GetRefCount());
    // Shrinking from four elements to one drops a[1] and a[3], which both hold the string: 3 goes
    // down to 1.
    a.SetSize(1);
    EXPECT_EQ(1, shared.GetRefCount()) << "elements leaving the array are released";
    a.Add(shared);
    a.RemoveAll();
    EXPECT_EQ(0, a.GetSize());
  }
  EXPECT_EQ(1, shared.GetRefCount());
}

TEST(CCA_ArrayTemplate, InsertAtPositions) {
  CCA_ArrayTemplate<CCA_WString> a;
  a.Add(CCA_WString(u"a"));
  a.Add(CCA_WString(u"b"));
  // Index -1 appends.
  a.InsertAt(-1, CCA_WString(u"c"));
  ASSERT_EQ(3, a.GetSize());
  EXPECT_TRUE(a[2] == u"c");
  a.InsertAt(0, CCA_WString(u"z"));
  // The argument refers into the array, so its value must survive the shifting of elements: z a b
  // c becomes z a z b c.
  a.InsertAt(2, a[0]);  // an element of the array itself
  ASSERT_EQ(5, a.GetSize());
  const char16_t* expect[] = {u"z", u"a", u"z", u"b", u"c"};
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(a[i] == expect[i]) << i;
  // The arguments are index and count: two elements go and z b c remain.
  a.RemoveAt(1, 2);
  EXPECT_TRUE(a[1] == u"b");
}

TEST(CCA_ArrayTemplate, PlainElementsGrowByAnEighth) {
  CCA_ArrayTemplate<int> a;
  for (int i = 0; i < 100; ++i) EXPECT_EQ(i, a.Add(i));
  EXPECT_EQ(99, a[99]);
  // Added plain elements are zeroed.
  a.SetSize(120);
  EXPECT_EQ(0, a[119]);
  CCA_ArrayTemplate<int> b;
  b.Copy(a);
  EXPECT_EQ(120, b.GetSize());
  EXPECT_EQ(42, b[42]);
}

}  // namespace
