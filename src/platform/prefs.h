#pragma once
// The key-to-text preferences store. Reads and writes go to memory; Save hands the whole
// store to the backend, which keeps it where it survives the process:
//   the desktop and headless backends: a folder with one JSON file, replaced atomically
//   (temporary file, flush, rename) with the previous good copy kept as a backup;
//   the browser: localStorage.
// A backend that cannot write keeps the game playing on its memory copy and says so once.
#include <map>
#include <memory>
#include <string>

class PrefsBackend {
 public:
  virtual ~PrefsBackend() = default;
  virtual std::map<std::string, std::string> Load() = 0;
  // False when nothing could be stored.
  virtual bool Store(const std::map<std::string, std::string>& all) = 0;
};

// A folder holding "prefs.json" and its backup "prefs.json.bak".
class FolderPrefs : public PrefsBackend {
 public:
  explicit FolderPrefs(std::string dir);
  std::map<std::string, std::string> Load() override;
  bool Store(const std::map<std::string, std::string>& all) override;
  const std::string& dir() const { return dir_; }
  std::string MainPath() const;
  std::string BackupPath() const;
  // Tests: stop a store after the temporary file is written and before it replaces the main
  // file, as a crash there would.
  static inline bool crashBeforeRename = false;

 private:
  std::string dir_;
};

class MemoryPrefs : public PrefsBackend {
 public:
  std::map<std::string, std::string> Load() override { return data; }
  bool Store(const std::map<std::string, std::string>& all) override {
    data = all;
    ++stores;
    return true;
  }
  std::map<std::string, std::string> data;
  int stores = 0;
};

struct Prefs {
  static void SetBackend(std::unique_ptr<PrefsBackend> b);
  static PrefsBackend* backend();
  static bool HasKey(const std::string& key);
  static std::string GetString(const std::string& key, const std::string& fallback = "");
  static void SetString(const std::string& key, const std::string& value);
  static void DeleteKey(const std::string& key);
  // Writes the store through the backend.
  static void Save();
};

// The store's text form, shared by the backends: a JSON object of texts. Parsing fails (and
// leaves `out` alone) on anything else.
std::string SerializeStore(const std::map<std::string, std::string>& all);
bool ParseStore(const std::string& text, std::map<std::string, std::string>& out);

// The desktop's save folder: $XDG_DATA_HOME/nimbo, else ~/.local/share/nimbo.
std::string DefaultDataDir();
