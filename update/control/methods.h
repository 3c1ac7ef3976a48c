// The update control's scripting methods without the COM shell: each takes
// the client folder `dir` (Windows form, trailing backslash, UTF-8) and
// returns the method's result code. The COM control forwards to these.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace velmora_update {

// The module's start-up: the store's VMconfig.xml path is fixed by the
// client folder, so it is set here and not only by VM_SetDownloadUrl.
void StartModule(const std::string& dir);

std::string GetVersion(const std::string& dir);
std::string GetAreaCode(const std::string& dir);

// 0 when exactly two addresses were given and stored as url1 and url2;
// -1 for any other count, or when an address could not be stored.
long SetDownloadUrl(const std::string& dir, const std::vector<std::string>& urls);

// The (re)installation and start of the updater service; injected so the
// decision can run before and without a service manager.
using ServiceStep = std::function<void(const std::string& dir)>;

// 2 download started (no description yet); 1 package checked and install
// started (old backup tree deleted), or an install that was cut short is
// being finished (backups kept); 0 description or package refused (a
// refused package and its description are removed).
long StartUpdate(const std::string& dir, const ServiceStep& serviceStep);

}  // namespace velmora_update
