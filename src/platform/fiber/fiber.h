// Fiber: a stackful coroutine. Its body runs on a stack of its own and may
// Suspend, which switches back to whoever resumed it; a later Resume, from
// any thread, goes on where it stopped. One body runs at a time; when it
// returns, the fiber (and its stack) can start another. The stack has a
// guard page below it, and only the pages that a body touches take memory.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/error.h"

namespace tavrelin::fiber {

class Fiber {
 public:
  using Body = void (*)(void* arg);

  // Create makes an idle fiber whose bodies may use `stack_size` bytes of
  // stack (sanitizer builds give them more, as their frames are larger).
  // Null, with `err` set, when the system refuses the memory.
  static std::unique_ptr<Fiber> Create(size_t stack_size, Error* err);
  // Only an idle fiber is destroyed.
  ~Fiber();
  Fiber(const Fiber&) = delete;
  Fiber& operator=(const Fiber&) = delete;

  // Start sets the body that the next Resume begins; the fiber must be idle.
  void Start(Body body, void* arg);
  // Resume runs the fiber on the calling thread until its body suspends or
  // returns; true when it returned, and the fiber is idle again. Not called
  // from a fiber.
  bool Resume();
  // Suspend, called by a running body, switches back to its Resume.
  static void Suspend();
  // Current is the fiber whose body the caller runs in, or null on a
  // thread's own stack.
  static Fiber* Current();

  struct Impl;

 private:
  explicit Fiber(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// ReleaseThread frees what the calling thread keeps for switching to
// fibers; a thread that resumed fibers calls it before it ends.
void ReleaseThread();

}  // namespace tavrelin::fiber
