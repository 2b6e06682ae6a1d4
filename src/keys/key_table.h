// KeyTable: the fixed map from key name ("VK_...") to key code. It is a
// constant table, complete before the program runs and never changed, so any
// thread may read it without a lock.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "keys/key_sequence.h"

namespace tavrelin::keys {

// KeyRow is one entry of the key table.
struct KeyRow {
  std::string_view name;
  KeyCode code;
};

// LookupKey returns the code of the key named exactly `name` (whole name,
// letter case included), or nothing when the table has no such name.
std::optional<KeyCode> LookupKey(std::string_view name);

// KeyTableRows returns every row of the table, 187 of them, in no particular
// meaningful order.
std::span<const KeyRow> KeyTableRows();

}  // namespace tavrelin::keys
