// HeadBudget (see head_budget.h).
#include "platform/http/server/head_budget.h"

#include <algorithm>

#include "platform/process/memory.h"

namespace tavrelin::http {

uint64_t HeadBudget::DefaultLimit() {
  constexpr uint64_t kMost = uint64_t{1} << 30;
  uint64_t memory = process::PhysicalMemory();
  return memory == 0 ? kMost / 4 : std::min(memory / 16, kMost);
}

void HeadBudget::set_limit(uint64_t limit) {
  MutexLock lock(&mu_);
  limit_ = limit;
}

void HeadBudget::Drop(Holder* who) {
  auto it = claims_.find(who);
  if (it == claims_.end()) return;
  total_ -= it->second;
  by_size_.erase({it->second, who});
  claims_.erase(it);
}

bool HeadBudget::Hold(Holder* who, size_t bytes) {
  MutexLock lock(&mu_);
  Drop(who);
  if (bytes <= kSmall) return true;
  claims_.emplace(who, bytes);
  by_size_.emplace(bytes, who);
  total_ += bytes;
  bool kept = true;
  while (total_ > limit_ && !by_size_.empty()) {
    Holder* largest = std::prev(by_size_.end())->second;
    Drop(largest);
    if (largest == who) {
      kept = false;
    } else {
      largest->Cut();
    }
  }
  return kept;
}

uint64_t HeadBudget::held() const {
  MutexLock lock(&mu_);
  return total_;
}

}  // namespace tavrelin::http
