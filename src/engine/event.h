#pragma once
// A multicast callback. Subscribing hands back a ticket to unsubscribe with; raising it calls
// every subscriber in subscription order. Handlers may unsubscribe while it is being raised.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

template <typename... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;
  uint32_t Subscribe(Handler h) {
    uint32_t id = ++lastId_;
    slots_.push_back({id, std::move(h)});
    return id;
  }
  void Unsubscribe(uint32_t id) {
    for (auto& s : slots_)
      if (s.id == id) s.id = 0;
    if (depth_ == 0) Compact();
  }
  bool HasSubscribers() const {
    for (auto& s : slots_)
      if (s.id != 0) return true;
    return false;
  }
  void Invoke(Args... args) {
    ++depth_;
    for (size_t i = 0; i < slots_.size(); ++i)
      if (slots_[i].id != 0) slots_[i].fn(args...);
    if (--depth_ == 0) Compact();
  }
  void Clear() { slots_.clear(); }

 private:
  struct Slot {
    uint32_t id;
    Handler fn;
  };
  void Compact() {
    std::erase_if(slots_, [](const Slot& s) { return s.id == 0; });
  }
  std::vector<Slot> slots_;
  uint32_t lastId_ = 0;
  int depth_ = 0;
};
