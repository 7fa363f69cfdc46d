#include "engine/prefs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>

#include "engine/host.h"
#include "engine/json.h"

namespace {
std::unique_ptr<PrefsBackend> gBackend;
PrefsMap gData;
// Entries made ready by Reserve for keys not yet set, with their room; setting such a key
// moves its entry in.
std::vector<PrefsMap::node_type> gSpares;
std::map<std::string, std::function<bool(const std::string&)>> gValidators;

// Creates the folder and its parents.
bool MakeDirs(const std::string& dir) {
  if (dir.empty()) return false;
  std::string cur;
  size_t at = 0;
  if (dir[0] == '/') cur = "/";
  while (at <= dir.size()) {
    size_t slash = dir.find('/', at);
    if (slash == std::string::npos) slash = dir.size();
    std::string part = dir.substr(at, slash - at);
    at = slash + 1;
    if (part.empty()) continue;
    cur += part;
    if (mkdir(cur.c_str(), 0755) != 0 && errno != EEXIST) return false;
    cur += "/";
  }
  struct stat st {};
  return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

enum class Read { Ok, Missing, Damaged, Unreadable };

// Reads a store file without believing it: at most kPrefsMaxBytes, a regular file only (a FIFO
// planted there must not hang the start), and it must parse as a store. `why` says what went
// wrong.
Read ReadStoreFile(const std::string& path, PrefsMap& out, std::string& why, struct stat* info = nullptr) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return Read::Missing;
    why = std::strerror(errno);
    return Read::Unreadable;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file";
    ::close(fd);
    return Read::Unreadable;
  }
  if (static_cast<uint64_t>(st.st_size) > kPrefsMaxBytes) {
    ::close(fd);
    why = "larger than " + std::to_string(kPrefsMaxBytes >> 20) + " MiB";
    return Read::Damaged;
  }
  if (info) *info = st;
  std::string text;
  char buf[16384];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = std::strerror(errno);
      ::close(fd);
      return Read::Unreadable;
    }
    if (n == 0) break;
    text.append(buf, static_cast<size_t>(n));
    if (text.size() > kPrefsMaxBytes) {
      ::close(fd);
      why = "larger than " + std::to_string(kPrefsMaxBytes >> 20) + " MiB";
      return Read::Damaged;
    }
  }
  ::close(fd);
  if (!ParseStore(text, out)) {
    why = text.empty() ? "it is empty" : "it is not a store";
    return Read::Damaged;
  }
  return Read::Ok;
}

