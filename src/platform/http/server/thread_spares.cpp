// The thread's spares (see thread_spares.h). Plain pointers that the thread
// frees itself (ReleaseSpares): with mingw-w64's emulated thread-local
// storage, a thread-local object with a destructor corrupts the heap when
// its thread ends.
#include "platform/http/server/thread_spares.h"

#include <utility>

namespace tavrelin::http {
namespace {

thread_local boost::beast::flat_buffer* spare_buffer = nullptr;
thread_local Exchange* spare_exchange = nullptr;
thread_local fiber::Fiber* spare_fiber = nullptr;

}  // namespace

__attribute__((noinline)) std::unique_ptr<boost::beast::flat_buffer> TakeSpareBuffer() {
  return std::unique_ptr<boost::beast::flat_buffer>(std::exchange(spare_buffer, nullptr));
}

__attribute__((noinline)) void GiveSpareBuffer(std::unique_ptr<boost::beast::flat_buffer> p) {
  if (!spare_buffer) spare_buffer = p.release();
}

__attribute__((noinline)) std::unique_ptr<Exchange> TakeSpareExchange() {
  return std::unique_ptr<Exchange>(std::exchange(spare_exchange, nullptr));
}

__attribute__((noinline)) void GiveSpareExchange(std::unique_ptr<Exchange> p) {
  if (!spare_exchange) spare_exchange = p.release();
}

__attribute__((noinline)) std::unique_ptr<fiber::Fiber> TakeSpareFiber() {
  return std::unique_ptr<fiber::Fiber>(std::exchange(spare_fiber, nullptr));
}

__attribute__((noinline)) void GiveSpareFiber(std::unique_ptr<fiber::Fiber> p) {
  if (!spare_fiber) spare_fiber = p.release();
}

__attribute__((noinline)) void ReleaseSpares() {
  delete std::exchange(spare_buffer, nullptr);
  delete std::exchange(spare_exchange, nullptr);
  delete std::exchange(spare_fiber, nullptr);
}

}  // namespace tavrelin::http
