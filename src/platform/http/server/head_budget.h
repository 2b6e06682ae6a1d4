// HeadBudget: the memory that unfinished request heads hold across all
// connections, and the share of the machine's memory they may hold. A
// connection holds its claim while a head grows in its buffer, and while
// the fields of a long head wait for the body and the answer. When a claim
// would pass the budget, the largest claims give way first: their
// connections are cut (answered 431 and closed). Heads within kSmall are
// never counted and never cut, so that every ordinary request (key
// commands, page loads) goes on whatever others send.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <unordered_map>
#include <utility>

#include "platform/mutex.h"
#include "platform/thread_annotations.h"

namespace tavrelin::http {

class HeadBudget {
 public:
  // kSmall is the largest claim that is not counted.
  static constexpr size_t kSmall = 8 << 10;

  // Holder is one connection's claim. Cut tells it to give way; it is
  // called with the budget's lock held, from any thread, and must only
  // signal the connection (which ends itself) and return.
  class Holder {
   public:
    virtual void Cut() = 0;

   protected:
    ~Holder() = default;
  };

  explicit HeadBudget(uint64_t limit) : limit_(limit) {}
  HeadBudget(const HeadBudget&) = delete;
  HeadBudget& operator=(const HeadBudget&) = delete;

  // DefaultLimit is a sixteenth of the machine's memory, at most 1 GiB
  // (256 MiB where the system does not tell it).
  static uint64_t DefaultLimit();

  void set_limit(uint64_t limit) EXCLUDES(mu_);

  // Hold sets `who`'s claim to `bytes` (within kSmall: none). When the
  // total would pass the limit, the largest claims are cut until it fits,
  // `who`'s own among them; false when `who` was cut, and it holds nothing
  // then. A holder that was cut stays out until it claims again.
  bool Hold(Holder* who, size_t bytes) EXCLUDES(mu_);

  // held is the total of the claims counted.
  uint64_t held() const EXCLUDES(mu_);

 private:
  void Drop(Holder* who) REQUIRES(mu_);

  mutable Mutex mu_;
  uint64_t limit_ GUARDED_BY(mu_);
  uint64_t total_ GUARDED_BY(mu_) = 0;
  std::unordered_map<Holder*, size_t> claims_ GUARDED_BY(mu_);
  std::set<std::pair<size_t, Holder*>> by_size_ GUARDED_BY(mu_);
};

}  // namespace tavrelin::http
