#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quirk {

// The machine's current directory. Names match regardless of case, as on DOS; a name
// with a path separator or a drive is refused, so a program stays in its folder.
class Disk final {
 public:
  // The largest file the programs may open for reading.
  static constexpr std::size_t kMaxFileBytes = 1024 * 1024;

  // Removes the new files that writers killed part-way left behind (see Write).
  explicit Disk(std::filesystem::path root);

  const std::filesystem::path& root() const { return root_; }

  static bool validName(std::string_view name);
  // What the name stands for, whatever its case: of the folder's entries that match,
  // the first in byte order ("SETUP.DAT" before "setup.dat"), for reading and writing
  // alike, so every spelling of a name means the same entry.
  std::optional<std::filesystem::path> find(std::string_view name) const;
  // Whether the name stands for a file the programs can open for reading.
  bool exists(std::string_view name) const { return read(name).has_value(); }
  // The whole file; nothing when it is missing, not a regular file (a folder, a FIFO, a
  // device), larger than kMaxFileBytes or unreadable, with the reason when asked for.
  std::optional<std::string> read(std::string_view name, std::string* reason = nullptr) const;

  // A file being written whole: the bytes go to a new file beside the old one, which is
  // renamed over it on commit, so a failed write leaves the old contents. A link of that
  // name is replaced, not followed; a file replaced keeps its permissions. Dropping an
  // uncommitted write removes the new file. The new file is named ".NAME.quirk-XXXXXX"
  // and locked while its writer lives, which tells a killed writer's file from a live one.
  class Write final {
   public:
    Write(const Write&) = delete;
    Write& operator=(const Write&) = delete;
    Write(Write&& other) noexcept;
    Write& operator=(Write&& other) = delete;
    ~Write();

    void append(std::string_view bytes) { data_.append(bytes); }
    // Writes, syncs, renames and syncs the folder; throws std::runtime_error saying
    // what failed.
    void commit();

   private:
    friend class Disk;
    Write(std::filesystem::path temp, std::filesystem::path target, int fd);

    std::filesystem::path temp_;
    std::filesystem::path target_;
    int fd_ = -1;
    std::string data_;
  };

  // Creates the new file at once, so an unwritable disk, or a file there that may not
  // be written (read-only), shows at the opening. Throws std::runtime_error.
  Write beginWrite(std::string_view name) const;

  // A file of the folder, as DIR shows it.
  struct Entry {
    std::string name;
    std::uintmax_t size = 0;
    std::time_t modified = 0;
  };
  // The regular files that a name can reach, in name order; hidden (dot) files are
  // left out, and so are the temporary files of a write.
  std::vector<Entry> list() const;
  // Removes the file the name stands for: false when there is none. Throws
  // std::runtime_error when it cannot be removed.
  bool remove(std::string_view name) const;
  // What the host's file system has left for the folder.
  std::uintmax_t freeBytes() const;

 private:
  void removeStaleWrites() const;

  std::filesystem::path root_;
};

}  // namespace quirk
