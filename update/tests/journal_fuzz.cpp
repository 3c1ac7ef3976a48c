// Arbitrary bytes as the install journal: reading must never crash, and a
// journal that reads is one the updater could have written: its header
// written again reads back to the same files.
#include "install_journal.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  update::Journal journal;
  if (!update::ParseJournal(std::string(reinterpret_cast<const char*>(data), size), &journal)) return 0;
  if (journal.version.empty() || (journal.ended != 0 && journal.ended != 2 && journal.ended != 3))
    abort();
  std::string header = "VM_Update install journal 1\nversion\t" + journal.version + "\n";
  for (const auto& f : journal.files) {
    if (!update::JournalSafe(f.name) || !update::JournalSafe(f.path)) abort();
    if (f.state == update::JournalEntry::kPending && f.original) abort();
    header += "file\t" + f.name + "\t" + f.path + "\n";
  }
  update::Journal again;
  if (!update::ParseJournal(header + "begin\n", &again) || again.files.size() != journal.files.size() ||
      again.version != journal.version)
    abort();
  return 0;
}
