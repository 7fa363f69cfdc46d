#pragma once
// Counts heap allocations of this thread-agnostic test binary: the global operator new and
// the C allocation functions are replaced (counting.cpp) and count while armed.
#include <atomic>
#include <cstdint>

struct AllocCount {
  static void Arm(bool on);
  static uint64_t Count();
  static void ResetCount();
};

// Counts the allocations made inside a scope.
class AllocScope {
 public:
  AllocScope() : start_(AllocCount::Count()) { AllocCount::Arm(true); }
  ~AllocScope() { AllocCount::Arm(false); }
  uint64_t Allocations() const { return AllocCount::Count() - start_; }

 private:
  uint64_t start_;
};
