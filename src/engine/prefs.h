#pragma once
// The key-to-text preferences store. Reads and writes go to memory; Save hands the whole
// store to the backend, which keeps it where it survives the process:
//   the desktop and headless backends: a folder with one JSON file, replaced atomically
//   (temporary file, flush, rename) with the previous good copy kept as a backup;
//   the browser: localStorage.
// A backend that cannot write keeps the game playing on its memory copy and says so once.
//
// Whoever owns a key may say which of its texts are complete (the game: a save text that reads
// as a record). A damaged value then never wins over a complete one in an older copy on disk,
// and the folder never rotates a damaged store over a backup whose values are all complete.
//
// Two copies of the game may share one folder (two windows). The owner of a key may also say
// how its texts merge: every store then reads what is stored under a lock on the folder, and
// where the other copy wrote since this one last read or wrote, the key's text becomes the
// merge of the two, which this copy goes on from.
#include <sys/types.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using PrefsMap = std::map<std::string, std::string>;

class PrefsBackend {
 public:
  virtual ~PrefsBackend() = default;
  virtual PrefsMap Load() = 0;
  // False when nothing could be stored.
  virtual bool Store(const PrefsMap& all) = 0;
  // The older copies kept beside the store, newest first, each with the name it goes by;
  // filled by Load.
  struct Copy {
    std::string name;
    PrefsMap data;
  };
  virtual std::vector<Copy> Older() const { return {}; }
  // What the store is called in a message.
  virtual std::string Name() const { return "the save"; }
  // False when the store must not be written this session (it said why when it loaded).
  virtual bool Writable() const { return true; }
  // The validators changed: a backend may judge what it holds now, at start-up, so that a
  // store in the middle of play need not read anything back.
  virtual void Prepare() {}
  // After a Store that merged with what another copy of the game had stored: the values it
  // wrote in place of those it was given (and the keys only the other copy had). Empty when
  // the store wrote what it was given.
  virtual const PrefsMap& Merged() const {
    static const PrefsMap none;
    return none;
  }
};

// The calls a folder store makes to change its folder, and to sync it. The system's by
// default; a test may put a layer of its own between the store and the disk, to see every
// write and sync (and what a power cut would have kept of them).
class FolderIo {
 public:
  virtual ~FolderIo() = default;
  virtual int Open(const char* path, int flags, int mode) = 0;
  virtual ssize_t Write(int fd, const void* data, size_t bytes) = 0;
  virtual int Fsync(int fd) = 0;
  virtual int Close(int fd) = 0;
  virtual int Rename(const char* from, const char* to) = 0;
  virtual int Link(const char* from, const char* to) = 0;
  virtual int Unlink(const char* path) = 0;
  static FolderIo& System();
};

// A folder holding "prefs.json", its backup "prefs.json.bak" and the lock file "prefs.lock".
//
// Reading never believes the disk: a file larger than kPrefsMaxBytes, or not a regular file,
// or not a store, is damaged, and the backup is read instead. A main file that exists but
// cannot be read (permissions, a folder in its place, an I/O error) is never replaced: the
// session plays on in memory. The temporary file is created afresh, never through a link.
//
// A store allocates nothing once it has run: the paths are made once, the text is written
// into a kept buffer, and the main file is read into another and compared with the text this
// store last read or wrote; while it is that text, whether it is whole (which decides whether
// it becomes the backup) is known from then. Otherwise another copy of the game (or anything
// else) wrote it: it is judged afresh, and merged with.
//
// A store holds an advisory lock (flock) on "prefs.lock" from the moment it judges the main
// file to the moment its record is in place. The new record is synced before it is renamed
// into place, and the folder after, so that a power cut never loses a store that returned;
// the backup is a second link to the previous file, so "prefs.json" is never missing.
class FolderPrefs : public PrefsBackend {
 public:
  explicit FolderPrefs(std::string dir, FolderIo& io = FolderIo::System());
  ~FolderPrefs() override;
  PrefsMap Load() override;
  bool Store(const PrefsMap& all) override;
  std::vector<Copy> Older() const override { return older_; }
  std::string Name() const override { return MainPath(); }
  bool Writable() const override { return !readOnly_; }
  void Prepare() override;
  const std::string& dir() const { return dir_; }
  const PrefsMap& Merged() const override { return merged_; }
  std::string MainPath() const;
  std::string BackupPath() const;
  // Why the last Store failed, such as "File too large"; empty when it did not.
  const std::string& why() const { return why_; }
  // How long a store waits for another copy of the game to finish its own, in milliseconds,
  // before it gives up for now (the record stays in memory and the next store carries it).
  int lockWaitMs = 3000;
  // Tests: stop a store after the temporary file is written and before it replaces the main
  // file, as a crash there would.
  static inline bool crashBeforeRename = false;

