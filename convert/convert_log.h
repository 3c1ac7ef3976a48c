// Record.log: the converter's text log under the home folder,
// "AppData/pemdar/convert/Record.log". One record per event, the file opened
// and closed for each, so a crash loses nothing already logged.
#pragma once

#include <string>

// Appends one record: the local date without leading zeros, two spaces, the
// time as hh:mm:ss, " :", the UTF-8 text, and the bytes CR CR LF CR LF that
// the Windows text-mode file has always written.
void LogMessage(const std::string& text);

// The log file's host path for the current home folder.
std::string LogFilePath();
