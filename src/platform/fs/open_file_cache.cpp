// OpenFileCache (see open_file_cache.h).
#include "platform/fs/open_file_cache.h"

#include <utility>

namespace tavrelin::fs {

std::shared_ptr<const OpenFileCache::HeldFile> OpenFileCache::Find(const std::string& path,
                                                                   const FileIdentity& now) {
  std::shared_ptr<const HeldFile> stale;  // let go outside the lock
  MutexLock lock(&mu_);
  auto it = held_.find(path);
  if (it == held_.end()) return nullptr;
  if (it->second->id() == now) return it->second;
  stale = std::move(it->second);
  held_.erase(it);
  return nullptr;
}

std::shared_ptr<const OpenFileCache::HeldFile> OpenFileCache::Keep(const std::string& path, int fd,
                                                                   const FileIdentity& id) {
  auto held = std::make_shared<const HeldFile>(fd, id, close_);
  std::shared_ptr<const HeldFile> dropped;  // let go outside the lock
  MutexLock lock(&mu_);
  if (capacity_ == 0) return held;
  auto it = held_.find(path);
  if (it != held_.end()) {
    dropped = std::exchange(it->second, held);
    return held;
  }
  if (held_.size() >= capacity_) {
    // Any other path makes room: the cache is for the few files a page is
    // made of, asked for again and again, which soon come back.
    auto victim = held_.begin();
    dropped = std::move(victim->second);
    held_.erase(victim);
  }
  held_.emplace(path, held);
  return held;
}

size_t OpenFileCache::size() const {
  MutexLock lock(&mu_);
  return held_.size();
}

}  // namespace tavrelin::fs