 private:
  bool Lock();
  void Unlock();
  bool KeepBackup();
  bool Write(const PrefsMap& all);
  FolderIo& io_;
  std::string dir_, mainPath_, backupPath_, tempPath_, backupTempPath_, lockPath_;
  std::string text_, why_;
  // The main file's text as this store last read or wrote it, and whether it was whole; and
  // the text on disk now, read at every store.
  std::string last_, disk_;
  bool lastKnown_ = false, lastWhole_ = false;
  PrefsMap merged_;
  int lockFd_ = -1;
  std::vector<Copy> older_;
  bool readOnly_ = false;
};

constexpr size_t kPrefsMaxBytes = 1 << 20;

// Makes `to` equal to `from`; when both hold the same keys the texts are copied in place, which
// allocates nothing while each has the room.
void AssignStore(PrefsMap& to, const PrefsMap& from);

class MemoryPrefs : public PrefsBackend {
 public:
  PrefsMap Load() override { return data; }
  bool Store(const PrefsMap& all) override {
    AssignStore(data, all);
    ++stores;
    return true;
  }
  PrefsMap data;
  int stores = 0;
};

struct Prefs {
  static void SetBackend(std::unique_ptr<PrefsBackend> b);
  static PrefsBackend* backend();
  static std::string GetString(const std::string& key, const std::string& fallback = "");
  static void SetString(const std::string& key, const std::string& value);
  // Makes room for a text of `bytes` under `key`, so that setting one allocates nothing, even
  // the first time. The key itself is not set.
  static void Reserve(const std::string& key, size_t bytes);
  // Writes the store through the backend.
  static void Save();
  // `complete` says whether a text under `key` is whole. Registering it re-reads the key: a
  // value that is not complete gives way to the newest older copy whose value is.
  static void SetValidator(const std::string& key, std::function<bool(const std::string&)> complete);
  // `merge` makes one text of two copies of the game: `base` is what this copy last read or
  // wrote under `key`, `mine` what it holds now, `theirs` what the other copy stored since;
  // false keeps `mine`. Registering it takes the key's value now as the base.
  using Merger = std::function<bool(const std::string& base, const std::string& mine, const std::string& theirs, std::string& out)>;
  static void SetMerger(const std::string& key, Merger merge);
  // Forgets the validators and the mergers.
  static void ClearValidators();
  // True when every value of `all` that has a validator is complete.
  static bool IsComplete(const PrefsMap& all);
  // For backends: `out` becomes `mine` merged with `stored`, what another copy of the game has
  // stored since this one last read or wrote (keys only `stored` has are kept). False, with
  // `out` left alone, when nothing differs from `mine`.
  static bool MergeStored(const PrefsMap& stored, const PrefsMap& mine, PrefsMap& out);
  // The value under `key`, or null; copies nothing.
  static const std::string* Find(const std::string& key);
};

// The store's text form, shared by the backends: a JSON object of texts. Parsing fails (and
// leaves `out` alone) on anything else.
std::string SerializeStore(const PrefsMap& all);
// The same text written into `out` from its start.
void SerializeStoreTo(const PrefsMap& all, std::string& out);
bool ParseStore(const std::string& text, PrefsMap& out);

// The desktop's save folder: $XDG_DATA_HOME/nimbo, else ~/.local/share/nimbo.
std::string DefaultDataDir();
