// RecordingKeyboard: a Keyboard for tests that keeps every event it is sent
// instead of sending it, and can be told to fail its next sends.
#pragma once

#include <cstdio>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "keys/keyboard.h"
#include "platform/mutex.h"
#include "platform/thread_annotations.h"

namespace tavrelin::keys {

class RecordingKeyboard final : public Keyboard {
 public:
  Error Send(const KeyEvent& event) override {
    MutexLock lock(&mu_);
    if (failures_ > 0) {
      --failures_;
      return Error(failureText_);
    }
    events_.push_back(event);
    return Error();
  }

  // FailNext makes the next `count` sends fail with `text`, recording nothing.
  void FailNext(int count, std::string text) {
    MutexLock lock(&mu_);
    failures_ = count;
    failureText_ = std::move(text);
  }

  std::vector<KeyEvent> events() const {
    MutexLock lock(&mu_);
    return events_;
  }

 private:
  // mu_ lets the events of several threads be recorded and read at once.
  mutable Mutex mu_;
  std::vector<KeyEvent> events_ GUARDED_BY(mu_);
  int failures_ GUARDED_BY(mu_) = 0;
  std::string failureText_ GUARDED_BY(mu_);
};

// PrintTo shows an event in test failures as (bVk, bScan, dwFlags, extra).
inline void PrintTo(const KeyEvent& e, std::ostream* os) {
  char text[64];
  std::snprintf(text, sizeof text, "(0x%02X, 0x%02X, 0x%X, %llu)", unsigned{e.vk}, unsigned{e.scan},
                unsigned{e.flags}, static_cast<unsigned long long>(e.extra));
  *os << text;
}

}  // namespace tavrelin::keys
