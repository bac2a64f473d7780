// Key selection: the packet that repeats most often becomes the key, when at
// least three packets are equal; a first packet markedly longer than the
// second makes the key the first packet and the repeating one the repeat key.
#pragma once

#include <cstddef>
#include <cstdint>

#include "notation/code_notation.h"

inline constexpr std::size_t kKeyTextSize = 512;  // 511 characters and the terminator
inline constexpr std::int32_t kReliableKeyCount = 3;

// The learned key; empty when no reliable key was found.
extern char key_text[kKeyTextSize];
// The learned repeat key; untouched when no reliable key was found.
extern char repeat_key_text[kKeyTextSize];

// The prefix and suffix with which a selected packet is expanded into a key.
// They are asked for at the moment a key is expanded, as the remote's fields
// may be edited while a capture runs; read allocates nothing.
class KeyAffixes {
 public:
  virtual void read(char (&prefix)[kCodeTextSize], char (&suffix)[kCodeTextSize]) const = 0;

 protected:
  ~KeyAffixes() = default;
};

// A prefix and suffix that do not change (both empty by default).
class FixedKeyAffixes final : public KeyAffixes {
 public:
  FixedKeyAffixes() = default;
  FixedKeyAffixes(const char* prefix, const char* suffix) : prefix_(prefix), suffix_(suffix) {}
  void read(char (&prefix)[kCodeTextSize], char (&suffix)[kCodeTextSize]) const override;

 private:
  const char* prefix_ = "";
  const char* suffix_ = "";
};

// out (kCodeTextSize bytes) := packet expanded with the prefix and suffix that
// affixes gives now. out may be packet's buffer.
void expand_key(const char* packet, const KeyAffixes& affixes, char* out);

// Slices the envelope at samples_per_bit, splits it into packets at pauses of
// pause_min bit times, logs what it found, writes "ir_data.last_key.txt" and
// sets key_text and repeat_key_text, each packet expanded with affixes.
void select_key(std::int32_t samples_per_bit, std::int32_t pause_min, const KeyAffixes& affixes);
