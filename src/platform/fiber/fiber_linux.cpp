// Linux fibers: Boost.Context's machine-level switch (make_fcontext and
// jump_fcontext) on stacks mapped here, each with a guard page below it.
// Mapped pages take memory only once touched; while a body is suspended,
// the part of its stack below the frames in use is handed back.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include <boost/context/detail/fcontext.hpp>

#include "platform/fiber/fiber.h"
#include "platform/fiber/switch_notes_linux.h"

namespace tavrelin::fiber {

namespace ctx = boost::context::detail;

struct Fiber::Impl {
  Fiber* self = nullptr;
  ctx::fcontext_t resume_at = nullptr;  // where the fiber goes on when resumed
  ctx::fcontext_t back = nullptr;       // where it switches back to while it runs
  char* map = nullptr;                  // the guard page, then the stack
  size_t map_size = 0;
  char* bottom = nullptr;  // the stack's lowest address
  size_t size = 0;
  Body body = nullptr;
  void* arg = nullptr;
  bool idle = true;
  // trimmed_at is the frame of the body's last trim (0: none yet).
  uintptr_t trimmed_at = 0;
  SwitchNotes notes;
};

namespace {

// running is the fiber whose body the thread runs now. A plain pointer: a
// thread-local object with a destructor breaks mingw-w64 (kept alike here).
thread_local Fiber::Impl* running = nullptr;

// kTrimMargin is how much stack below a suspended body's frame is kept: the
// switch itself runs there.
constexpr size_t kTrimMargin = (8 << 10) * kSanitizerStackFactor;

size_t PageSize() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }

// SwitchOut leaves the running body for the thread that resumed it.
void SwitchOut(Fiber::Impl* f) {
  NoteLeave(&f->notes);
  ctx::transfer_t t = ctx::jump_fcontext(f->back, nullptr);
  // Resumed, perhaps by another thread: switch back there next time.
  f->back = t.fctx;
  NoteInFiber(&f->notes);
}

// Entry is the fiber's first frame; it runs body after body and never
// returns.
void Entry(ctx::transfer_t t) {
  auto* f = static_cast<Fiber::Impl*>(t.data);
  f->back = t.fctx;
  NoteInFiber(&f->notes);
  for (;;) {
    f->body(f->arg);
    f->idle = true;
    SwitchOut(f);
  }
}

// Trim hands back the stack pages below the caller's frame. A body that
// suspends again and again at the same depth (an answer sent as the client
// takes it) trims only the first time: handing pages back costs the system
// more than the suspension itself. It trims again once it suspends
// nearer the top of its stack than at the last trim.
void Trim(Fiber::Impl* f) {
  auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  auto low = reinterpret_cast<uintptr_t>(f->bottom);
  if (f->trimmed_at != 0 && here <= f->trimmed_at) return;
  f->trimmed_at = here;
  if (here < low + kTrimMargin) return;
  uintptr_t end = (here - kTrimMargin) & ~(static_cast<uintptr_t>(PageSize()) - 1);
  if (end > low) madvise(f->bottom, end - low, MADV_DONTNEED);
}

}  // namespace

std::unique_ptr<Fiber> Fiber::Create(size_t stack_size, Error* err) {
  *err = Error();
  auto impl = std::make_unique<Impl>();
  size_t page = PageSize();
  impl->size = (stack_size * kSanitizerStackFactor + page - 1) / page * page;
  impl->map_size = impl->size + page;
  void* m = mmap(nullptr, impl->map_size, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
  if (m == MAP_FAILED) {
    *err = Error("fiber: cannot map a stack");
    return nullptr;
  }
  impl->map = static_cast<char*>(m);
  // The lowest page is the guard: a body that overflows its stack faults
  // there instead of writing over other memory.
  if (mprotect(impl->map, page, PROT_NONE) != 0) {
    munmap(impl->map, impl->map_size);
    *err = Error("fiber: cannot protect a guard page");
    return nullptr;
  }
  impl->bottom = impl->map + page;
  impl->resume_at = ctx::make_fcontext(impl->bottom + impl->size, impl->size, Entry);
  NoteCreate(&impl->notes);
  return std::unique_ptr<Fiber>(new Fiber(std::move(impl)));
}

Fiber::Fiber(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) { impl_->self = this; }

Fiber::~Fiber() {
  NoteDestroy(&impl_->notes, impl_->bottom, impl_->size);
  munmap(impl_->map, impl_->map_size);
}

void Fiber::Start(Body body, void* arg) {
  impl_->body = body;
  impl_->arg = arg;
  impl_->idle = false;
  impl_->trimmed_at = 0;
}

bool Fiber::Resume() {
  Impl* f = impl_.get();
  running = f;
  NoteEnter(&f->notes, f->bottom, f->size);
  ctx::transfer_t t = ctx::jump_fcontext(f->resume_at, f);
  NoteBackOnThread(&f->notes);
  f->resume_at = t.fctx;
  running = nullptr;
  return f->idle;
}

void Fiber::Suspend() {
  Impl* f = running;
  Trim(f);
  SwitchOut(f);
}

Fiber* Fiber::Current() { return running ? running->self : nullptr; }

void ReleaseThread() {}

}  // namespace tavrelin::fiber
