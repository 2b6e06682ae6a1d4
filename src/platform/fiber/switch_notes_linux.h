// SwitchNotes: what AddressSanitizer and ThreadSanitizer must be told when
// a thread switches between its own stack and a fiber's, so that they
// follow the switch (their fiber interfaces); in other builds every call
// is empty.
#pragma once

#include <cstddef>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVRELIN_FIBER_ASAN 1
#endif
#if __has_feature(thread_sanitizer)
#define TAVRELIN_FIBER_TSAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TAVRELIN_FIBER_ASAN 1
#endif
#if defined(__SANITIZE_THREAD__)
#define TAVRELIN_FIBER_TSAN 1
#endif

#if defined(TAVRELIN_FIBER_ASAN)
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif
#if defined(TAVRELIN_FIBER_TSAN)
#include <sanitizer/tsan_interface.h>
#endif

namespace tavrelin::fiber {

#define TAVRELIN_NOTE inline __attribute__((always_inline))

// kSanitizerStackFactor is how many times more stack a sanitizer build's
// frames take.
#if defined(TAVRELIN_FIBER_ASAN) || defined(TAVRELIN_FIBER_TSAN)
inline constexpr size_t kSanitizerStackFactor = 4;
#else
inline constexpr size_t kSanitizerStackFactor = 1;
#endif

struct SwitchNotes {
  void* tsan_fiber = nullptr;   // the sanitizer's own fiber record
  void* tsan_back = nullptr;    // the thread's, while the fiber runs
  void* fake_fiber = nullptr;   // saved fake-stack state of the fiber
  void* fake_thread = nullptr;  // and of the thread that resumed it
  const void* back_bottom = nullptr;
  size_t back_size = 0;
};

TAVRELIN_NOTE void NoteCreate(SwitchNotes* n) {
#if defined(TAVRELIN_FIBER_TSAN)
  n->tsan_fiber = __tsan_create_fiber(0);
#else
  (void)n;
#endif
}

TAVRELIN_NOTE void NoteDestroy(SwitchNotes* n, const void* bottom, size_t size) {
#if defined(TAVRELIN_FIBER_TSAN)
  __tsan_destroy_fiber(n->tsan_fiber);
#endif
#if defined(TAVRELIN_FIBER_ASAN)
  // Frames still on the stack left their red zones poisoned; memory mapped
  // there later must not inherit them.
  __asan_unpoison_memory_region(bottom, size);
#endif
  (void)n, (void)bottom, (void)size;
}

// NoteEnter comes just before a thread switches into the fiber whose stack
// is [bottom, bottom + size); NoteBackOnThread just after it got back.
TAVRELIN_NOTE void NoteEnter(SwitchNotes* n, const void* bottom, size_t size) {
#if defined(TAVRELIN_FIBER_ASAN)
  __sanitizer_start_switch_fiber(&n->fake_thread, bottom, size);
#endif
#if defined(TAVRELIN_FIBER_TSAN)
  n->tsan_back = __tsan_get_current_fiber();
  __tsan_switch_to_fiber(n->tsan_fiber, 0);
#endif
  (void)n, (void)bottom, (void)size;
}

TAVRELIN_NOTE void NoteBackOnThread(SwitchNotes* n) {
#if defined(TAVRELIN_FIBER_ASAN)
  __sanitizer_finish_switch_fiber(n->fake_thread, nullptr, nullptr);
#endif
  (void)n;
}

// NoteLeave comes just before the fiber switches back to its thread;
// NoteInFiber just after a switch into the fiber arrived.
TAVRELIN_NOTE void NoteLeave(SwitchNotes* n) {
#if defined(TAVRELIN_FIBER_ASAN)
  __sanitizer_start_switch_fiber(&n->fake_fiber, n->back_bottom, n->back_size);
#endif
#if defined(TAVRELIN_FIBER_TSAN)
  __tsan_switch_to_fiber(n->tsan_back, 0);
#endif
  (void)n;
}

TAVRELIN_NOTE void NoteInFiber(SwitchNotes* n) {
#if defined(TAVRELIN_FIBER_ASAN)
  __sanitizer_finish_switch_fiber(n->fake_fiber, &n->back_bottom, &n->back_size);
#endif
  (void)n;
}

}  // namespace tavrelin::fiber
