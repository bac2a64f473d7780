// The buttons of the remote being worked on: names and code texts, in list order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/remote.h"


struct ButtonTable {
  std::int32_t count;
  char names[kButtonCapacity][kNameSize];
  char codes[kButtonCapacity][kCodeSize];
};

extern ButtonTable button_table;

// An index is valid when 0 <= index < count; an invalid one makes the getters
// give the empty text and the other operations do nothing.
void clear_buttons();
void add_button(const char* name, const char* code);  // a full table refuses silently
void remove_button(std::int32_t index);
void get_button_name(std::int32_t index, char* output);  // output holds at least 64 bytes
void set_button_name(std::int32_t index, const char* name);
void get_button_code(std::int32_t index, char* output, std::size_t output_size);
void set_button_code(std::int32_t index, const char* code);
std::int32_t button_count();
