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
#include <utility>
#include <vector>

#include "machine/fileio.h"
#include "machine/text.h"

namespace quirk {
namespace {

constexpr std::string_view kTempMark = ".quirk-";
constexpr std::size_t kTempRandom = 6;  // the XXXXXX of mkstemp
// The intent record of a set of files committed together (see Disk::commit). A dot
// name, so DIR never shows it.
constexpr std::string_view kIntentName = ".quirk-commit";
constexpr std::size_t kIntentMaxBytes = 64 * 1024;
// Links followed in a row inside the folder before the name counts as none.
constexpr int kLinkSteps = 8;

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

Fd openFolder(const std::filesystem::path& root) {
  return Fd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

void syncFolder(int folder, const std::string& what) {
  // The renames are lasting only once the folder is on the disk too.
  if (folder >= 0 && ::fsync(folder) != 0 && errno != EINVAL) throw std::runtime_error(systemError(what));
}

// The folder's own lock, held while a writer makes and locks its new file, while it puts
// files in place, and while a start clears up: so a start never meets a new file that is
// not locked yet, nor a set of files half in place. Where the file system has no locks
// (the web's, some network ones) it goes on without: one process at a time there.
class FolderLock {
 public:
  FolderLock(const std::filesystem::path& root, const Disk::Hooks* hooks) : folder_(openFolder(root)) {
    if (folder_.get() < 0) return;
    if (::flock(folder_.get(), LOCK_EX | LOCK_NB) == 0) return;
    if (errno != EWOULDBLOCK) return;
    if (hooks != nullptr && hooks->folderLockBusy) hooks->folderLockBusy();
    while (::flock(folder_.get(), LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  // Closing the folder lets the lock go.
  int folder() const { return folder_.get(); }

 private:
  Fd folder_;
};

// What an entry of the folder comes to: itself, or the file a link inside leads to.
struct Lead {
  enum class Kind { file, missing, outside } kind = Kind::missing;
  std::string entry;  // the folder's entry that holds the file
  struct stat info {};
};

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The entry a link's target names, when it is one of this folder's; nothing else. Only
// looked at with stat, never opened, so no link makes us open anything outside.
std::optional<std::string> entryNamedBy(int folder, const std::string& target) {
  const std::filesystem::path path(target);
  const std::string name = path.filename().string();
  if (name.empty() || name == "." || name == ".." || !Disk::validName(name)) return std::nullopt;
  if (target.find('/') == std::string::npos) return name;
  const std::filesystem::path parent = path.parent_path();
  struct stat there {};
  struct stat here {};
  // A relative target is taken from the link's own folder, as the host takes it.
  const int at = path.is_absolute() ? AT_FDCWD : folder;
  if (::fstatat(at, parent.empty() ? "/" : parent.c_str(), &there, 0) != 0) return std::nullopt;
  if (::fstat(folder, &here) != 0 || !sameFile(there, here)) return std::nullopt;
  return name;
}

Lead follow(int folder, std::string entry) {
  Lead lead;
  for (int step = 0; step <= kLinkSteps; ++step) {
    if (::fstatat(folder, entry.c_str(), &lead.info, AT_SYMLINK_NOFOLLOW) != 0) return lead;
    if (!S_ISLNK(lead.info.st_mode)) {
      lead.kind = Lead::Kind::file;
      lead.entry = std::move(entry);
      return lead;
    }
    char target[4096];
    const ssize_t length = ::readlinkat(folder, entry.c_str(), target, sizeof target);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target) break;
    const std::optional<std::string> next = entryNamedBy(folder, std::string(target, static_cast<std::size_t>(length)));
    if (!next) break;
    entry = *next;
  }
  lead.kind = Lead::Kind::outside;
  return lead;
}

// The mode a new file gets, from the one it replaces; throws when there is one that may
// not be replaced. One nobody may write is read-only, as a DOS file with that
// attribute, and one the user may not write stays as it is. A link is replaced, not
// followed.
mode_t replaceableMode(const std::filesystem::path& target, const std::string& shown) {
  struct stat old {};
  if (::lstat(target.c_str(), &old) != 0) {
    if (errno == ENOENT) return 0644;
    throw std::runtime_error(systemError(shown));
  }
  if (S_ISLNK(old.st_mode)) return 0644;
  if (S_ISDIR(old.st_mode)) throw std::runtime_error(shown + " is a folder");
  if (!S_ISREG(old.st_mode)) throw std::runtime_error(shown + " is not a regular file");
  if ((old.st_mode & 0222) == 0) throw std::runtime_error(shown + " is read-only");
  if (::access(target.c_str(), W_OK) != 0) throw std::runtime_error(systemError(shown));
  return old.st_mode & 07777;
}

// The folder's entry opened if it is a regular file, not followed if a link; else an Fd
// that holds none.
Fd openRegular(int folder, const std::string& name) {
  Fd fd(::openat(folder, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return Fd(-1);
  return fd;
}

// A small regular file of the folder, not followed if a link; nothing when there is none.
std::optional<std::string> readSmall(int folder, std::string_view name, std::size_t limit) {
  const Fd fd = openRegular(folder, std::string(name));
  std::string bytes;
  if (fd.get() < 0 || readUpTo(fd.get(), limit, bytes) != ReadEnd::whole) return std::nullopt;
  return bytes;
}

// The intent record: each new file's name and its target's, every name ended by a NUL.
std::string intentText(const std::vector<std::pair<std::string, std::string>>& renames) {
  std::string text;
  for (const auto& [from, to] : renames) {
    text.append(from).push_back('\0');
    text.append(to).push_back('\0');
  }
  return text;
}

std::vector<std::pair<std::string, std::string>> parseIntent(std::string_view text) {
  std::vector<std::string> names;
  while (!text.empty()) {
    const std::size_t end = text.find('\0');
    if (end == std::string_view::npos) return {};
    names.emplace_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  if (names.size() % 2 != 0) return {};
  std::vector<std::pair<std::string, std::string>> renames;
  for (std::size_t i = 0; i < names.size(); i += 2) {
    // Only a writer's new file, onto a plain name of the folder: a record made by hand
    // can move nothing else.
    const std::string& from = names[i];
    const std::string& to = names[i + 1];
    if (!isTempName(from) || !Disk::validName(to) || isTempName(to) || to == kIntentName) return {};
    renames.emplace_back(from, to);
  }
  return renames;
}

// Under the folder lock: the renames of a set that a killed writer left half done, done.
// Returns the names put in place.
std::vector<std::string> finishIntent(const std::filesystem::path& root, int folder) {
  std::vector<std::string> finished;
  const std::optional<std::string> text = readSmall(folder, kIntentName, kIntentMaxBytes);
  struct stat info {};
  if (!text && ::fstatat(folder, std::string(kIntentName).c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return finished;
  if (text) {
    for (const auto& [from, to] : parseIntent(*text)) {
      struct stat file {};
      if (::fstatat(folder, from.c_str(), &file, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(file.st_mode)) continue;
      if (::rename((root / from).c_str(), (root / to).c_str()) == 0) finished.push_back(to);
    }
    if (!finished.empty() && ::fsync(folder) != 0) {
      // Kept: the next start tries again.
      return finished;
    }
  }
  ::unlink((root / kIntentName).c_str());
  return finished;
}

// Under the folder lock: the new files whose writer has gone. A writer holds its file's
// lock until the rename, so a file that can be locked has no writer left.
void removeStaleWrites(const std::filesystem::path& root, int folder) {
  for (const std::string& name : entries(root)) {
    if (!isTempName(name)) continue;
    const Fd fd = openRegular(folder, name);
    if (fd.get() < 0) continue;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) ::unlink((root / name).c_str());
  }
}

}  // namespace

Disk::Disk(std::filesystem::path root, Hooks hooks) : root_(std::move(root)) {
  if (hooks.newFileMade || hooks.folderLockBusy || hooks.betweenRenames) {
    hooks_ = std::make_shared<const Hooks>(std::move(hooks));
  }
  finishKilledWrites();
}

void Disk::finishKilledWrites() {
  const FolderLock lock(root_, hooks_.get());
  if (lock.folder() < 0) return;
  finishedAtStart_ = finishIntent(root_, lock.folder());
  removeStaleWrites(root_, lock.folder());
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
  const Fd folder = openFolder(root_);
  if (folder.get() < 0) return fail(std::strerror(errno));
  Lead lead = follow(folder.get(), path->filename().string());
  if (lead.kind == Lead::Kind::missing) return fail("no such file");
  if (lead.kind == Lead::Kind::outside) return fail("a link out of the disk folder");
  auto kind = [](const struct stat& info) {
    return S_ISDIR(info.st_mode) ? "a folder, not a file" : "not a regular file";
  };
  // A device is not even opened (that alone may do something); the type is looked at
  // again once open, and the opening neither blocks nor follows a link, so a FIFO or a
  // link put there meanwhile cannot hold the machine up or lead it out.
  if (!S_ISREG(lead.info.st_mode)) return fail(kind(lead.info));
  Fd fd(::openat(folder.get(), lead.entry.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0) return fail(std::strerror(errno));
  if (!S_ISREG(info.st_mode)) return fail(kind(info));
  if (static_cast<std::size_t>(info.st_size) > kMaxFileBytes) return fail("larger than 1 MiB");
  std::string bytes;
  switch (readUpTo(fd.get(), kMaxFileBytes, bytes)) {
    case ReadEnd::whole:
      return bytes;
    case ReadEnd::tooLarge:
      return fail("larger than 1 MiB");  // it grew while read
    case ReadEnd::failed:
      break;
  }
  return fail(std::strerror(errno));
}

Disk::Write Disk::beginWrite(std::string_view name) const {
  if (!validName(name)) throw std::runtime_error("bad file name");
  const std::string shown(name);
  const std::filesystem::path target = find(name).value_or(root_ / shown);
  const mode_t mode = replaceableMode(target, shown);

  const std::string failed = "cannot create a new file on the disk";
  std::string pattern = (root_ / ("." + shown + std::string(kTempMark) + "XXXXXX")).string();
  const FolderLock lock(root_, hooks_.get());
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) throw std::runtime_error(systemError(failed));
  Write write(pattern, target, fd, hooks_);
  if (hooks_ && hooks_->newFileMade) hooks_->newFileMade();
  if (::flock(fd, LOCK_EX) != 0 && errno != ENOLCK && errno != EOPNOTSUPP && errno != ENOSYS) {
    throw std::runtime_error(systemError(failed));
  }
  if (::fchmod(fd, mode) != 0) throw std::runtime_error(systemError(failed));
  return write;
}

Disk::Write::Write(std::filesystem::path temp, std::filesystem::path target, int fd, std::shared_ptr<const Hooks> hooks)
    : temp_(std::move(temp)), target_(std::move(target)), fd_(fd), hooks_(std::move(hooks)) {}

Disk::Write::Write(Write&& other) noexcept
    : temp_(std::move(other.temp_)),
      target_(std::move(other.target_)),
      fd_(std::exchange(other.fd_, -1)),
      prepared_(other.prepared_),
      data_(std::move(other.data_)),
      hooks_(std::move(other.hooks_)) {}

Disk::Write& Disk::Write::operator=(Write&& other) noexcept {
  if (this != &other) {
    close();
    temp_ = std::move(other.temp_);
    target_ = std::move(other.target_);
    fd_ = std::exchange(other.fd_, -1);
    prepared_ = other.prepared_;
    data_ = std::move(other.data_);
    hooks_ = std::move(other.hooks_);
  }
  return *this;
}

Disk::Write::~Write() { close(); }

// An uncommitted write takes its new file with it.
void Disk::Write::close() {
  if (fd_ < 0) return;
  ::unlink(temp_.c_str());
  ::close(fd_);
  fd_ = -1;
}

void Disk::Write::prepare() {
  if (fd_ < 0) throw std::runtime_error("file already closed");
  if (prepared_) return;
  const std::string what = "cannot write " + name();
  if (!writeAll(fd_, data_) || ::fsync(fd_) != 0) throw std::runtime_error(systemError(what));
  prepared_ = true;
  data_.clear();
}

void Disk::Write::commit() {
  std::vector<Write> one;
  one.push_back(std::move(*this));
  Disk::commitIn(one.front().target_.parent_path(), one.front().hooks_.get(), one);
}

void Disk::commit(std::vector<Write>& writes) const { commitIn(root_, hooks_.get(), writes); }

void Disk::commitIn(const std::filesystem::path& root, const Hooks* hooks, std::vector<Write>& writes) {
  if (writes.empty()) return;
  for (Write& write : writes) write.prepare();
  const FolderLock lock(root, hooks);
  // A set that a killed writer left half in place is finished first, so ours goes over
  // a whole one.
  if (lock.folder() >= 0) finishIntent(root, lock.folder());

  // Every target checked before any is replaced.
  for (const Write& write : writes) replaceableMode(write.target_, write.name());

  const bool together = writes.size() > 1;
  if (together) {
    std::vector<std::pair<std::string, std::string>> renames;
    renames.reserve(writes.size());
    for (const Write& write : writes) renames.emplace_back(write.temp_.filename().string(), write.name());
    const std::string what = "cannot write " + writes.front().name();
    std::string pattern = (root / (std::string(kIntentName) + std::string(kTempMark) + "XXXXXX")).string();
    const Fd record(::mkostemp(pattern.data(), O_CLOEXEC));
    if (record.get() < 0) throw std::runtime_error(systemError(what));
    if (!writeAll(record.get(), intentText(renames)) || ::fsync(record.get()) != 0 ||
        ::rename(pattern.c_str(), (root / kIntentName).c_str()) != 0) {
      const int error = errno;
      ::unlink(pattern.c_str());
      throw std::runtime_error(systemError(what, error));
    }
    syncFolder(lock.folder(), what);
  }

  for (std::size_t i = 0; i < writes.size(); ++i) {
    Write& write = writes[i];
    if (i > 0 && hooks != nullptr && hooks->betweenRenames) hooks->betweenRenames();
    // Renamed while still locked, so no start takes the finished file for a stale one.
    if (::rename(write.temp_.c_str(), write.target_.c_str()) != 0) {
      const std::string message = systemError("cannot write " + write.name());
      if (together) ::unlink((root / kIntentName).c_str());
      throw std::runtime_error(message);
    }
  }
  std::string closeError;
  for (Write& write : writes) {
    if (::close(write.fd_) != 0 && closeError.empty()) closeError = systemError("cannot write " + write.name());
    write.fd_ = -1;
  }
  syncFolder(lock.folder(), "cannot write " + writes.back().name());
  if (together) ::unlink((root / kIntentName).c_str());
  if (!closeError.empty()) throw std::runtime_error(closeError);
}

std::vector<Disk::Entry> Disk::list() const {
  std::vector<Entry> files;
  const Fd folder = openFolder(root_);
  if (folder.get() < 0) return files;
  for (const std::string& name : entries(root_)) {
    if (name.front() == '.' || !validName(name)) continue;
    const Lead lead = follow(folder.get(), name);
    if (lead.kind != Lead::Kind::file || !S_ISREG(lead.info.st_mode)) continue;
    files.push_back({name, static_cast<std::uintmax_t>(lead.info.st_size), lead.info.st_mtime});
  }
  // In the order of the names as DOS shows them, in capitals.
  std::sort(files.begin(), files.end(), [](const Entry& a, const Entry& b) {
    const std::string x = toUpper(a.name);
    const std::string y = toUpper(b.name);
    return x != y ? x < y : a.name < b.name;
  });
  return files;
}

Disk::Removal Disk::remove(std::string_view name) const {
  const auto path = find(name);
  if (!path) return Removal::missing;
  const Fd folder = openFolder(root_);
  if (folder.get() < 0) return Removal::missing;
  const Lead lead = follow(folder.get(), path->filename().string());
  if (lead.kind != Lead::Kind::file || !S_ISREG(lead.info.st_mode)) return Removal::missing;
  if ((lead.info.st_mode & 0222) == 0) return Removal::readOnly;
  if (::unlinkat(folder.get(), path->filename().c_str(), 0) != 0) {
    throw std::runtime_error(systemError("cannot remove " + std::string(name)));
  }
  return Removal::removed;
}

std::uintmax_t Disk::freeBytes() const {
  std::error_code ec;
  const std::filesystem::space_info space = std::filesystem::space(root_, ec);
  return ec ? 0 : space.available;
}

}  // namespace quirk
