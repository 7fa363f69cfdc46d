#include "engine/page_prefs.h"

#include <algorithm>
#include <charconv>

#include "engine/host.h"

PagePrefs::PagePrefs(std::unique_ptr<PageStorage> storage) : storage_(std::move(storage)) { text_.reserve(4096); }

std::string PagePrefs::KeyName(int i) { return std::string("localStorage \"") + kKeys[i] + "\""; }

std::string PagePrefs::Name() const { return KeyName(loaded_); }

void PagePrefs::Read(const std::optional<PageText>& got, Slot& slot) {
  slot = Slot{};
  if (!got) return;
  slot.held = Held::Damaged;
  if (got->refused) {
    slot.why = PageTextRefusal(*got);
    return;
  }
  const std::string& t = got->text;
  size_t start = 0;
  if (t.empty() || t[0] != '{') {
    // "<turn>\n" before the store.
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), slot.turn);
    // Far more writes than a player makes; a larger number is damage, and the next write's
    // number never wraps round.
    if (ec != std::errc() || end == t.data() + t.size() || *end != '\n' || slot.turn > (uint64_t{1} << 53)) {
      slot.turn = 0;
      slot.why = "it is not a store";
      return;
    }
    start = static_cast<size_t>(end - t.data()) + 1;
  }
  if (!ParseStore(t.substr(start), slot.data)) {
    slot.why = "it is not a store";
    return;
  }
  slot.held = Held::Store;
}

PrefsMap PagePrefs::Load() {
  older_.clear();
  for (int i = 0; i < 2; ++i) Read(storage_->Get(kKeys[i]), slots_[i]);
  const bool have[2] = {slots_[0].held == Held::Store, slots_[1].held == Held::Store};
  if (!have[0] && !have[1]) {
    loaded_ = 0;
    std::string damaged;
    for (int i = 0; i < 2; ++i)
      if (slots_[i].held == Held::Damaged) damaged += (damaged.empty() ? "" : ", ") + KeyName(i) + " (" + slots_[i].why + ")";
    if (!damaged.empty()) Log::WarnOnce("prefs-damaged", "the saved store in " + damaged + " is damaged; starting from a fresh record");
    return {};
  }
  // Both hold a store: the newer is read and the other is its older copy. A tie (the same
  // write twice) reads the first.
  loaded_ = have[0] && (!have[1] || slots_[0].turn >= slots_[1].turn) ? 0 : 1;
  const int other = 1 - loaded_;
  if (have[other]) older_.push_back({KeyName(other), slots_[other].data});
  if (slots_[other].held == Held::Damaged)
    Log::WarnOnce("prefs-damaged", KeyName(other) + " is damaged (" + slots_[other].why + "); reading " + KeyName(loaded_));
  return slots_[loaded_].data;
}

void PagePrefs::Prepare() {
  for (Slot& s : slots_) s.whole = s.held == Held::Store && Prefs::IsComplete(s.data);
}

bool PagePrefs::Store(const PrefsMap& all) {
  // The slot to keep is the better of the two: whole over merely a store over anything else,
  // and the newer of equals. The write goes to the other one.
  auto rank = [](const Slot& s) { return s.held != Held::Store ? 0 : s.whole ? 2 : 1; };
  const int r0 = rank(slots_[0]), r1 = rank(slots_[1]);
  const int keep = r0 != r1 ? (r0 > r1 ? 0 : 1) : (slots_[0].turn >= slots_[1].turn ? 0 : 1);
  const int target = 1 - keep;
  uint64_t turn = 0;
  for (const Slot& s : slots_)
    if (s.held == Held::Store) turn = std::max(turn, s.turn);
  ++turn;
  char number[24];
  auto [end, ec] = std::to_chars(number, number + sizeof number - 1, turn);
  (void)ec;
  *end++ = '\n';
  SerializeStoreTo(all, text_);
  text_.insert(0, number, static_cast<size_t>(end - number));
  if (!storage_->Set(kKeys[target], text_)) return false;
  Slot& s = slots_[target];
  s.held = Held::Store;
  s.turn = turn;
  s.whole = Prefs::IsComplete(all);
  s.why.clear();
  AssignStore(s.data, all);
  return true;
}
