#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quirk {

// The machine's current directory. Names match regardless of case, as on DOS; a name
// with a path separator or a drive is refused, so a program stays in its folder.
//
// The folder is a boundary for reading too: a symbolic link in it stands for a file only
// when it leads, by a bare name or a path into this same folder (at most a few links in
// a row), to a regular file of the folder. Any other link is as no file at all: it is not
// read, listed or removed.
class Disk final {
 public:
  // The largest file the programs may open for reading.
  static constexpr std::size_t kMaxFileBytes = 1024 * 1024;

  // Steps of the writers where a test may stop a process or hold a thread; none is set
  // in the product.
  struct Hooks {
    std::function<void()> newFileMade;     // a writer's new file exists, not yet locked
    std::function<void()> folderLockBusy;  // another writer or start holds the folder; this one waits
    std::function<void()> betweenRenames;  // files committed together: one is in place, the next not yet
  };

  // Finishes what writers killed part-way left: a set of files committed together but
  // killed between its renames is put in place whole (see commit), and the new files of
  // writers killed before that are removed.
  explicit Disk(std::filesystem::path root, Hooks hooks = {});

  const std::filesystem::path& root() const { return root_; }
  // The names the start put in place for a killed writer, in its order; empty mostly.
  const std::vector<std::string>& finishedAtStart() const { return finishedAtStart_; }

  static bool validName(std::string_view name);
  // What the name stands for, whatever its case: of the folder's entries that match,
  // the first in byte order ("SETUP.DAT" before "setup.dat"), for reading and writing
  // alike, so every spelling of a name means the same entry.
  std::optional<std::filesystem::path> find(std::string_view name) const;
  // Whether the name stands for a file the programs can open for reading.
  bool exists(std::string_view name) const { return read(name).has_value(); }
  // The whole file; nothing when it is missing, a link out of the folder, not a regular
  // file (a folder, a FIFO, a device), larger than kMaxFileBytes or unreadable, with the
  // reason when asked for.
  std::optional<std::string> read(std::string_view name, std::string* reason = nullptr) const;

  // A file being written whole: the bytes go to a new file beside the old one, which is
  // renamed over it on commit, so a failed write leaves the old contents. A link of that
  // name is replaced, not followed; a file replaced keeps its permissions. Dropping an
  // uncommitted write removes the new file. The new file is named ".NAME.quirk-XXXXXX"
  // and locked while its writer lives, which tells a killed writer's file from a live one;
  // it is made and locked under the folder's lock, so no start sees it unlocked.
  class Write final {
   public:
    Write(const Write&) = delete;
    Write& operator=(const Write&) = delete;
    Write(Write&& other) noexcept;
    Write& operator=(Write&& other) noexcept;
    ~Write();

    void append(std::string_view bytes) { data_.append(bytes); }
    // Writes the bytes out and syncs them: the new file is whole, the old one still in
    // place. Throws std::runtime_error saying what failed.
    void prepare();
    // Prepares it and puts it in place alone (Disk::commit with this one file).
    void commit();
    // The name as the file is written: the old file's spelling, else the one asked for.
    std::string name() const { return target_.filename().string(); }

   private:
    friend class Disk;
    Write(std::filesystem::path temp, std::filesystem::path target, int fd, std::shared_ptr<const Hooks> hooks);
    void close();

    std::filesystem::path temp_;
    std::filesystem::path target_;
    int fd_ = -1;
    bool prepared_ = false;
    std::string data_;
    std::shared_ptr<const Hooks> hooks_;
  };

  // Creates the new file at once, so an unwritable disk, or a file there that may not be
  // replaced (read-only, a folder), shows at the opening. Throws std::runtime_error.
  Write beginWrite(std::string_view name) const;

  // Puts the files in place together, in their order, or none of them: each prepared,
  // then under the folder's lock every target checked again, an intent record written,
  // the renames, the record removed. A process killed between the renames leaves the
  // record, and the next start (or commit) on the folder finishes the renames, so the
  // files on the disk are always one writer's set. Throws std::runtime_error naming the
  // file that failed; a check that fails replaces nothing.
  void commit(std::vector<Write>& writes) const;

  // A file of the folder, as DIR shows it.
  struct Entry {
    std::string name;
    std::uintmax_t size = 0;
    std::time_t modified = 0;
  };
  // The regular files that a name can reach, in name order; hidden (dot) files are
  // left out, and so are the temporary files of a write and links out of the folder.
  std::vector<Entry> list() const;

  enum class Removal { removed, missing, readOnly };
  // Removes the entry the name stands for (a link, not what it leads to); missing when
  // there is none, readOnly for a file nobody may write, as DOS's read-only attribute.
  // Throws std::runtime_error when it cannot be removed.
  Removal remove(std::string_view name) const;
  // What the host's file system has left for the folder.
  std::uintmax_t freeBytes() const;

 private:
  void finishKilledWrites();
  static void commitIn(const std::filesystem::path& root, const Hooks* hooks, std::vector<Write>& writes);

  std::filesystem::path root_;
  std::shared_ptr<const Hooks> hooks_;
  std::vector<std::string> finishedAtStart_;
};

}  // namespace quirk
