#pragma once
// The page's own copy of the store (the browser's localStorage): two keys written in turn, each
// holding the store after the number of its write ("12\n{...}"). Reading takes the newest key
// that holds a store, the other one standing as its older copy; a write goes to the key that
// does not hold the newest whole copy, so one damaged key never costs the player the record.
// A key written before there were two holds the bare store and counts as the oldest write.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/page_text.h"
#include "engine/prefs.h"

// The page's key-value storage.
class PageStorage {
 public:
  virtual ~PageStorage() = default;
  // The text under `key`; none when there is none or the storage cannot be reached.
  virtual std::optional<PageText> Get(const char* key) = 0;
  // False when the storage refused it (full, blocked, unreachable).
  virtual bool Set(const char* key, const std::string& text) = 0;
};

class PagePrefs : public PrefsBackend {
 public:
  static constexpr const char* kKeys[2] = {"nimbo:prefs", "nimbo:prefs:2"};
  explicit PagePrefs(std::unique_ptr<PageStorage> storage);
  PrefsMap Load() override;
  bool Store(const PrefsMap& all) override;
  std::vector<Copy> Older() const override { return older_; }
  std::string Name() const override;
  void Prepare() override;

 private:
  enum class Held { Nothing, Damaged, Store };
  struct Slot {
    Held held = Held::Nothing;
    uint64_t turn = 0;   // the number of its write; 0 for the bare store of old
    bool whole = false;  // a store whose every judged value is complete
    PrefsMap data;       // as loaded, for the older copy and Prepare
    std::string why;     // what is wrong with a damaged one
  };
  static void Read(const std::optional<PageText>& got, Slot& slot);
  static std::string KeyName(int i);
  std::unique_ptr<PageStorage> storage_;
  Slot slots_[2];
  int loaded_ = 0;  // the slot the store was read from
  std::vector<Copy> older_;
  std::string text_;
};
