#include "engine/prefs.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>

#include "engine/host.h"
#include "engine/json.h"
#include "engine/read_file.h"

namespace {
std::unique_ptr<PrefsBackend> gBackend;
PrefsMap gData;
// Entries made ready by Reserve for keys not yet set, with their room; setting such a key
// moves its entry in.
std::vector<PrefsMap::node_type> gSpares;
std::map<std::string, std::function<bool(const std::string&)>> gValidators;
std::map<std::string, Prefs::Merger> gMergers;
// Under each merged key: what this copy last read or wrote there.
PrefsMap gBase;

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

// A store file as it is on disk, read the way every untrusted file is (engine/read_file.h).
Read ReadStoreText(const std::string& path, std::string& text, std::string& why) {
  switch (ReadWholeFile(path, kPrefsMaxBytes, text, why)) {
    case FileRead::Ok: return Read::Ok;
    case FileRead::Missing: return Read::Missing;
    case FileRead::TooLarge: return Read::Damaged;
    case FileRead::Unreadable: return Read::Unreadable;
  }
  return Read::Unreadable;
}

// Reads a store file without believing it: at most kPrefsMaxBytes, a regular file only (a FIFO
// planted there must not hang the start), and it must parse as a store. `why` says what went
// wrong; `text` is what was read.
Read ReadStoreFile(const std::string& path, PrefsMap& out, std::string& why, std::string* text = nullptr) {
  std::string own;
  std::string& t = text ? *text : own;
  Read r = ReadStoreText(path, t, why);
  if (r != Read::Ok) return r;
  if (!ParseStore(t, out)) {
    why = t.empty() ? "it is empty" : "it is not a store";
    return Read::Damaged;
  }
  return Read::Ok;
}

bool WriteFully(FolderIo& io, int fd, const std::string& s) {
  size_t done = 0;
  while (done < s.size()) {
    ssize_t n = io.Write(fd, s.data() + done, s.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// The folder's entries (the renames) reach the disk; a file's fsync does not carry them.
bool SyncDir(FolderIo& io, const std::string& dir) {
  int fd = io.Open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return false;
  bool ok = io.Fsync(fd) == 0;
  io.Close(fd);
  return ok;
}

class SystemIo : public FolderIo {
 public:
  int Open(const char* path, int flags, int mode) override { return ::open(path, flags, mode); }
  ssize_t Write(int fd, const void* data, size_t bytes) override { return ::write(fd, data, bytes); }
  int Fsync(int fd) override { return ::fsync(fd); }
  int Close(int fd) override { return ::close(fd); }
  int Rename(const char* from, const char* to) override { return ::rename(from, to); }
  int Link(const char* from, const char* to) override { return ::link(from, to); }
  int Unlink(const char* path) override { return ::unlink(path); }
};
}  // namespace

FolderIo& FolderIo::System() {
  static SystemIo io;
  return io;
}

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

FolderPrefs::FolderPrefs(std::string dir, FolderIo& io)
    : io_(io),
      dir_(std::move(dir)),
      mainPath_(dir_ + "/prefs.json"),
      backupPath_(dir_ + "/prefs.json.bak"),
      tempPath_(dir_ + "/prefs.json.tmp"),
      backupTempPath_(dir_ + "/prefs.json.bak.tmp"),
      lockPath_(dir_ + "/prefs.lock") {
  // Room for a store of a few records; a larger one grows it once.
  text_.reserve(4096);
  last_.reserve(4096);
  disk_.reserve(4097);
  why_.reserve(128);
}

FolderPrefs::~FolderPrefs() {
  if (lockFd_ >= 0) io_.Close(lockFd_);
}

std::string FolderPrefs::MainPath() const { return mainPath_; }
std::string FolderPrefs::BackupPath() const { return backupPath_; }

namespace {
void SetWhy(std::string& why, const char* what, int err) {
  why = what;
  if (err) {
    why += " (";
    why += std::strerror(err);
    why += ")";
  }
}
}  // namespace

void FolderPrefs::Prepare() {
  // Judged from the text Load read, not from the disk again: a file another copy of the game
  // stored since is no longer that text, and the first store reads and merges with it.
  lastWhole_ = false;
  if (!lastKnown_ || readOnly_) return;
  PrefsMap main;
  lastWhole_ = ParseStore(last_, main) && Prefs::IsComplete(main);
}

PrefsMap FolderPrefs::Load() {
  lastKnown_ = lastWhole_ = false;
  older_.clear();
  readOnly_ = false;
  PrefsMap main, backup;
  std::string whyMain, whyBackup;
  Read m = ReadStoreFile(MainPath(), main, whyMain, &last_);
  Read b = ReadStoreFile(BackupPath(), backup, whyBackup);
  lastKnown_ = m == Read::Ok;
  if (lastKnown_) lastWhole_ = Prefs::IsComplete(main);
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

bool FolderPrefs::Lock() {
  // The file is kept open for the session; one removed or replaced behind it is opened again,
  // so that two copies never hold locks on two different files.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (lockFd_ < 0) lockFd_ = io_.Open(lockPath_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (lockFd_ < 0) {
      SetWhy(why_, "cannot open the lock file", errno);
      return false;
    }
    const auto start = std::chrono::steady_clock::now();
    while (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) {
        SetWhy(why_, "cannot lock the folder", errno);
        return false;
      }
      if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(lockWaitMs)) {
        SetWhy(why_, "another copy of the game kept the folder locked", 0);
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    struct stat held {}, there {};
    if (::fstat(lockFd_, &held) == 0 && ::stat(lockPath_.c_str(), &there) == 0 && held.st_dev == there.st_dev && held.st_ino == there.st_ino)
      return true;
    io_.Close(lockFd_);
    lockFd_ = -1;
  }
  SetWhy(why_, "the lock file keeps being replaced", 0);
  return false;
}

void FolderPrefs::Unlock() {
  if (lockFd_ >= 0) ::flock(lockFd_, LOCK_UN);
}

bool FolderPrefs::KeepBackup() {
  // A second name for the current file, put in place of the old backup in one rename: the
  // main file stays where it is until the new one replaces it.
  if (io_.Unlink(backupTempPath_.c_str()) != 0 && errno != ENOENT) return false;
  if (io_.Link(mainPath_.c_str(), backupTempPath_.c_str()) == 0) {
    if (io_.Rename(backupTempPath_.c_str(), backupPath_.c_str()) == 0) return true;
    const int err = errno;
    io_.Unlink(backupTempPath_.c_str());
    errno = err;
    return false;
  }
  // A file system with no hard links: the main file moves over, and until the new one is in
  // place the loader takes the backup.
  if (errno == EPERM || errno == ENOTSUP || errno == EOPNOTSUPP || errno == EMLINK)
    return io_.Rename(mainPath_.c_str(), backupPath_.c_str()) == 0;
  return false;
}

bool FolderPrefs::Store(const PrefsMap& all) {
  merged_.clear();
  why_.clear();
  if (readOnly_) {
    why_ = "its main file cannot be read";
    return false;
  }
  struct stat ds {};
  if (!(::stat(dir_.c_str(), &ds) == 0 && S_ISDIR(ds.st_mode)) && !MakeDirs(dir_)) {
    SetWhy(why_, "cannot make the folder", errno);
    return false;
  }
  if (!Lock()) return false;
  const bool ok = Write(all);
  Unlock();
  return ok;
}

bool FolderPrefs::Write(const PrefsMap& all) {
  // What the main file holds now, and whether it is whole (which decides whether it becomes
  // the backup). Unless it is the file this store last saw, another copy of the game may have
  // written it, and its values are merged with.
  // The text is read into a kept buffer and compared with the one this store last read or
  // wrote, which allocates nothing while they are the same.
  PrefsMap current, previous;
  std::string why;
  bool mainWhole = false, same = false;
  Read m = ReadStoreText(mainPath_, disk_, why);
  if (m == Read::Ok && lastKnown_ && disk_ == last_) {
    same = true;
    mainWhole = lastWhole_;
  } else if (m == Read::Ok) {
    if (ParseStore(disk_, current)) {
      mainWhole = Prefs::IsComplete(current);
    } else {
      m = Read::Damaged;
    }
  }
  lastKnown_ = false;
  if (m == Read::Unreadable) {
    readOnly_ = true;
    why_ = "its main file cannot be read";
    Log::WarnOnce("prefs-unreadable", "cannot read " + MainPath() + " (" + why + "); it is left as it is and nothing is saved this session");
    return false;
  }
  const PrefsMap* out = &all;
  if (m == Read::Ok && !same && Prefs::MergeStored(current, all, merged_)) out = &merged_;
  SerializeStoreTo(*out, text_);
  const std::string& tmp = tempPath_;
  // A temporary file left by a crash goes first; unlink removes a planted link itself, never
  // what it points to, and the new file is created afresh or not at all.
  if (io_.Unlink(tmp.c_str()) != 0 && errno != ENOENT) {
    SetWhy(why_, "cannot remove the stale temporary file", errno);
    Log::WarnOnce("prefs-tmp", "cannot remove the stale " + tmp + " (" + std::strerror(errno) + ")");
    merged_.clear();
    return false;
  }
  int fd = io_.Open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    SetWhy(why_, "cannot create the temporary file", errno);
    merged_.clear();
    return false;
  }
  // The record reaches the disk before its name does.
  bool ok = WriteFully(io_, fd, text_);
  if (ok && io_.Fsync(fd) != 0) ok = false;
  int err = ok ? 0 : errno;
  if (io_.Close(fd) != 0 && ok) ok = false, err = errno;
  if (!ok) {
    SetWhy(why_, "cannot write the temporary file", err);
    io_.Unlink(tmp.c_str());
    merged_.clear();
    return false;
  }
  if (crashBeforeRename) return true;
  // Keep the current copy as the backup before it is replaced, unless it is damaged and the
  // backup is whole: the newest complete copy on disk is never the one that goes.
  bool rotate = false;
  if (m == Read::Ok) rotate = mainWhole || !(ReadStoreFile(backupPath_, previous, why) == Read::Ok && Prefs::IsComplete(previous));
  if (rotate && !KeepBackup())
    Log::WarnOnce("prefs-rotate", "cannot keep the previous save as " + BackupPath() + " (" + std::strerror(errno) + "); saving without a backup");
  if (io_.Rename(tmp.c_str(), mainPath_.c_str()) != 0) {
    SetWhy(why_, "cannot put the new file in place", errno);
    io_.Unlink(tmp.c_str());
    merged_.clear();
    return false;
  }
  if (!SyncDir(io_, dir_))
    Log::WarnOnce("prefs-sync", "cannot sync " + dir_ + " (" + std::strerror(errno) + "); a power cut now may cost the last save");
  last_ = text_;
  lastKnown_ = true;
  lastWhole_ = Prefs::IsComplete(*out);
  return true;
}

void Prefs::SetBackend(std::unique_ptr<PrefsBackend> b) {
  gBackend = std::move(b);
  gData = gBackend ? gBackend->Load() : PrefsMap{};
  gSpares.clear();
  // A new store: what it holds is what this copy read.
  for (auto& [k, base] : gBase) {
    auto it = gData.find(k);
    base = it == gData.end() ? std::string() : it->second;
  }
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
    if (auto* f = dynamic_cast<FolderPrefs*>(gBackend.get())) where = " in " + f->dir() + (f->why().empty() ? "" : ": " + f->why());
    Log::WarnOnce("prefs-write", "cannot write the save" + where + "; progress is kept in memory for this session");
    return;
  }
  // What another copy of the game stored is now this copy's too.
  for (const auto& [k, v] : gBackend->Merged()) {
    auto it = gData.find(k);
    if (it == gData.end()) gData.emplace(k, v);
    else if (it->second != v) it->second = v;
  }
  for (auto& [k, base] : gBase) {
    auto it = gData.find(k);
    if (it != gData.end()) base = it->second;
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

void Prefs::ClearValidators() {
  gValidators.clear();
  gMergers.clear();
  gBase.clear();
}

void Prefs::SetMerger(const std::string& key, Merger merge) {
  gMergers[key] = std::move(merge);
  std::string& base = gBase[key];
  auto it = gData.find(key);
  base = it == gData.end() ? std::string() : it->second;
  // Room for what the key will hold, so that keeping it allocates nothing.
  size_t room = it == gData.end() ? 0 : it->second.capacity();
  for (auto& n : gSpares)
    if (n.key() == key) room = std::max(room, n.mapped().capacity());
  base.reserve(std::max<size_t>(room, 256));
}

bool Prefs::MergeStored(const PrefsMap& stored, const PrefsMap& mine, PrefsMap& out) {
  // A merged key is merged whenever the other copy changed it since this one read it, even to
  // the very text this copy holds: the same counts reached by two roads are not one road.
  auto changedThere = [](const std::string& k, const std::string& v) {
    auto base = gBase.find(k);
    return gMergers.count(k) && base != gBase.end() && base->second != v;
  };
  bool differs = false;
  for (const auto& [k, v] : stored) differs |= !mine.count(k) || changedThere(k, v);
  if (!differs) return false;
  out = mine;
  for (const auto& [k, v] : stored) {
    auto own = out.find(k);
    if (own == out.end()) {
      // A key only the other copy writes (its window, say) stays.
      out.emplace(k, v);
    } else if (changedThere(k, v)) {
      std::string merged;
      if (gMergers[k](gBase[k], own->second, v, merged)) own->second = std::move(merged);
    }
  }
  return true;
}

const std::string* Prefs::Find(const std::string& key) {
  auto it = gData.find(key);
  return it == gData.end() ? nullptr : &it->second;
}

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
