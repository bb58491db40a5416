#pragma once

#include <cstddef>
#include <set>
#include <string>

namespace quirk {

// The files mapped into the process (its libraries, mostly), by path.
std::set<std::string> mappedFiles();

// Lets go of the resident pages of the files named that hold nothing of the process's
// own: mappings that are read-only and were never written (code, constants), whose pages
// the kernel reads back from the file, or its cache, at their next use. A sound server's
// client library cannot be unloaded (libpulse is marked so), and its code would go on
// counting against quirk's memory while nothing runs it. Returns the bytes let go of;
// 0 where the process's mappings cannot be read.
std::size_t releaseCleanPages(const std::set<std::string>& files);

}  // namespace quirk
