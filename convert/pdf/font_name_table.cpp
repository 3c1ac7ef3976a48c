// The font family names that count as ordinary text fonts even when a
// font's substitute reports the symbol character set: the families a
// Windows system ships with, the common Chinese office families, and the
// families of one Chinese foundry (named "Korvane ..."). Shared by every
// PDF reader of the process; built by the first and emptied by the last.
#include "pdf/font_name_table.h"

#include <set>
#include <string>

namespace {

// One row of the table: a name and, where it has one, a second name for the same font. Both
// pointers refer to literals, so a row owns nothing, and neither may be null, since the loader
// reads *row.second and builds a string from first.
struct FontNameRow {
  const char16_t* first;
  const char16_t* second;  // English or PostScript name; empty when none
};

// clang-format off
const FontNameRow kRows[] = {
    {u"TeamViewer12", u""},
    {u"Axure Handwriting", u""},
    {u"Arial", u""},
    {u"Arial Black", u""},
    {u"Calibri", u""},
    {u"Calibri Light", u""},
    {u"Korvane Song", u"KRSong-Regular"},
    {u"Cambria", u""},
    {u"Cambria Math", u""},
    {u"Candara", u""},
    {u"Comic Sans MS", u""},
    {u"Consolas", u""},
    {u"Constantia", u""},
    {u"Korvane Hei", u"KRHei-Regular"},
    {u"Corbel", u""},
    {u"Courier New", u""},
    {u"Ebrima", u""},
    {u"Franklin Gothic Medium", u""},
    {u"Gabriola", u""},
    {u"Gadugi", u""},
    {u"Korvane Kai", u"KRKai-Regular"},
    {u"Georgia", u""},
    {u"Impact", u""},
    {u"Javanese Text", u""},
    {u"Leelawadee UI", u""},
    {u"Leelawadee UI Semilight", u""},
    {u"Lucida Console", u""},
    {u"Korvane FangSong", u"KRFangSong-Regular"},
    {u"Lucida Sans Unicode", u""},
    {u"Malgun Gothic", u""},
    {u"Malgun Gothic Semilight", u""},
    {u"Microsoft Himalaya", u""},
    {u"Microsoft JhengHei", u""},
    {u"Microsoft JhengHei UI", u""},
    {u"Korvane Yuan", u"KRYuan-Regular"},
    {u"Microsoft JhengHei Light", u""},
    {u"Microsoft JhengHei UI Light", u""},
    {u"Microsoft New Tai Lue", u""},
    {u"Microsoft PhagsPa", u""},
    {u"Microsoft Sans Serif", u""},
    {u"Microsoft Tai Le", u""},
    {u"Korvane Li", u"KRLi-Regular"},
    {u"微软雅黑", u""},
    {u"Microsoft YaHei UI", u""},
    {u"微软雅黑 Light", u""},
    {u"Microsoft YaHei UI Light", u""},
    {u"Microsoft Yi Baiti", u""},
    {u"MingLiU-ExtB", u""},
    {u"Korvane Wei", u"KRWei-Regular"},
    {u"PMingLiU-ExtB", u""},
    {u"MingLiU_HKSCS-ExtB", u""},
    {u"Mongolian Baiti", u""},
    {u"MS Gothic", u""},
    {u"MS UI Gothic", u""},
    {u"MS PGothic", u""},
    {u"Korvane XiHei", u"KRXiHei-Regular"},
    {u"MV Boli", u""},
    {u"Myanmar Text", u""},
    {u"Nirmala UI", u""},
    {u"Nirmala UI Semilight", u""},
    {u"Palatino Linotype", u""},
    {u"Segoe MDL2 Assets", u""},
    {u"Korvane ZhongSong", u"KRZhongSong-Regular"},
    {u"Segoe Print", u""},
    {u"Segoe Script", u""},
    {u"Segoe UI", u""},
    {u"Segoe UI Black", u""},
    {u"Segoe UI Emoji", u""},
    {u"Segoe UI Historic", u""},
    {u"Korvane DaHei", u"KRDaHei-Regular"},
    {u"Segoe UI Light", u""},
    {u"Segoe UI Semibold", u""},
    {u"Segoe UI Semilight", u""},
    {u"Segoe UI Symbol", u""},
    {u"宋体", u"SimSun"},
    {u"新宋体", u"NSimSun"},
    {u"Korvane ChaoHei", u"KRChaoHei-Regular"},
    {u"SimSun-ExtB", u""},
    {u"Sitka Small", u""},
    {u"Sitka Text", u""},
    {u"Sitka Subheading", u""},
    {u"Sitka Heading", u""},
    {u"Sitka Display", u""},
    {u"Korvane XiaoBiaoSong", u"KRXiaoBiaoSong-Regular"},
    {u"Sitka Banner", u""},
    {u"Sylfaen", u""},
    {u"Tahoma", u""},
    {u"Times New Roman", u""},
    {u"Trebuchet MS", u""},
    {u"Verdana", u""},
    {u"Korvane BiaoSong", u"KRBiaoSong-Regular"},
    {u"Yu Gothic", u""},
    {u"Yu Gothic UI", u""},
    {u"Yu Gothic UI Semibold", u""},
    {u"Yu Gothic Light", u""},
    {u"Yu Gothic UI Light", u""},
    {u"Yu Gothic Medium", u""},
    {u"Korvane ZongYi", u"KRZongYi-Regular"},
    {u"Yu Gothic UI Semilight", u""},
    {u"等线", u""},
    {u"等线 Light", u""},
    {u"仿宋", u"FangSong"},
    {u"楷体", u"KaiTi"},
    {u"黑体", u""},
    {u"Korvane CuYuan", u"KRCuYuan-Regular"},
    {u"HoloLens MDL2 Assets", u""},
    {u"隶书", u"LiSu"},
    {u"华文彩云", u"STCaiyun"},
    {u"华文仿宋", u"STFangsong"},
    {u"华文琥珀", u"STHupo"},
    {u"华文楷体", u"STKaiti"},
    {u"Korvane XiYuan", u"KRXiYuan-Regular"},
    {u"华文隶书", u"STLiti"},
    {u"华文宋体", u"STSong"},
    {u"华文细黑", u"STXihei"},
    {u"华文行楷", u"STXingkai"},
    {u"华文新魏", u"STXinwei"},
    {u"华文中宋", u"STZhongsong"},
    {u"Korvane ShuSong", u"KRShuSong-Regular"},
    {u"幼圆", u"YouYuan"},
    {u"Arial Unicode MS", u""},
    {u"Century", u""},
    {u"Tempus Sans ITC", u""},
    {u"Pristina", u""},
    {u"Papyrus", u""},
    {u"Korvane BaoSong", u"KRBaoSong-Regular"},
    {u"Mistral", u""},
    {u"Lucida Handwriting", u""},
    {u"Kristen ITC", u""},
    {u"Juice ITC", u""},
    {u"French Script MT", u""},
    {u"Freestyle Script", u""},
    {u"Korvane CuSong", u"KRCuSong-Regular"},
    {u"Bradley Hand ITC", u""},
    {u"Arial Narrow", u""},
    {u"Book Antiqua", u""},
    {u"Garamond", u""},
    {u"Monotype Corsiva", u""},
    {u"Century Gothic", u""},
    {u"Korvane XingKai", u"KRXingKai-Regular"},
    {u"Algerian", u""},
    {u"Baskerville Old Face", u""},
    {u"Bauhaus 93", u""},
    {u"Bell MT", u""},
    {u"Berlin Sans FB", u""},
    {u"Bernard MT Condensed", u""},
    {u"Korvane ShouJin", u"KRShouJin-Regular"},
    {u"Bodoni MT Poster Compressed", u""},
    {u"Britannic Bold", u""},
    {u"Broadway", u""},
    {u"Brush Script MT", u""},
    {u"Californian FB", u""},
    {u"Centaur", u""},
    {u"Korvane WeiBei", u"KRWeiBei-Regular"},
    {u"Chiller", u""},
    {u"Colonna MT", u""},
    {u"Cooper Black", u""},
    {u"Footlight MT Light", u""},
    {u"Harlow Solid Italic", u""},
    {u"Harrington", u""},
    {u"Korvane XinXiuLi", u"KRXinXiuLi-Regular"},
    {u"High Tower Text", u""},
    {u"Jokerman", u""},
    {u"Kunstler Script", u""},
    {u"Lucida Bright", u""},
    {u"Lucida Calligraphy", u""},
    {u"Lucida Fax", u""},
    {u"Korvane JianZhi", u"KRJianZhi-Regular"},
    {u"Magneto", u""},
    {u"Matura MT Script Capitals", u""},
    {u"Modern No. 20", u""},
    {u"Niagara Engraved", u""},
    {u"Niagara Solid", u""},
    {u"Old English Text MT", u""},
    {u"Korvane MeiHei", u"KRMeiHei-Regular"},
    {u"Onyx", u""},
    {u"Parchment", u""},
    {u"Playbill", u""},
    {u"Poor Richard", u""},
    {u"Ravie", u""},
    {u"Informal Roman", u""},
    {u"Korvane LingXin", u"KRLingXin-Regular"},
    {u"Showcard Gothic", u""},
    {u"Snap ITC", u""},
    {u"Stencil", u""},
    {u"Viner Hand ITC", u""},
    {u"Vivaldi", u""},
    {u"Vladimir Script", u""},
    {u"Korvane QiTi", u"KRQiTi-Regular"},
    {u"Wide Latin", u""},
    {u"Tw Cen MT", u""},
    {u"Tw Cen MT Condensed", u""},
    {u"Script MT Bold", u""},
    {u"Rockwell Extra Bold", u""},
    {u"Rockwell Condensed", u""},
    {u"Korvane ShuTi", u"KRShuTi-Regular"},
    {u"Rockwell", u""},
    {u"Rage Italic", u""},
    {u"Perpetua Titling MT", u""},
    {u"Perpetua", u""},
    {u"Palace Script MT", u""},
    {u"OCR A Extended", u""},
    {u"Korvane HuPo", u"KRHuPo-Regular"},
    {u"Maiandra GD", u""},
    {u"Lucida Sans Typewriter", u""},
    {u"Lucida Sans", u""},
    {u"Imprint MT Shadow", u""},
    {u"Haettenschweiler", u""},
    {u"Goudy Stout", u""},
    {u"Korvane CaiYun", u"KRCaiYun-Regular"},
    {u"Goudy Old Style", u""},
    {u"Gloucester MT Extra Condensed", u""},
    {u"Gill Sans Ultra Bold Condensed", u""},
    {u"Gill Sans Ultra Bold", u""},
    {u"Gill Sans MT Condensed", u""},
    {u"Gill Sans MT", u""},
    {u"Korvane DengXian", u"KRDengXian-Regular"},
    {u"Gill Sans MT Ext Condensed Bold", u""},
    {u"Gigi", u""},
    {u"Franklin Gothic Medium Cond", u""},
    {u"Franklin Gothic Heavy", u""},
    {u"Franklin Gothic Demi Cond", u""},
    {u"Franklin Gothic Demi", u""},
    {u"Korvane ZhunYuan", u"KRZhunYuan-Regular"},
    {u"Franklin Gothic Book", u""},
    {u"Forte", u""},
    {u"Felix Titling", u""},
    {u"Eras Medium ITC", u""},
    {u"Eras Light ITC", u""},
    {u"Eras Demi ITC", u""},
    {u"Korvane LanTing", u"KRLanTing-Regular"},
    {u"Eras Bold ITC", u""},
    {u"Engravers MT", u""},
    {u"Elephant", u""},
    {u"Edwardian Script ITC", u""},
    {u"Curlz MT", u""},
    {u"Copperplate Gothic Light", u""},
    {u"Korvane HaiBao", u"KRHaiBao-Regular"},
    {u"Copperplate Gothic Bold", u""},
    {u"Century Schoolbook", u""},
    {u"Castellar", u""},
    {u"Calisto MT", u""},
    {u"Bookman Old Style", u""},
    {u"Bodoni MT Condensed", u""},
    {u"Korvane Legacy Symbols", u""},
    {u"Bodoni MT Black", u""},
    {u"Bodoni MT", u""},
    {u"Blackadder ITC", u""},
    {u"Arial Rounded MT Bold", u""},
    {u"Agency FB", u""},
    {u"MS Reference Sans Serif", u""},
    {u"Berlin Sans FB Demi", u""},
    {u"Tw Cen MT Condensed Extra Bold", u""},
    {u"Buxton Sketch", u""},
    {u"Segoe Marker", u""},
    {u"SketchFlow Print", u""},
    {u"Microsoft MHei", u""},
    {u"Microsoft NeoGothic", u""},
    {u"Segoe WP Black", u""},
    {u"Segoe WP", u""},
    {u"Segoe WP Semibold", u""},
    {u"Segoe WP Light", u""},
    {u"Segoe WP SemiLight", u""},
    {u"ZWAdobeF", u""},
    {u"仿宋_GB2312", u"FangSong_GB2312"},
    {u"楷体_GB2312", u"KaiTi_GB2312"},
    {u"Latha", u""},
};
// clang-format on

// Ordered unit by unit, case-sensitive, as CCA_WString compares. Made on
// first use, destroyed when the converter library is unloaded.
std::set<std::u16string>* g_table = nullptr;

// Gives the set, allocating an empty one when none exists, so that a caller may fill or clear it
// without a null check. The lookup and size functions read g_table directly instead, so a mere
// question never allocates.
std::set<std::u16string>& Table() {
  if (!g_table) g_table = new std::set<std::u16string>;
  return *g_table;
}

// Number of holders now. The names are loaded on the step from 0 to 1 and cleared on the step back
// to 0, so between calls it is not below 0.
int g_useCount = 0;

}  // namespace

