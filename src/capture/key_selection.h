// Key selection: the packet that repeats most often becomes the key, when at
// least three packets are equal; a first packet markedly longer than the
// second makes the key the first packet and the repeating one the repeat key.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kKeyTextSize = 512;  // 511 characters and the terminator
inline constexpr std::int32_t kReliableKeyCount = 3;

// The learned key; empty when no reliable key was found.
extern char key_text[kKeyTextSize];
// The learned repeat key; untouched when no reliable key was found.
extern char repeat_key_text[kKeyTextSize];

// Slices the envelope at samples_per_bit, splits it into packets, logs what it
// found, writes "ir_data.last_key.txt" and sets key_text and repeat_key_text.
void select_key(std::int32_t samples_per_bit);
