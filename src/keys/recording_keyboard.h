// RecordingKeyboard: a Keyboard for tests that keeps every event it is sent
// instead of sending it, and can be told to fail its next sends.
#pragma once

#include <cstdio>
#include <mutex>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "keys/keyboard.h"

namespace tavrelin::keys {

class RecordingKeyboard final : public Keyboard {
 public:
  Error Send(const KeyEvent& event) override {
    std::lock_guard<std::mutex> lock(mu_);
    if (failures_ > 0) {
      --failures_;
      return Error(failureText_);
    }
    events_.push_back(event);
    return Error();
  }

  // FailNext makes the next `count` sends fail with `text`, recording nothing.
  void FailNext(int count, std::string text) {
    std::lock_guard<std::mutex> lock(mu_);
    failures_ = count;
    failureText_ = std::move(text);
  }

  std::vector<KeyEvent> events() const {
    std::lock_guard<std::mutex> lock(mu_);
    return events_;
  }

 private:
  mutable std::mutex mu_;
  std::vector<KeyEvent> events_;
  int failures_ = 0;
  std::string failureText_;
};

// PrintTo shows an event in test failures as (bVk, bScan, dwFlags, extra).
inline void PrintTo(const KeyEvent& e, std::ostream* os) {
  char text[64];
  std::snprintf(text, sizeof text, "(0x%02X, 0x%02X, 0x%X, %llu)", unsigned{e.vk}, unsigned{e.scan},
                unsigned{e.flags}, static_cast<unsigned long long>(e.extra));
  *os << text;
}

}  // namespace tavrelin::keys
