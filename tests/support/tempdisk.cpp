/*
 * Gives each test a uniquely named folder to serve as the disk, with whole-file reads and writes
 * in binary so that CR LF and other bytes stay as they are.
 */
#include "tests/support/tempdisk.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quirk::test {

TempDisk::TempDisk() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quirk-disk-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds the real name afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
  path_ = pattern;
}

TempDisk::~TempDisk() {
  std::error_code ec;
  // Removal needs owner rights on the folder, which a test may have taken away. Errors go to ec
  // because a destructor must not throw.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

void TempDisk::write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(path_ / name, std::ios::binary);
  out << bytes;
}

std::optional<std::string> TempDisk::read(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  // Tells a file that cannot be opened from an empty one, which slurp does not.
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace quirk::test
