// KeyDescriptions: the words for each key name in the key reference
// (docs/keys.md), grouped into the reference's sections.
#pragma once

#include <span>
#include <string_view>

namespace tavrelin::keysdoc {

// KeyDescription: one key name, what it presses, and its section.
struct KeyDescription {
  std::string_view section;
  std::string_view name;
  std::string_view presses;
};

// KeyDescriptions returns every key name once, sections in reading order.
std::span<const KeyDescription> KeyDescriptions();

}  // namespace tavrelin::keysdoc
