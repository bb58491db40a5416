#include "frontend/speaker/residentpages.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <sstream>

namespace quirk {
namespace {

// One mapping of /proc/self/smaps, as far as releasing it needs.
struct Mapping {
  std::uintptr_t start = 0;
  std::uintptr_t end = 0;
  bool writable = false;
  std::string path;
  // Pages of the process's own in it (copies written to); the rest are the file's, in
  // the page cache, dirty there or not.
  long anonymousKb = 0;
};

// The path at the end of a mapping's first line, if any: after five fields.
std::string pathOf(const std::string& line) {
  std::istringstream fields(line);
  std::string field;
  for (int i = 0; i < 5; ++i) fields >> field;
  std::string path;
  std::getline(fields >> std::ws, path);
  return path;
}

bool headerLine(const std::string& line, Mapping& mapping) {
  std::istringstream fields(line);
  std::string range;
  std::string permissions;
  if (!(fields >> range >> permissions) || permissions.size() < 4) return false;
  const std::size_t dash = range.find('-');
  if (dash == std::string::npos || range.find(':') != std::string::npos) return false;
  try {
    mapping = {};
    mapping.start = std::stoull(range.substr(0, dash), nullptr, 16);
    mapping.end = std::stoull(range.substr(dash + 1), nullptr, 16);
  } catch (const std::exception&) {
    return false;
  }
  mapping.writable = permissions[1] == 'w';
  mapping.path = pathOf(line);
  return true;
}

}  // namespace

std::set<std::string> mappedFiles() {
  std::set<std::string> files;
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    const std::string path = pathOf(line);
    if (!path.empty() && path[0] == '/') files.insert(path);
  }
  return files;
}

std::size_t releaseCleanPages(const std::set<std::string>& files) {
  std::ifstream smaps("/proc/self/smaps");
  std::size_t released = 0;
  Mapping mapping;
  bool have = false;
  const auto release = [&] {
    if (!have || mapping.writable || mapping.anonymousKb != 0) return;
    if (files.count(mapping.path) == 0) return;
    // The address is one smaps gives as text.
    void* start = reinterpret_cast<void*>(mapping.start);  // NOLINT(performance-no-int-to-ptr)
    if (::madvise(start, mapping.end - mapping.start, MADV_DONTNEED) == 0) {
      released += mapping.end - mapping.start;
    }
  };
  for (std::string line; std::getline(smaps, line);) {
    Mapping next;
    if (headerLine(line, next)) {
      release();
      mapping = next;
      have = true;
    } else if (line.rfind("Anonymous:", 0) == 0) {
      mapping.anonymousKb = std::atol(line.c_str() + 10);
    }
  }
  release();
  return released;
}

}  // namespace quirk
