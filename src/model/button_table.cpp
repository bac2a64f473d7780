#include "model/button_table.h"

#include <cstring>

#include "model/text.h"

ButtonTable button_table{};

namespace {
bool valid(std::int32_t index) { return index >= 0 && index < button_table.count; }


void store(char* slot, std::size_t slot_size, const char* text) {
  bounded_copy(slot, slot_size, text, std::strlen(text) + 1);
}
}  // namespace

void clear_buttons() { button_table.count = 0; }

void add_button(const char* name, const char* code) {
  if (button_table.count >= kButtonCapacity) return;
  store(button_table.names[button_table.count], kNameSize, name);
  store(button_table.codes[button_table.count], kCodeSize, code);
  ++button_table.count;
}

void remove_button(std::int32_t index) {
  if (!valid(index)) return;
  for (std::int32_t i = index; i < button_table.count - 1; ++i) {
    std::memcpy(button_table.names[i], button_table.names[i + 1], kNameSize);
    std::memcpy(button_table.codes[i], button_table.codes[i + 1], kCodeSize);
  }
  --button_table.count;
}

void get_button_name(std::int32_t index, char* output) {
  output[0] = '\0';
  if (valid(index)) bounded_copy(output, kNameSize, button_table.names[index], kNameSize);
}

void set_button_name(std::int32_t index, const char* name) {
  if (valid(index)) store(button_table.names[index], kNameSize, name);
}

void get_button_code(std::int32_t index, char* output, std::size_t output_size) {
  output[0] = '\0';
  if (valid(index)) bounded_copy(output, output_size, button_table.codes[index], kCodeSize);
}

void set_button_code(std::int32_t index, const char* code) {
  if (valid(index)) store(button_table.codes[index], kCodeSize, code);
}

std::int32_t button_count() { return button_table.count; }
