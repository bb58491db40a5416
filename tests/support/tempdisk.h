#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace quirk::test {

// A fresh, empty disk folder that is removed again with the object.
class TempDisk {
 public:
  TempDisk();
  ~TempDisk();
  TempDisk(const TempDisk&) = delete;
  TempDisk& operator=(const TempDisk&) = delete;

  const std::filesystem::path& path() const { return path_; }
  void write(const std::string& name, const std::string& bytes) const;
  std::optional<std::string> read(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

// A whole file's bytes; "" when it cannot be read.
std::string slurp(const std::filesystem::path& path);

}  // namespace quirk::test
