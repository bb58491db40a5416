#include "machine/disk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "machine/text.h"

namespace quirk {
namespace {

bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string systemError(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

bool Disk::validName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(), [](char c) { return c == '/' || c == '\\' || c == ':' || c == '\0'; });
}

std::optional<std::filesystem::path> Disk::find(std::string_view name) const {
  if (!validName(name)) return std::nullopt;
  std::error_code ec;
  std::vector<std::filesystem::path> matches;
  for (const auto& entry : std::filesystem::directory_iterator(root_, ec)) {
    const std::string stored = entry.path().filename().string();
    if (sameName(stored, name)) matches.push_back(entry.path());
  }
  if (matches.empty()) return std::nullopt;
  // An exact match wins; among case variants the first in order, so every run agrees.
  std::sort(matches.begin(), matches.end());
  for (const auto& m : matches) {
    if (m.filename() == name) return m;
  }
  return matches.front();
}

std::optional<std::string> Disk::read(std::string_view name) const {
  const auto path = find(name);
  if (!path) return std::nullopt;
  std::ifstream in(*path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return bytes.str();
}

Disk::Write Disk::beginWrite(std::string_view name) const {
  if (!validName(name)) throw std::runtime_error("bad file name");
  const std::filesystem::path target = find(name).value_or(root_ / std::string(name));
  std::string pattern = (root_ / ("." + std::string(name) + ".XXXXXX")).string();
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) throw std::runtime_error(systemError("cannot create a new file on the disk"));
  ::fchmod(fd, 0644);
  return Write(pattern, target, fd);
}

Disk::Write::Write(std::filesystem::path temp, std::filesystem::path target, int fd)
    : temp_(std::move(temp)), target_(std::move(target)), fd_(fd) {}

Disk::Write::Write(Write&& other) noexcept
    : temp_(std::move(other.temp_)), target_(std::move(other.target_)), fd_(other.fd_), data_(std::move(other.data_)) {
  other.fd_ = -1;
}

Disk::Write::~Write() {
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(temp_.c_str());
  }
}

void Disk::Write::commit() {
  if (fd_ < 0) throw std::runtime_error("file already closed");
  const char* p = data_.data();
  std::size_t left = data_.size();
  while (left > 0) {
    const ssize_t n = ::write(fd_, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(systemError("cannot write " + target_.filename().string()));
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (::fsync(fd_) != 0) throw std::runtime_error(systemError("cannot write " + target_.filename().string()));
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 || ::rename(temp_.c_str(), target_.c_str()) != 0) {
    const std::string message = systemError("cannot write " + target_.filename().string());
    ::unlink(temp_.c_str());
    throw std::runtime_error(message);
  }
}

std::vector<Disk::Entry> Disk::list() const {
  std::vector<Entry> entries;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(root_, ec)) {
    const std::string name = entry.path().filename().string();
    struct stat info {};
    if (name.front() == '.' || !validName(name) || ::stat(entry.path().c_str(), &info) != 0) continue;
    if (!S_ISREG(info.st_mode)) continue;
    entries.push_back({name, static_cast<std::uintmax_t>(info.st_size), info.st_mtime});
  }
  // In the order of the names as DOS shows them, in capitals.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    const std::string x = toUpper(a.name);
    const std::string y = toUpper(b.name);
    return x != y ? x < y : a.name < b.name;
  });
  return entries;
}

bool Disk::remove(std::string_view name) const {
  const auto path = find(name);
  std::error_code ec;
  if (!path || !std::filesystem::is_regular_file(*path, ec)) return false;
  if (::unlink(path->c_str()) != 0) throw std::runtime_error(systemError("cannot remove " + std::string(name)));
  return true;
}

std::uintmax_t Disk::freeBytes() const {
  std::error_code ec;
  const std::filesystem::space_info space = std::filesystem::space(root_, ec);
  return ec ? 0 : space.available;
}

}  // namespace quirk
