/*
 * Reads a whole file into a caller's string under a size cap, through a POSIX descriptor. The type
 * and size checks use the opened descriptor, not the path, so they apply to the very file that is
 * then read. On any result but Ok the string is left empty.
 */
#include "engine/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {
// Whole multiples of 2^20 read as MiB (1048576 is "1 MiB"); other sizes are given exactly in
// bytes.
std::string SizeText(size_t bytes) {
  if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}
}  // namespace

FileRead ReadWholeFile(const std::string& path, size_t maxBytes, std::string& out, std::string& why) {
  out.clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // A missing file is no fault (the first save), and says nothing: that allocates nothing.
    if (errno == ENOENT || errno == ENOTDIR) return FileRead::Missing;
    why = std::strerror(errno);
    return FileRead::Unreadable;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file";
    ::close(fd);
    return FileRead::Unreadable;
  }
  if (static_cast<uint64_t>(st.st_size) > maxBytes) {
    ::close(fd);
    why = "larger than " + SizeText(maxBytes);
    return FileRead::TooLarge;
  }
  // The size said; a file that grows meanwhile is read on, up to the cap.
  size_t have = 0;
  // The spare byte leaves room for the read that returns 0 at the end, so a file of unchanged size
  // needs no second resize.
  out.resize(static_cast<size_t>(st.st_size) + 1);
  for (;;) {
    if (have == out.size()) {
      // One byte past the cap is enough to prove the file too large, so the buffer never grows
      // beyond maxBytes + 1.
      if (have > maxBytes) break;
      out.resize(std::min(maxBytes + 1, have * 2 + 4096));
    }
    ssize_t n = ::read(fd, &out[have], out.size() - have);
    // A signal interrupted the read before any data came; try again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = std::strerror(errno);
      ::close(fd);
      out.clear();
      return FileRead::Unreadable;
    }
    if (n == 0) break;
    have += static_cast<size_t>(n);
  }
  ::close(fd);
  out.resize(have);
  if (have > maxBytes) {
    out.clear();
    why = "larger than " + SizeText(maxBytes);
    return FileRead::TooLarge;
  }
  return FileRead::Ok;
}

bool IsReadableFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  return ok;
}
