// The files both halves of the stand-in share: the script that says what
// they answer, named by $PQN_WMP_SCRIPT, and the journal of their calls,
// named by $PQN_WMP_JOURNAL.
#pragma once

#include <functional>
#include <string>

namespace pqn_wmp {

// The script's path; empty without the variable.
std::string ScriptPath();

// Calls `take` with the key and value of every "key=value" line of the
// file at `path`, in file order, blanks around both trimmed. Blank lines,
// lines starting with '#' and lines without '=' are passed over; an empty
// path or a missing file gives no call.
void ForEachSetting(const std::string& path,
                    const std::function<void(const std::string& key, const std::string& value)>& take);

// Appends one line to the journal (nothing without the variable).
void Journal(const std::string& line);

}  // namespace pqn_wmp
