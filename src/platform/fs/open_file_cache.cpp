// OpenFileCache (see open_file_cache.h).
#include "platform/fs/open_file_cache.h"

#include <algorithm>
#include <utility>

namespace tavrelin::fs {

bool SettledAt(const FileIdentity& id, int64_t now_ns) {
  int64_t changed = std::max(id.mtime_ns, id.ctime_ns);
  return changed <= now_ns && now_ns - changed >= kSettleNs;
}

OpenFileCache::Kept OpenFileCache::Forget(std::unordered_map<std::string, Kept>::iterator it) {
  Kept gone = std::move(it->second);
  if (gone.contents) content_bytes_ -= gone.contents->size();
  held_.erase(it);
  return gone;
}

std::shared_ptr<const OpenFileCache::HeldFile> OpenFileCache::Find(const std::string& path,
                                                                   const FileIdentity& now,
                                                                   Contents* contents) {
  Kept stale;  // let go outside the lock
  MutexLock lock(&mu_);
  auto it = held_.find(path);
  if (it == held_.end()) return nullptr;
  if (it->second.file->id() == now) {
    if (contents) *contents = it->second.contents;
    return it->second.file;
  }
  stale = Forget(it);
  return nullptr;
}

std::shared_ptr<const OpenFileCache::HeldFile> OpenFileCache::Keep(const std::string& path, int fd,
                                                                   const FileIdentity& id) {
  auto held = std::make_shared<const HeldFile>(fd, id, close_);
  Kept dropped;  // let go outside the lock
  MutexLock lock(&mu_);
  if (capacity_ == 0) return held;
  auto it = held_.find(path);
  if (it != held_.end()) {
    dropped = Forget(it);
  } else if (held_.size() >= capacity_) {
    // Any other path makes room: the cache is for the few files a page is
    // made of, asked for again and again, which soon come back.
    dropped = Forget(held_.begin());
  }
  held_.emplace(path, Kept{held, nullptr});
  return held;
}

OpenFileCache::Contents OpenFileCache::KeepContents(const std::string& path, const FileIdentity& id,
                                                    std::string bytes) {
  if (static_cast<int64_t>(bytes.size()) != id.size) return nullptr;
  auto contents = std::make_shared<const std::string>(std::move(bytes));
  MutexLock lock(&mu_);
  auto it = held_.find(path);
  if (it == held_.end() || !(it->second.file->id() == id)) return nullptr;
  if (it->second.contents) return it->second.contents;  // kept meanwhile
  if (content_bytes_ + contents->size() > content_budget_) return nullptr;
  content_bytes_ += contents->size();
  it->second.contents = contents;
  return contents;
}

size_t OpenFileCache::size() const {
  MutexLock lock(&mu_);
  return held_.size();
}

}  // namespace tavrelin::fs
