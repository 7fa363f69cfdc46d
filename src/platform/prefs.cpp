/*
 * Keeps preferences in an in-memory map that SetBackend fills and Save hands over whole.
 * FolderPrefs writes the map to a temporary file, flushes it, moves the current good file to the
 * backup name and renames the new one into place. Load reads the main file first and the backup
 * second, which covers a stop at any point between those renames.
 */
#include "platform/prefs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/host.h"

namespace {
std::unique_ptr<PrefsBackend> gBackend;
std::map<std::string, std::string> gData;

// Creates the folder and its parents.
bool MakeDirs(const std::string& dir) {
  if (dir.empty()) return false;
  std::string cur;
  std::stringstream ss(dir);
  std::string part;
  // Splitting on '/' loses the leading slash, so an absolute path gets it back here. "/a//b" then
  // creates "/a" and "/a/b", the empty parts being skipped.
  if (dir[0] == '/') cur = "/";
  while (std::getline(ss, part, '/')) {
    if (part.empty()) continue;
    cur += part;
    if (mkdir(cur.c_str(), 0755) != 0 && errno != EEXIST) return false;
    cur += "/";
  }
  // EEXIST is also what mkdir gives when a plain file has the name, so the final path is checked
  // to be a folder.
  struct stat st {};
  return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A file that parses as an object of texts, or nothing.
bool ReadStore(const std::string& path, std::map<std::string, std::string>& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::stringstream buf;
  buf << f.rdbuf();
  return ParseStore(buf.str(), out);
}

bool WriteFully(int fd, const std::string& s) {
  size_t done = 0;
  while (done < s.size()) {
    // write may take only part of the data: if 60 of 100 bytes go out, the next turn starts at
    // byte 60 with 40 left. A call interrupted by a signal is retried.
    ssize_t n = ::write(fd, s.data() + done, s.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// A rename is a change to the folder, so the folder itself is flushed to make it last. This is
// best effort: a failure is not reported.
void SyncDir(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}
}  // namespace

std::string SerializeStore(const std::map<std::string, std::string>& all) {
  nlohmann::json doc = nlohmann::json::object();
  for (auto& [k, v] : all) doc[k] = v;
  return doc.dump();
}

bool ParseStore(const std::string& text, std::map<std::string, std::string>& out) {
  auto doc = nlohmann::json::parse(text, nullptr, false);
  if (!doc.is_object()) return false;
  // Collected aside and moved out only at the end, so a non-text value late in the object cannot
  // leave `out` half filled.
  std::map<std::string, std::string> m;
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    if (!it.value().is_string()) return false;
    m[it.key()] = it.value().get<std::string>();
  }
  out = std::move(m);
  return true;
}

FolderPrefs::FolderPrefs(std::string dir) : dir_(std::move(dir)) {}

std::string FolderPrefs::MainPath() const { return dir_ + "/prefs.json"; }
std::string FolderPrefs::BackupPath() const { return dir_ + "/prefs.json.bak"; }

std::map<std::string, std::string> FolderPrefs::Load() {
  std::map<std::string, std::string> m;
  if (ReadStore(MainPath(), m)) return m;
  if (ReadStore(BackupPath(), m)) {
    Log::WarnOnce("prefs-backup", "the save file was missing or damaged; using its backup");
    return m;
  }
  // With neither file readable, as on a first run, the store starts empty and nothing is logged.
  return {};
}

bool FolderPrefs::Store(const std::map<std::string, std::string>& all) {
  if (!MakeDirs(dir_)) return false;
  std::string text = SerializeStore(all);
  // In the same folder as the main file, because rename replaces atomically only within one file
  // system.
  std::string tmp = MainPath() + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  // The data is flushed before any rename, so the main name never points at contents that have not
  // reached the disk.
  bool ok = WriteFully(fd, text) && ::fsync(fd) == 0;
  ::close(fd);
  if (!ok) {
    ::unlink(tmp.c_str());
    return false;
  }
  if (crashBeforeRename) return true;
  // Keep the current good copy as the backup before it is replaced. A crash between the two
  // renames leaves no main file, and the loader then takes the backup.
  std::map<std::string, std::string> current;
  // Only a main file that parses becomes the backup; a damaged one would overwrite the last good
  // copy.
  if (ReadStore(MainPath(), current)) ::rename(MainPath().c_str(), BackupPath().c_str());
  // If this fails, the previous store may already be under the backup name, where Load finds it.
  if (::rename(tmp.c_str(), MainPath().c_str()) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  SyncDir(dir_);
  return true;
}

void Prefs::SetBackend(std::unique_ptr<PrefsBackend> b) {
  gBackend = std::move(b);
  // Replaces the whole map, so values set but not saved before a change of backend are dropped.
  gData = gBackend ? gBackend->Load() : std::map<std::string, std::string>{};
}

PrefsBackend* Prefs::backend() { return gBackend.get(); }

bool Prefs::HasKey(const std::string& key) { return gData.count(key) != 0; }

std::string Prefs::GetString(const std::string& key, const std::string& fallback) {
  auto it = gData.find(key);
  return it == gData.end() ? fallback : it->second;
}

void Prefs::SetString(const std::string& key, const std::string& value) { gData[key] = value; }

void Prefs::DeleteKey(const std::string& key) { gData.erase(key); }

void Prefs::Save() {
  // Without a backend the values live in memory only.
  if (!gBackend) return;
  // A failed store leaves gData untouched, and the next Save tries again with everything.
  if (!gBackend->Store(gData)) {
    std::string where;
    if (auto* f = dynamic_cast<FolderPrefs*>(gBackend.get())) where = " in " + f->dir();
    Log::WarnOnce("prefs-write", "cannot write the save" + where + "; progress is kept in memory for this session");
  }
}

std::string DefaultDataDir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A variable that is set but empty counts as unset. With neither variable usable, the result is
  // relative to the working directory.
  if (xdg && *xdg) return std::string(xdg) + "/nimbo";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/.local/share/nimbo";
  return ".nimbo";
}
