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
};

// A folder holding "prefs.json" and its backup "prefs.json.bak".
//
// Reading never believes the disk: a file larger than kPrefsMaxBytes, or not a regular file,
// or not a store, is damaged, and the backup is read instead. A main file that exists but
// cannot be read (permissions, a folder in its place, an I/O error) is never replaced: the
// session plays on in memory. The temporary file is created afresh, never through a link.
//
// A store allocates nothing once it has run: the paths are made once, the text is written
// into a kept buffer, and whether the main file is whole (which decides whether it becomes the
// backup) is remembered from the last write or from Prepare, for as long as the file on disk
// is still that very file (same inode, size and change times); otherwise it is read again.
class FolderPrefs : public PrefsBackend {
 public:
  explicit FolderPrefs(std::string dir);
  PrefsMap Load() override;
  bool Store(const PrefsMap& all) override;
  std::vector<Copy> Older() const override { return older_; }
  std::string Name() const override { return MainPath(); }
  bool Writable() const override { return !readOnly_; }
  void Prepare() override;
  const std::string& dir() const { return dir_; }
  std::string MainPath() const;
  std::string BackupPath() const;
  // Tests: stop a store after the temporary file is written and before it replaces the main
  // file, as a crash there would.
  static inline bool crashBeforeRename = false;

 private:
  // The main file as this store last saw it whole or not.
  struct Seen {
    bool known = false;
    bool whole = false;
    unsigned long long dev = 0, ino = 0;
    long long size = 0, mtimeSec = 0, mtimeNsec = 0, ctimeSec = 0, ctimeNsec = 0;
  };
  void Remember(bool whole);
  std::string dir_, mainPath_, backupPath_, tempPath_;
  std::string text_;
  Seen seen_;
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
  static void ClearValidators();
  // True when every value of `all` that has a validator is complete.
  static bool IsComplete(const PrefsMap& all);
};

// The store's text form, shared by the backends: a JSON object of texts. Parsing fails (and
// leaves `out` alone) on anything else.
std::string SerializeStore(const PrefsMap& all);
// The same text written into `out` from its start.
void SerializeStoreTo(const PrefsMap& all, std::string& out);
bool ParseStore(const std::string& text, PrefsMap& out);

// The desktop's save folder: $XDG_DATA_HOME/nimbo, else ~/.local/share/nimbo.
std::string DefaultDataDir();
