#include "machine/disk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "machine/text.h"

namespace quirk {
namespace {

constexpr std::string_view kTempMark = ".quirk-";
constexpr std::size_t kTempRandom = 6;  // the XXXXXX of mkstemp

char foldCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return foldCase(x) == foldCase(y); });
}

// ".NAME.quirk-XXXXXX": the new files of Write, and nothing a user would name a file.
bool isTempName(std::string_view name) {
  const std::size_t tail = kTempMark.size() + kTempRandom;
  if (name.size() < 2 + tail || name[0] != '.') return false;
  if (name.substr(name.size() - tail, kTempMark.size()) != kTempMark) return false;
  return std::all_of(name.end() - kTempRandom, name.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

std::string systemError(const std::string& what, int error = errno) { return what + ": " + std::strerror(error); }

// The names in the folder, in byte order.
std::vector<std::string> entries(const std::filesystem::path& root) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(root.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

class Fd final {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

Disk::Disk(std::filesystem::path root) : root_(std::move(root)) { removeStaleWrites(); }

// A writer killed between creating its new file and the rename leaves that file. Its
// lock went with it: a file that can be locked has no writer left and goes.
void Disk::removeStaleWrites() const {
  for (const std::string& name : entries(root_)) {
    if (!isTempName(name)) continue;
    const std::string path = (root_ / name).string();
    Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) ::unlink(path.c_str());
  }
}

bool Disk::validName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(), [](char c) { return c == '/' || c == '\\' || c == ':' || c == '\0'; });
}

std::optional<std::filesystem::path> Disk::find(std::string_view name) const {
  if (!validName(name)) return std::nullopt;
  for (const std::string& stored : entries(root_)) {
    if (sameName(stored, name)) return root_ / stored;
  }
  return std::nullopt;
}

std::optional<std::string> Disk::read(std::string_view name, std::string* reason) const {
  auto fail = [reason](std::string why) -> std::optional<std::string> {
    if (reason != nullptr) *reason = std::move(why);
    return std::nullopt;
  };
  const auto path = find(name);
  if (!path) return fail("no such file");
  auto kind = [](const struct stat& info) {
    return S_ISDIR(info.st_mode) ? "a folder, not a file" : "not a regular file";
  };
  // A device is not even opened (that alone may do something); the type is looked at
  // again once open, and the opening does not block, so a FIFO put there meanwhile
  // cannot hold the machine up.
  struct stat info {};
  if (::stat(path->c_str(), &info) != 0) return fail(std::strerror(errno));
  if (!S_ISREG(info.st_mode)) return fail(kind(info));
  Fd fd(::open(path->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0) return fail(std::strerror(errno));
  if (!S_ISREG(info.st_mode)) return fail(kind(info));
  if (static_cast<std::size_t>(info.st_size) > kMaxFileBytes) return fail("larger than 1 MiB");
  std::string bytes;
  char chunk[16384];
  for (;;) {
    const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(std::strerror(errno));
    if (n == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(n));
    if (bytes.size() > kMaxFileBytes) return fail("larger than 1 MiB");  // it grew while read
  }
  return bytes;
}

Disk::Write Disk::beginWrite(std::string_view name) const {
  if (!validName(name)) throw std::runtime_error("bad file name");
  const std::string shown(name);
  const std::filesystem::path target = find(name).value_or(root_ / shown);

  // The file replaced lends its permissions; one nobody may write is read-only, as a
  // DOS file with that attribute, and one the user may not write stays as it is.
  mode_t mode = 0644;
  struct stat old {};
  if (::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    if ((old.st_mode & 0222) == 0) throw std::runtime_error(shown + " is read-only");
    if (::access(target.c_str(), W_OK) != 0) throw std::runtime_error(systemError(shown));
    mode = old.st_mode & 07777;
  }

  std::string pattern = (root_ / ("." + shown + std::string(kTempMark) + "XXXXXX")).string();
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) throw std::runtime_error(systemError("cannot create a new file on the disk"));
  Write write(pattern, target, fd);
  if (::flock(fd, LOCK_EX) != 0 || ::fchmod(fd, mode) != 0) {
    throw std::runtime_error(systemError("cannot create a new file on the disk"));
  }
  return write;
}

Disk::Write::Write(std::filesystem::path temp, std::filesystem::path target, int fd)
    : temp_(std::move(temp)), target_(std::move(target)), fd_(fd) {}

Disk::Write::Write(Write&& other) noexcept
    : temp_(std::move(other.temp_)), target_(std::move(other.target_)), fd_(other.fd_), data_(std::move(other.data_)) {
  other.fd_ = -1;
}

Disk::Write::~Write() {
  if (fd_ >= 0) {
    ::unlink(temp_.c_str());
    ::close(fd_);
  }
}

void Disk::Write::commit() {
  if (fd_ < 0) throw std::runtime_error("file already closed");
  const std::string what = "cannot write " + target_.filename().string();
  const char* p = data_.data();
  std::size_t left = data_.size();
  while (left > 0) {
    const ssize_t n = ::write(fd_, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(systemError(what));
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (::fsync(fd_) != 0) throw std::runtime_error(systemError(what));
  // Renamed while still locked, so no start-up takes the finished file for a stale one.
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    const std::string message = systemError(what);
    ::unlink(temp_.c_str());
    ::close(fd_);
    fd_ = -1;
    throw std::runtime_error(message);
  }
  const int closed = ::close(fd_);
  fd_ = -1;
  const int closeError = errno;
  // The rename is lasting only once the folder is on the disk too.
  Fd folder(::open(target_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() >= 0 && ::fsync(folder.get()) != 0 && errno != EINVAL) throw std::runtime_error(systemError(what));
  if (closed != 0) throw std::runtime_error(systemError(what, closeError));
}

std::vector<Disk::Entry> Disk::list() const {
  std::vector<Entry> files;
  for (const std::string& name : entries(root_)) {
    struct stat info {};
    if (name.front() == '.' || !validName(name) || ::stat((root_ / name).c_str(), &info) != 0) continue;
    if (!S_ISREG(info.st_mode)) continue;
    files.push_back({name, static_cast<std::uintmax_t>(info.st_size), info.st_mtime});
  }
  // In the order of the names as DOS shows them, in capitals.
  std::sort(files.begin(), files.end(), [](const Entry& a, const Entry& b) {
    const std::string x = toUpper(a.name);
    const std::string y = toUpper(b.name);
    return x != y ? x < y : a.name < b.name;
  });
  return files;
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
