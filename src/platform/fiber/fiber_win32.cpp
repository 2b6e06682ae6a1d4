// Windows fibers: the system's own (CreateFiberEx, SwitchToFiber). A
// thread becomes a fiber itself the first time it resumes one, and turns
// back in ReleaseThread. The system reserves each stack, commits its pages
// as they are touched and keeps a guard page below the committed part.
#include <windows.h>

#include "platform/fiber/fiber.h"

namespace tavrelin::fiber {

struct Fiber::Impl {
  Fiber* self = nullptr;
  void* handle = nullptr;  // the system's fiber
  void* back = nullptr;    // the thread's fiber while this one runs
  Body body = nullptr;
  void* arg = nullptr;
  bool idle = true;
};

namespace {

// kCommit is the stack committed up front; the rest is committed on use.
constexpr SIZE_T kCommit = 16 << 10;

// running is the fiber whose body the thread runs now (a plain pointer:
// thread-local objects with destructors break mingw-w64).
thread_local Fiber::Impl* running = nullptr;
// thread_fiber is the calling thread as a fiber, once it has resumed one.
thread_local void* thread_fiber = nullptr;

void WINAPI Entry(void* param) {
  auto* f = static_cast<Fiber::Impl*>(param);
  for (;;) {
    f->body(f->arg);
    f->idle = true;
    SwitchToFiber(f->back);
  }
}

}  // namespace

std::unique_ptr<Fiber> Fiber::Create(size_t stack_size, Error* err) {
  *err = Error();
  auto impl = std::make_unique<Impl>();
  impl->handle = CreateFiberEx(kCommit, stack_size, FIBER_FLAG_FLOAT_SWITCH, Entry, impl.get());
  if (!impl->handle) {
    *err = Error("fiber: cannot create a fiber");
    return nullptr;
  }
  return std::unique_ptr<Fiber>(new Fiber(std::move(impl)));
}

Fiber::Fiber(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) { impl_->self = this; }

Fiber::~Fiber() { DeleteFiber(impl_->handle); }

void Fiber::Start(Body body, void* arg) {
  impl_->body = body;
  impl_->arg = arg;
  impl_->idle = false;
}

bool Fiber::Resume() {
  if (!thread_fiber) thread_fiber = ConvertThreadToFiberEx(nullptr, FIBER_FLAG_FLOAT_SWITCH);
  Impl* f = impl_.get();
  f->back = thread_fiber;
  running = f;
  SwitchToFiber(f->handle);
  running = nullptr;
  return f->idle;
}

void Fiber::Suspend() { SwitchToFiber(running->back); }

Fiber* Fiber::Current() { return running ? running->self : nullptr; }

void ReleaseThread() {
  if (!thread_fiber) return;
  ConvertFiberToThread();
  thread_fiber = nullptr;
}

}  // namespace tavrelin::fiber
