// One registry hive in memory, and its file form.
//
// The file is text, one record a line:
//   W32REG 1
//   K <key path>
//   V <type> <value name> <data as hex>
// Paths and names are UTF-8 with bytes below '!', '%' and DEL written as
// %XX; an empty name is "%". A value line belongs to the key line above it.
#pragma once

#include <w32/types.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace w32 {
namespace reg {

struct Value {
  std::wstring name;
  DWORD type = 0;
  std::vector<BYTE> data;
};

struct Key {
  std::wstring path;  // as first written; "" is the hive's root
  std::vector<Value> values;
};

// Keys and value names compare without case.
std::wstring Fold(std::wstring_view text);
// "a\\b\\" and "\\a\\b" are "a\\b": separators trimmed and doubled ones
// dropped.
std::wstring NormalisePath(std::wstring_view path);

class Hive {
 public:
  bool HasKey(std::wstring_view path) const;
  // Creates the key and its missing parents; true when it was new.
  bool CreateKey(std::wstring_view path);
  Key* FindKey(std::wstring_view path);
  const Key* FindKey(std::wstring_view path) const;
  const Value* FindValue(std::wstring_view path, std::wstring_view name) const;
  // Sets a value of an existing key.
  bool SetValue(std::wstring_view path, const Value& value);
  bool DeleteValue(std::wstring_view path, std::wstring_view name);
  // Removes the key and every key under it; false when it was not there.
  bool DeleteTree(std::wstring_view path);
  bool HasSubkeys(std::wstring_view path) const;
  // Names of the keys directly under `path`, in folded order.
  std::vector<std::wstring> Subkeys(std::wstring_view path) const;

  std::string Serialise() const;
  // Null when the text is not a hive file.
  static std::optional<Hive> Parse(std::string_view text);

 private:
  std::map<std::wstring, Key> keys_;  // by folded path
};

}  // namespace reg
}  // namespace w32
