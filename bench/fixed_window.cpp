#include "fixed_window.h"

#include <cstring>

#include "app/main_window_controls.h"
#include "model/text.h"

FixedWindow::Slot& FixedWindow::slot(int id) {
  for (int i = 0; i < used_; ++i)
    if (slots_[i].id == id) return slots_[i];
  if (used_ == kSlots) return slots_[kSlots - 1];
  Slot& fresh = slots_[used_++];
  fresh.id = id;
  fresh.text[0] = '\0';
  fresh.item_count = 0;
  fresh.selection = -1;
  return fresh;
}

std::size_t FixedWindow::get_text(int id, char* buffer, std::size_t size) {
  bounded_copy(buffer, size, slot(id).text, kTextSize);
  return std::strlen(buffer);
}

void FixedWindow::set_text(int id, const char* text) {
  if (id == control::kLog) ++log_writes_;
  bounded_copy(slot(id).text, kTextSize, text, kTextSize);
}

const char* FixedWindow::text(int id) { return slot(id).text; }

int FixedWindow::list_count(int id) { return slot(id).item_count; }

void FixedWindow::list_add(int id, const char* text) {
  Slot& list = slot(id);
  if (list.item_count == kListCapacity) return;
  bounded_copy(list.items[list.item_count++], kItemSize, text, kItemSize);
}

void FixedWindow::list_delete(int id, int index) {
  Slot& list = slot(id);
  if (index < 0 || index >= list.item_count) return;
  std::memmove(list.items[index], list.items[index + 1],
               static_cast<std::size_t>(list.item_count - index - 1) * kItemSize);
  --list.item_count;
  list.selection = -1;
}

void FixedWindow::list_clear(int id) {
  slot(id).item_count = 0;
  slot(id).selection = -1;
}

void FixedWindow::list_select(int id, int index) {
  Slot& list = slot(id);
  list.selection = index >= 0 && index < list.item_count ? index : -1;
}

int FixedWindow::list_selection(int id) { return slot(id).selection; }

std::size_t FixedWindow::list_text(int id, int index, char* buffer, std::size_t size) {
  Slot& list = slot(id);
  buffer[0] = '\0';
  if (index >= 0 && index < list.item_count) bounded_copy(buffer, size, list.items[index], kItemSize);
  return std::strlen(buffer);
}
