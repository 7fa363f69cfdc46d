/*
 * Replaces the C allocation functions and the global operator new, so that while armed each call
 * to a replacement adds one to a process-wide counter. Every replacement passes through Note() and
 * then calls the glibc allocator directly. Releasing memory is not counted. Arming leaves the
 * total as it is, so a caller compares two readings or resets it first.
 */
#include "counting.h"

#include <execinfo.h>
#include <unistd.h>

#include <cstdlib>
#include <new>

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
void* __libc_memalign(size_t, size_t);
}

namespace {
std::atomic<bool> gArmed{false};
std::atomic<uint64_t> gCount{0};
// Per thread, so one thread printing a trace doesn't silence another's.
thread_local bool tInside = false;
// NIMBO_ALLOC_TRACE=1 prints a raw backtrace of every counted allocation (resolve the
// addresses with addr2line), to find who allocates.
bool Tracing() {
  // Read once, at the first counted allocation; changing the variable later has no effect.
  static int on = -1;
  if (on < 0) on = getenv("NIMBO_ALLOC_TRACE") ? 1 : 0;
  return on == 1;
}
inline void Note() {
  if (!gArmed.load(std::memory_order_relaxed)) return;
  gCount.fetch_add(1, std::memory_order_relaxed);
  if (!tInside && Tracing()) {
    // backtrace can itself allocate and come back into Note(); that nested call is still counted,
    // but starts no second trace.
    tInside = true;
    void* frames[24];
    int n = backtrace(frames, 24);
    backtrace_symbols_fd(frames, n, 2);
    write(2, "--\n", 3);
    tInside = false;
  }
}
}  // namespace

void AllocCount::Arm(bool on) { gArmed.store(on); }
uint64_t AllocCount::Count() { return gCount.load(); }
void AllocCount::ResetCount() { gCount.store(0); }

extern "C" {
void* malloc(size_t n) {
  Note();
  return __libc_malloc(n);
}
void* calloc(size_t k, size_t n) {
  Note();
  return __libc_calloc(k, n);
}
void* realloc(void* p, size_t n) {
  Note();
  return __libc_realloc(p, n);
}
void free(void* p) { __libc_free(p); }
}

// operator new goes through malloc in libstdc++, but the replacement makes the count
// independent of that.
void* operator new(size_t n) {
  Note();
  // Calling malloc here would count one new twice. A size of 0 becomes 1, since malloc(0) may
  // return null, which would be thrown as bad_alloc.
  if (void* p = __libc_malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// Forwards without its own Note(), so an array counts once.
void* operator new[](size_t n) { return operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  Note();
  return __libc_malloc(n ? n : 1);
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return operator new(n, std::nothrow); }
void* operator new(size_t n, std::align_val_t a) {
  Note();
  if (void* p = __libc_memalign(static_cast<size_t>(a), n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n, std::align_val_t a) { return operator new(n, a); }
// Plain and aligned blocks both come from glibc's heap, so every form of delete can ignore size
// and alignment.
void operator delete(void* p) noexcept { __libc_free(p); }
void operator delete[](void* p) noexcept { __libc_free(p); }
void operator delete(void* p, size_t) noexcept { __libc_free(p); }
void operator delete[](void* p, size_t) noexcept { __libc_free(p); }
void operator delete(void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { __libc_free(p); }