bool WriteFully(int fd, const std::string& s) {
  size_t done = 0;
  while (done < s.size()) {
    ssize_t n = ::write(fd, s.data() + done, s.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

void SyncDir(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}
}  // namespace

std::string SerializeStore(const PrefsMap& all) {
  std::string out;
  SerializeStoreTo(all, out);
  return out;
}

void SerializeStoreTo(const PrefsMap& all, std::string& out) {
  out.clear();
  out += '{';
  for (auto& [k, v] : all) {
    if (out.size() > 1) out += ',';
    JsonQuoteTo(out, k);
    out += ':';
    JsonQuoteTo(out, v);
  }
  out += '}';
}

void AssignStore(PrefsMap& to, const PrefsMap& from) {
  bool sameKeys = to.size() == from.size();
  auto b = from.begin();
  for (auto a = to.begin(); sameKeys && a != to.end(); ++a, ++b) sameKeys = a->first == b->first;
  if (!sameKeys) {
    to = from;
    return;
  }
  b = from.begin();
  for (auto& [k, v] : to) v = (b++)->second;
}

bool ParseStore(const std::string& text, PrefsMap& out) {
  // A store is one level deep; the limits keep a hostile file from costing the parser memory.
  if (!JsonWithinLimits(text, kPrefsMaxBytes)) return false;
  JsonReader r;
  if (!r.Parse(text)) return false;
  PrefsMap m;
  for (const std::string& k : r.Keys()) {
    std::string v;
    if (!r.GetText(k.c_str(), v) || !r.Has(k.c_str())) return false;
    // A key holding anything but a text makes the whole store unreadable.
    m[k] = std::move(v);
  }
  out = std::move(m);
  return true;
}

FolderPrefs::FolderPrefs(std::string dir)
    : dir_(std::move(dir)), mainPath_(dir_ + "/prefs.json"), backupPath_(dir_ + "/prefs.json.bak"), tempPath_(dir_ + "/prefs.json.tmp") {
  // Room for a store of a few records; a larger one grows it once.
  text_.reserve(4096);
}

std::string FolderPrefs::MainPath() const { return mainPath_; }
std::string FolderPrefs::BackupPath() const { return backupPath_; }

namespace {
bool SameFile(const struct stat& st, unsigned long long dev, unsigned long long ino, long long size, long long ms, long long mns,
              long long cs, long long cns) {
  return st.st_dev == dev && st.st_ino == ino && st.st_size == size && st.st_mtim.tv_sec == ms && st.st_mtim.tv_nsec == mns &&
         st.st_ctim.tv_sec == cs && st.st_ctim.tv_nsec == cns;
}
}  // namespace

void FolderPrefs::Remember(bool whole) {
  // Called with the main file just read or just written; what is at the path now is taken
  // as that file only if it is the inode that was read or written (the caller checks).
  struct stat st {};
  seen_.known = false;
  if (::stat(mainPath_.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  seen_ = {true, whole, static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino),
           static_cast<long long>(st.st_size), static_cast<long long>(st.st_mtim.tv_sec), static_cast<long long>(st.st_mtim.tv_nsec),
           static_cast<long long>(st.st_ctim.tv_sec), static_cast<long long>(st.st_ctim.tv_nsec)};
}

void FolderPrefs::Prepare() {
  seen_.known = false;
  if (readOnly_) return;
  PrefsMap main;
  std::string why;
  struct stat read {};
  if (ReadStoreFile(mainPath_, main, why, &read) != Read::Ok) return;
  const bool whole = Prefs::IsComplete(main);
  Remember(whole);
  // A file replaced between the read and the look is not the one judged.
  if (seen_.known && (seen_.dev != static_cast<unsigned long long>(read.st_dev) || seen_.ino != static_cast<unsigned long long>(read.st_ino)))
    seen_.known = false;
}

PrefsMap FolderPrefs::Load() {
  seen_.known = false;
  older_.clear();
  readOnly_ = false;
  PrefsMap main, backup;
  std::string whyMain, whyBackup;
  Read m = ReadStoreFile(MainPath(), main, whyMain);
  Read b = ReadStoreFile(BackupPath(), backup, whyBackup);
  switch (m) {
    case Read::Ok:
      if (b == Read::Ok) older_.push_back({BackupPath(), backup});
      return main;
    case Read::Unreadable:
      // Whatever it holds may be newer than the backup, so it is never written over.
      readOnly_ = true;
      Log::WarnOnce("prefs-unreadable", "cannot read " + MainPath() + " (" + whyMain + "); it is left as it is and nothing is saved this session" +
                                            (b == Read::Ok ? "; playing on from its backup" : "; playing on from a fresh record"));
      return b == Read::Ok ? backup : PrefsMap{};
    case Read::Missing:
    case Read::Damaged: {
      std::string what = m == Read::Missing ? MainPath() + " is missing" : MainPath() + " is damaged (" + whyMain + ")";
      if (b == Read::Ok) {
        Log::WarnOnce("prefs-backup", what + "; using its backup " + BackupPath());
        return backup;
      }
      if (m == Read::Damaged || b != Read::Missing)
        Log::WarnOnce("prefs-lost", what + " and there is no readable backup" + (b == Read::Missing ? "" : " (" + whyBackup + ")") +
                                        "; starting from a fresh record");
      return {};
    }
  }
  return {};
}

bool FolderPrefs::Store(const PrefsMap& all) {
  if (readOnly_) return false;
  struct stat ds {};
  if (!(::stat(dir_.c_str(), &ds) == 0 && S_ISDIR(ds.st_mode)) && !MakeDirs(dir_)) return false;
  SerializeStoreTo(all, text_);
  const std::string& tmp = tempPath_;
  // A temporary file left by a crash goes first; unlink removes a planted link itself, never
  // what it points to, and the new file is created afresh or not at all.
  if (::unlink(tmp.c_str()) != 0 && errno != ENOENT) {
    Log::WarnOnce("prefs-tmp", "cannot remove the stale " + tmp + " (" + std::strerror(errno) + ")");
    return false;
  }
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = WriteFully(fd, text_) && ::fsync(fd) == 0;
  struct stat written {};
  ok = ok && ::fstat(fd, &written) == 0;
  ok = ::close(fd) == 0 && ok;
  if (!ok) {
    ::unlink(tmp.c_str());
    return false;
  }
  if (crashBeforeRename) return true;
  // Keep the current copy as the backup before it is replaced, unless it is damaged and the
  // backup is whole: the newest complete copy on disk is never the one that goes. A crash
  // between the two renames leaves no main file, and the loader then takes the backup.
  PrefsMap current, previous;
  std::string why;
  Read m;
  bool mainWhole = false;
  struct stat now {};
  if (seen_.known && ::stat(mainPath_.c_str(), &now) == 0 &&
      SameFile(now, seen_.dev, seen_.ino, seen_.size, seen_.mtimeSec, seen_.mtimeNsec, seen_.ctimeSec, seen_.ctimeNsec)) {
    m = Read::Ok;
    mainWhole = seen_.whole;
  } else {
    m = ReadStoreFile(mainPath_, current, why);
    mainWhole = m == Read::Ok && Prefs::IsComplete(current);
  }
  seen_.known = false;
  if (m == Read::Unreadable) {
    ::unlink(tmp.c_str());
    readOnly_ = true;
    Log::WarnOnce("prefs-unreadable", "cannot read " + MainPath() + " (" + why + "); it is left as it is and nothing is saved this session");
    return false;
  }
  bool rotate = false;
  if (m == Read::Ok) rotate = mainWhole || !(ReadStoreFile(backupPath_, previous, why) == Read::Ok && Prefs::IsComplete(previous));
  if (rotate && ::rename(mainPath_.c_str(), backupPath_.c_str()) != 0)
    Log::WarnOnce("prefs-rotate", "cannot keep the previous save as " + BackupPath() + " (" + std::strerror(errno) + "); saving without a backup");
  if (::rename(tmp.c_str(), mainPath_.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  SyncDir(dir_);
  Remember(Prefs::IsComplete(all));
  if (seen_.known && (seen_.dev != static_cast<unsigned long long>(written.st_dev) || seen_.ino != static_cast<unsigned long long>(written.st_ino)))
    seen_.known = false;
  return true;
}

void Prefs::SetBackend(std::unique_ptr<PrefsBackend> b) {
  gBackend = std::move(b);
  gData = gBackend ? gBackend->Load() : PrefsMap{};
  gSpares.clear();
}

PrefsBackend* Prefs::backend() { return gBackend.get(); }


std::string Prefs::GetString(const std::string& key, const std::string& fallback) {
  auto it = gData.find(key);
  return it == gData.end() ? fallback : it->second;
}

void Prefs::SetString(const std::string& key, const std::string& value) {
  auto it = gData.find(key);
  if (it == gData.end()) {
    auto spare = std::find_if(gSpares.begin(), gSpares.end(), [&](const PrefsMap::node_type& n) { return n.key() == key; });
    if (spare != gSpares.end()) {
      it = gData.insert(std::move(*spare)).position;
      gSpares.erase(spare);
    } else {
      it = gData.emplace(key, std::string()).first;
    }
  }
  it->second = value;
}

void Prefs::Reserve(const std::string& key, size_t bytes) {
  if (auto it = gData.find(key); it != gData.end()) {
    it->second.reserve(bytes);
    return;
  }
  for (auto& n : gSpares)
    if (n.key() == key) {
      n.mapped().reserve(bytes);
      return;
    }
  PrefsMap one;
  one.emplace(key, std::string()).first->second.reserve(bytes);
  gSpares.push_back(one.extract(one.begin()));
}


void Prefs::Save() {
  if (!gBackend || !gBackend->Writable()) return;
  if (!gBackend->Store(gData)) {
    std::string where;
    if (auto* f = dynamic_cast<FolderPrefs*>(gBackend.get())) where = " in " + f->dir();
    Log::WarnOnce("prefs-write", "cannot write the save" + where + "; progress is kept in memory for this session");
  }
}

void Prefs::SetValidator(const std::string& key, std::function<bool(const std::string&)> complete) {
  auto& check = gValidators[key] = std::move(complete);
  if (gBackend) gBackend->Prepare();
  auto it = gData.find(key);
  if ((it != gData.end() && check(it->second)) || !gBackend) return;
  for (const auto& copy : gBackend->Older()) {
    auto o = copy.data.find(key);
    if (o == copy.data.end() || !check(o->second)) continue;
    Log::WarnOnce("prefs-older:" + key, "the saved \"" + key + "\" in " + gBackend->Name() + (it == gData.end() ? " is missing" : " is damaged") +
                                            "; using the one in " + copy.name);
    gData[key] = o->second;
    return;
  }
}

void Prefs::ClearValidators() { gValidators.clear(); }

bool Prefs::IsComplete(const PrefsMap& all) {
  for (const auto& [key, check] : gValidators) {
    auto it = all.find(key);
    if (it == all.end() || !check(it->second)) return false;
  }
  return true;
}

std::string DefaultDataDir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg) return std::string(xdg) + "/nimbo";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/.local/share/nimbo";
  return ".nimbo";
}
