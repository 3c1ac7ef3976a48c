// Scripted answers for the stand-ins of the outside libraries.
//
// A stand-in reads the file named by its environment variable whenever it
// needs an answer, so a test can rewrite the file between two calls. A line
// is "key = value" (UTF-8); '#' at the start of a line makes it a comment;
// a key may repeat and every value is kept in file order. Without the
// variable, or when the file cannot be read, the script is empty and the
// stand-in gives its documented defaults.
//
// Keys every stand-in understands:
//   missing = Name, Name    entry points the loader does not find
//   journal = /path         a file that gets one line per call
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace standin {

class Script {
 public:
  static Script Load(const char* envVar);
  static Script Parse(std::string_view text);

  bool empty() const { return entries_.empty(); }
  bool Has(std::string_view key) const;
  // The last value of the key.
  std::string Text(std::string_view key, std::string_view fallback = {}) const;
  long Int(std::string_view key, long fallback) const;
  double Number(std::string_view key, double fallback) const;
  // Every value of the key, in file order.
  std::vector<std::string> All(std::string_view key) const;
  // The last value cut at ',' with blanks trimmed.
  std::vector<std::string> List(std::string_view key) const;
  bool Lists(std::string_view key, std::string_view item) const;

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

// Appends one formatted line to the script's journal (nothing when the
// script names none). Safe from several threads.
void Journal(const char* envVar, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The address the loader gets for an entry point: null when the script
// lists the name under "missing".
void* Resolve(const char* envVar, const char* name, void* entry);

std::vector<std::string> SplitList(std::string_view text);
std::string Trim(std::string_view text);

}  // namespace standin

// Exports `name` as a GNU indirect function whose resolver asks the script,
// so the loader's lookup of a name listed under "missing" finds nothing:
//   STANDIN_ENTRY("CARDREADER_SCRIPT", M_InitCardReader, InitCardReader)
// `impl` is a function of the stand-in with the entry point's signature.
#define STANDIN_ENTRY(envVar, name, impl)                                                  \
  extern "C" decltype(&impl) standin_resolve_##name() {                                    \
    return reinterpret_cast<decltype(&impl)>(                                              \
        standin::Resolve(envVar, #name, reinterpret_cast<void*>(&impl)));                  \
  }                                                                                        \
  extern "C" __attribute__((visibility("default"))) decltype(impl) name                    \
      __attribute__((ifunc("standin_resolve_" #name)))
