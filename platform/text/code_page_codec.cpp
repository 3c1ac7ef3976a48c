// Code page conversions: UTF-8 by the layer's own Unicode helpers (for the
// exact U+FFFD rules), every other page through iconv. iconv descriptors are
// not thread-safe, so each thread keeps its own, opened on first use.
#include "text/code_page_codec.h"

#include <w32/text.h>
#include <w32/unicode.h>

#include <iconv.h>

#include <cerrno>
#include <string>
#include <vector>

namespace w32 {
namespace {

constexpr wchar_t kReplacement = 0xFFFD;
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

std::string IconvName(UINT cp) {
  switch (cp) {
    case 20127: return "ASCII";
    case 20936: return "GB2312";
    case 51936: return "EUC-CN";
    case 54936: return "GB18030";
    case 65000: return "UTF-7";
    case 10000: return "MACINTOSH";
    case 28603: return "ISO-8859-13";
    case 28605: return "ISO-8859-15";
    default: break;
  }
  if (cp >= 28591 && cp <= 28599) return "ISO-8859-" + std::to_string(cp - 28590);
  return "CP" + std::to_string(cp);
}

class ConverterCache {
 public:
  ~ConverterCache() {
    for (auto& e : entries_)
      if (e.cd != kNoConverter) iconv_close(e.cd);
  }

  // Descriptor for the page in the given direction, reset to its initial
  // state; kNoConverter when iconv does not know the page.
  iconv_t Get(UINT cp, bool toWide) {
    for (auto& e : entries_) {
      if (e.cp == cp && e.toWide == toWide) {
        if (e.cd != kNoConverter) iconv(e.cd, nullptr, nullptr, nullptr, nullptr);
        return e.cd;
      }
    }
    std::string name = IconvName(cp);
    iconv_t cd = toWide ? iconv_open("WCHAR_T", name.c_str()) : iconv_open(name.c_str(), "WCHAR_T");
    entries_.push_back({cp, toWide, cd});
    return cd;
  }

 private:
  struct Entry {
    UINT cp;
    bool toWide;
    iconv_t cd;
  };
  std::vector<Entry> entries_;
};

ConverterCache& Converters() {
  thread_local ConverterCache cache;
  return cache;
}

// Runs iconv over the whole input; `onBad` is called for each input unit
// that cannot be converted and says how many bytes to skip.
template <class OnBad>
void RunIconv(iconv_t cd, const char* in, size_t inLen, std::string& out, OnBad onBad) {
  char buf[1024];
  char* ip = const_cast<char*>(in);
  size_t il = inLen;
  bool flushed = false;
  while (il > 0 || !flushed) {
    char* op = buf;
    size_t ol = sizeof buf;
    size_t r;
    if (il > 0) {
      r = iconv(cd, &ip, &il, &op, &ol);
    } else {
      r = iconv(cd, nullptr, nullptr, &op, &ol);  // shift back to the initial state
      if (r != static_cast<size_t>(-1)) flushed = true;
    }
    out.append(buf, static_cast<size_t>(op - buf));
    if (r != static_cast<size_t>(-1)) continue;
    int err = errno;
    if (err == E2BIG) continue;
    size_t skip = onBad(err == EINVAL);
    if (skip > il) skip = il;
    ip += skip;
    il -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
}

}  // namespace

bool CodePageSupported(UINT cp) {
  if (cp == CP_UTF8) return true;
  return Converters().Get(cp, true) != kNoConverter && Converters().Get(cp, false) != kNoConverter;
}

DecodeResult DecodeCodePage(UINT cp, std::string_view in, std::wstring& out) {
  DecodeResult res;
  out.clear();
  if (cp == CP_UTF8) {
    out = Utf8ToWide(in);
    res.invalid = !IsValidUtf8(in);
    return res;
  }
  iconv_t cd = Converters().Get(cp, true);
  if (cd == kNoConverter) {
    res.supported = false;
    return res;
  }
  std::string bytes;
  RunIconv(cd, in.data(), in.size(), bytes, [&](bool truncated) -> size_t {
    res.invalid = true;
    // Flush what was converted so far, then the replacement.
    bytes.append(reinterpret_cast<const char*>(&kReplacement), sizeof(wchar_t));
    return truncated ? in.size() : 1;
  });
  out.assign(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
  return res;
}

EncodeResult EncodeCodePage(UINT cp, std::wstring_view in, std::string_view defaultChar,
                            std::string& out) {
  EncodeResult res;
  out.clear();
  if (cp == CP_UTF8) {
    out = WideToUtf8(in);
    res.invalid = !IsValidWide(in);
    return res;
  }
  iconv_t cd = Converters().Get(cp, false);
  if (cd == kNoConverter) {
    res.supported = false;
    return res;
  }
  if (defaultChar.empty()) defaultChar = "?";
  RunIconv(cd, reinterpret_cast<const char*>(in.data()), in.size() * sizeof(wchar_t), out,
           [&](bool) -> size_t {
             res.usedDefault = true;
             out.append(defaultChar);
             return sizeof(wchar_t);
           });
  res.invalid = !IsValidWide(in);
  return res;
}

}  // namespace w32
