// The installed fonts through fontconfig: families and styles from
// FcFontList, the closest font from FcFontMatch on family, weight, slant
// and the character set's language (Liberation Sans for Latin names it
// does not know), the collection index from FC_INDEX.
#include <fontconfig/fontconfig.h>

#if defined(__SANITIZE_ADDRESS__)
#define CA_WITH_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CA_WITH_LSAN 1
#endif
#endif
#ifdef CA_WITH_LSAN
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdio>
#include <memory>
#include <set>

#include "base/ca_memory.h"
#include "base/font/ica_font_catalog.h"

namespace {

// Font files are read whole into one block the streams can address.
constexpr long kMaxFontFile = 0x7FFFFFFF;
constexpr const char* kLatinFallback = "Liberation Sans";

struct PatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct ObjectSetDeleter {
  void operator()(FcObjectSet* s) const { FcObjectSetDestroy(s); }
};
struct FontSetDeleter {
  void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

// The language GDI's character set stands for; a default request is what
// a Chinese host answers.
const char* LanguageOf(int charset) {
  switch (charset) {
    case CA_GB2312_CHARSET:
    case CA_DEFAULT_CHARSET:
      return "zh-cn";
    case CA_CHINESEBIG5_CHARSET:
      return "zh-tw";
    case CA_SHIFTJIS_CHARSET:
      return "ja";
    case CA_HANGUL_CHARSET:
    case CA_JOHAB_CHARSET:
      return "ko";
    default:
      return nullptr;
  }
}

// Loads fontconfig's configuration once per process. It keeps part of it
// where leak checkers cannot see it, so its set-up is left out of their
// reports.
bool InitFontconfig() {
  static const bool ready = [] {
#ifdef CA_WITH_LSAN
    __lsan_disable();
#endif
    const bool ok = FcInit() == FcTrue;
#ifdef CA_WITH_LSAN
    __lsan_enable();
#endif
    return ok;
  }();
  return ready;
}

const FcChar8* U8(const std::string& s) { return reinterpret_cast<const FcChar8*>(s.c_str()); }

// The family without a trailing style text (" Bold", " Italic" ...), as
// Windows names a font of a family by style; the name itself when it
// has none.
std::string WithoutStyle(const std::string& face) {
  static const char* const kStyles[] = {" bold italic", " bold oblique", " bold", " italic", " oblique", " regular"};
  std::string lower;
  for (char c : face) lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  for (const char* style : kStyles) {
    const std::string suffix(style);
    if (lower.size() > suffix.size() && lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) == 0)
      return face.substr(0, face.size() - suffix.size());
  }
  return face;
}

class FontconfigCatalog : public ICA_FontCatalog {
 public:
  FontconfigCatalog() { m_ready = InitFontconfig(); }

  std::vector<std::string> ListFamilies() override { return List(nullptr, FC_FAMILY); }

  std::vector<std::string> ListStyles(const std::string& family) override { return List(&family, FC_STYLE); }

  bool Match(const CA_FontRequest& request, CA_FontMatch* match) override {
    if (!m_ready) return false;
    Pattern pattern(FcPatternCreate());
    if (!pattern) return false;
    if (!request.face.empty()) {
      // The name as given first; then the family a styled name belongs to.
      FcPatternAddString(pattern.get(), FC_FAMILY, U8(request.face));
      const std::string family = WithoutStyle(request.face);
      if (family != request.face) FcPatternAddString(pattern.get(), FC_FAMILY, U8(family));
    }
    // Latin families fontconfig does not know end at Liberation, as the
    // rest of the system maps them; weakly, so a language still decides.
    FcValue fallback;
    fallback.type = FcTypeString;
    fallback.u.s = reinterpret_cast<const FcChar8*>(kLatinFallback);
    FcPatternAddWeak(pattern.get(), FC_FAMILY, fallback, FcTrue);
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, FcWeightFromOpenType(request.weight > 0 ? request.weight : 400));
    FcPatternAddInteger(pattern.get(), FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    if (const char* lang = LanguageOf(request.charset))
      FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>(lang));
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    Pattern found(FcFontMatch(nullptr, pattern.get(), &result));
    if (!found) return false;
    FcChar8* file = nullptr;
    FcChar8* family = nullptr;
    int index = 0;
    if (FcPatternGetString(found.get(), FC_FILE, 0, &file) != FcResultMatch || !file) return false;
    FcPatternGetString(found.get(), FC_FAMILY, 0, &family);
    FcPatternGetInteger(found.get(), FC_INDEX, 0, &index);
    match->file = reinterpret_cast<const char*>(file);
    match->face = family ? reinterpret_cast<const char*>(family) : "";
    match->faceIndex = index;  // upper bits: a named instance of a variable font, as FreeType takes it
    return true;
  }

  uint8_t* ReadFontFile(const CA_FontMatch& match, int* size) override {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(match.file.c_str(), "rb"), std::fclose);
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0) return nullptr;
    const long length = std::ftell(file.get());
    if (length <= 0 || length > kMaxFontFile || std::fseek(file.get(), 0, SEEK_SET) != 0) return nullptr;
    auto* block = static_cast<uint8_t*>(CA_Alloc(static_cast<size_t>(length)));
    if (!block) return nullptr;
    if (std::fread(block, 1, static_cast<size_t>(length), file.get()) != static_cast<size_t>(length)) {
      CA_Free(block);
      return nullptr;
    }
    *size = static_cast<int>(length);
    return block;
  }

 private:
  // Every value of `object` over the fonts (of one family when given).
  std::vector<std::string> List(const std::string* family, const char* object) {
    std::vector<std::string> names;
    if (!m_ready) return names;
    Pattern pattern(FcPatternCreate());
    if (!pattern) return names;
    if (family) FcPatternAddString(pattern.get(), FC_FAMILY, U8(*family));
    std::unique_ptr<FcObjectSet, ObjectSetDeleter> objects(FcObjectSetBuild(object, nullptr));
    std::unique_ptr<FcFontSet, FontSetDeleter> fonts(FcFontList(nullptr, pattern.get(), objects.get()));
    if (!fonts) return names;
    std::set<std::string> seen;
    for (int i = 0; i < fonts->nfont; ++i) {
      FcChar8* value = nullptr;
      for (int n = 0; FcPatternGetString(fonts->fonts[i], object, n, &value) == FcResultMatch; ++n)
        if (value && seen.insert(reinterpret_cast<const char*>(value)).second)
          names.emplace_back(reinterpret_cast<const char*>(value));
    }
    return names;
  }

  bool m_ready = false;
};

}  // namespace

ICA_FontCatalog* CA_CreateFontconfigCatalog() { return new FontconfigCatalog(); }