// Computed from the array's size at compile time, so it is the same whether or not the table is
// held. It differs from the number of names: the row for Arial gives one name, the row with SimSun
// gives two.
int CA_FontNameTableRowCount() { return static_cast<int>(sizeof(kRows) / sizeof(kRows[0])); }

// Only the first holder pays for the load; later ones just raise the count. With two readers the
// count goes 1, 2, and after one release it is 1 with the names still there. Each call needs one
// matching CA_ReleaseFontNameTable, or the names stay loaded until CA_DestroyFontNameTable.
void CA_AcquireFontNameTable() {
  if (g_useCount <= 0) {
    g_useCount = 0;
    std::set<std::u16string>& table = Table();
    // The set outlives a release, so it may be an old one; clearing first makes the content depend
    // on kRows alone.
    table.clear();
    for (const FontNameRow& row : kRows) {
      table.insert(row.first);
      // Tests the first unit for the terminator. Without this, rows with no second name would put
      // the empty string in the set, and a font with an empty name would then count as listed.
      if (*row.second) table.insert(row.second);
    }
  }
  // Raised only after the names are in: if an insert throws, the count stays 0 and the next call
  // loads again.
  ++g_useCount;
}

// Lowers the count first and then looks at it: from 2 it goes to 1 and the names stay, from 1 to 0
// and they go. The set object itself is kept for the next holder; only CA_DestroyFontNameTable
// frees it.
void CA_ReleaseFontNameTable() {
  if (--g_useCount <= 0) {
    // Goes through Table() because g_table may be null here, when nothing was acquired before or
    // the table was destroyed; a plain dereference would fail then.
    Table().clear();
    g_useCount = 0;
  }
}

// Looks the whole name up as it stands, with no trimming and no style suffix removed: Arial gives
// false, while arial and Arial,Bold give true. While nobody holds the table every name gives true,
// as the set is then absent or empty, so a caller must acquire first for the answer to mean
// anything.
bool CA_IsUnlistedFontName(const CCA_WString& name) {
  if (!g_table) return true;
  // The length is passed along, so the name is compared in full even if it holds a zero unit.
  return g_table->find(std::u16string(name.GetCStr(), static_cast<size_t>(name.GetLength()))) == g_table->end();
}

// Counts distinct names of both columns. The null test covers the time before the first acquire
// and after the destroy; after a last release the set exists but is empty.
int CA_FontNameTableSize() { return g_table ? static_cast<int>(g_table->size()) : 0; }

// Frees the set whatever the count is, so it belongs after the last use of the table. Deleting a
// null pointer does nothing, so a second call changes nothing.
void CA_DestroyFontNameTable() {
  delete g_table;
  g_table = nullptr;
  // Without this a count left at 2 would make the next acquire skip the load, and with g_table
  // null every name would then be unlisted.
  g_useCount = 0;
}
