// The browser's own copy of the store: two keys of the page's storage written in turn.
#include <gtest/gtest.h>

#include <map>

#include "game/portal/orvik_bridge.h"
#include "game/save/save_data.h"
#include "engine/host.h"
#include "engine/page_prefs.h"

namespace {
// The page's storage as a map; a key may hold a text the page would not hand over.
struct FakeStorage : PageStorage {
  std::map<std::string, std::string>* keys;
  std::map<std::string, bool>* tooLong;
  std::optional<PageText> Get(const char* key) override {
    if ((*tooLong)[key]) return TakePageText(nullptr, 5u << 20);
    auto it = keys->find(key);
    if (it == keys->end()) return std::nullopt;
    return TakePageText(it->second.data(), it->second.size());
  }
  bool Set(const char* key, const std::string& text) override {
    (*keys)[key] = text;
    return true;
  }
};

std::string Store(int best, int turn = -1) {
  std::string store = SerializeStore({{OrvikBridge::PrefsKey, SaveData{.best = best}.ToJson()}});
  return turn < 0 ? store : std::to_string(turn) + "\n" + store;
}

constexpr const char* kA = "nimbo:prefs";
constexpr const char* kB = "nimbo:prefs:2";

struct SlotCase {
  const char* name;
  const char* a;  // the texts under the two keys; nullptr: none, "long": over the limit
  const char* b;
  int best;             // the record read
  const char* written;  // the key the next save goes to
  int turn;             // and the number of that write
  const char* said;     // a piece of the one warning, or "" for none
};
void PrintTo(const SlotCase& c, std::ostream* os) { *os << c.name; }
class PageSlots : public ::testing::TestWithParam<SlotCase> {
 protected:
  void TearDown() override {
    Prefs::SetBackend(nullptr);
    Prefs::ClearValidators();
  }
};

const std::string kOld = Store(5000), kA4 = Store(10, 4), kB5 = Store(20, 5), kA6 = Store(30, 6), kBadRecord = "5\n" + SerializeStore({{OrvikBridge::PrefsKey, "{\"best\":1.5}"}});

TEST_P(PageSlots, NewestWholeIsReadAndNeverWrittenOver) {
  const auto& c = GetParam();
  std::map<std::string, std::string> keys;
  std::map<std::string, bool> tooLong;
  for (auto [key, text] : {std::pair{kA, c.a}, {kB, c.b}}) {
    if (!text) continue;
    if (std::string(text) == "long") tooLong[key] = true;
    else keys[key] = text;
  }
  const auto before = keys;
  Log::capture = Log::quiet = true;
  Log::ForgetWarnings();
  auto storage = std::make_unique<FakeStorage>();
  storage->keys = &keys;
  storage->tooLong = &tooLong;
  Prefs::SetBackend(std::make_unique<PagePrefs>(std::move(storage)));
  Prefs::SetValidator(OrvikBridge::PrefsKey, [](const std::string& t) { return SaveData::FromJson(t).has_value(); });
  auto read = SaveData::FromJson(Prefs::GetString(OrvikBridge::PrefsKey));
  EXPECT_EQ(read ? read->best : 0, c.best);
  if (*c.said) {
    ASSERT_EQ(Log::Warnings().size(), 1u);
    EXPECT_NE(Log::Warnings()[0].find(c.said), std::string::npos) << Log::Warnings()[0];
  } else {
    EXPECT_TRUE(Log::Warnings().empty()) << Log::Warnings()[0];
  }

  Prefs::SetString(OrvikBridge::PrefsKey, SaveData{.best = 77}.ToJson());
  Prefs::Save();
  EXPECT_EQ(keys[c.written], Store(77, c.turn));
  const char* kept = std::string(c.written) == kA ? kB : kA;
  EXPECT_EQ(keys.count(kept) ? keys[kept] : "", before.count(kept) ? before.at(kept) : "") << "the other key is left alone";
  // And a second save goes to the other key, as the newer whole one is now the first's.
  Prefs::Save();
  EXPECT_EQ(keys[kept], Store(77, c.turn + 1));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PageSlots,
    ::testing::Values(
        SlotCase{"Empty", nullptr, nullptr, 0, kB, 1, ""},
        // A player's store from before there were two keys.
        SlotCase{"OldSingleKey", kOld.c_str(), nullptr, 5000, kB, 1, ""},
        SlotCase{"NewerSecond", kA4.c_str(), kB5.c_str(), 20, kA, 6, ""},
        SlotCase{"NewerFirst", kA6.c_str(), kB5.c_str(), 30, kB, 7, ""},
        SlotCase{"FirstDamaged", "{\"orvane_sa", kB5.c_str(), 20, kA, 6, "localStorage \"nimbo:prefs\" is damaged"},
        SlotCase{"SecondDamaged", kA4.c_str(), "9\n{\"orvane", 10, kB, 5, "localStorage \"nimbo:prefs:2\" is damaged"},
        SlotCase{"SecondTooLong", kA4.c_str(), "long", 10, kB, 5, "over the 4 MiB"},
        SlotCase{"NumberWithoutStore", "12", kB5.c_str(), 20, kA, 6, "is damaged (it is not a store)"},
        // The newer key holds a store whose record does not read: the older record is read, and
        // the damaged one is what the next save replaces.
        SlotCase{"NewerRecordDamaged", kA4.c_str(), kBadRecord.c_str(), 10, kB, 6, "using the one in localStorage \"nimbo:prefs\""},
        SlotCase{"BothDamaged", "{", "x", 0, kB, 1, "starting from a fresh record"}),
    [](const auto& info) { return std::string(info.param.name); });
}  // namespace
