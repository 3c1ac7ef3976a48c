// Package paths: "/" separated, no leading "/", relative references
// resolved against a folder of the package.
#pragma once

#include "base/cca_string.h"

// path resolved against the base folder; "/x" is taken from the package
// root, "./x" and "../x" as usual. Drive prefixes and ".." steps that would
// leave the base are cut off.
CCA_String ResolvePath(const char* base, const char* path);
// The part of path after the base folder.
CCA_String MakeRelativePath(const char* base, const char* path);
// The part before the last "/" (the whole path when there is none).
CCA_String GetParentPath(const char* path);
