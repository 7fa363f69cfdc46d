#pragma once
// A folder of one test's own: made fresh under the system's temporary folder ($TMPDIR when set)
// with a name no other run can take (mkdtemp), and removed with everything in it when it goes.
// Tests, benchmarks and fuzz targets all make theirs here.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

class TempDir {
 public:
  // `tag` names what the folder is for, so one left by a crash says whose it is.
  explicit TempDir(const std::string& tag = "test") {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) return;
    std::string name = (base / ("nimbo-" + tag + "-XXXXXX")).string();
    if (const char* made = ::mkdtemp(name.data())) path_ = made;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // Empty when no folder could be made.
  const std::string& path() const { return path_; }
  // A file or folder inside it.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};
