#include "windowing/dialog_template.h"

#include <algorithm>

namespace {
constexpr int kIconCapacity = 8;
const IconResource* g_icons[kIconCapacity];
int g_icon_count = 0;
}  // namespace

void register_icon(const IconResource& icon) {
  for (int i = 0; i < g_icon_count; ++i)
    if (g_icons[i]->id == icon.id) {
      g_icons[i] = &icon;
      return;
    }
  if (g_icon_count < kIconCapacity) g_icons[g_icon_count++] = &icon;
}

const IconResource* find_icon(int id) {
  for (int i = 0; i < g_icon_count; ++i)
    if (g_icons[i]->id == id) return g_icons[i];
  return nullptr;
}

bool shows_program_texts(const ControlTemplate& control) {
  switch (control.kind) {
    case ControlKind::Button:
    case ControlKind::DefaultButton:
    case ControlKind::Label:
    case ControlKind::CheckBox:
    case ControlKind::RadioButton:
    case ControlKind::GroupBox:
    case ControlKind::DropDownList:
      return true;
    case ControlKind::ListBox:
    case ControlKind::ComboBox:
      return (control.style & kStyleProgramTexts) != 0;
    case ControlKind::Edit:
    case ControlKind::MultiLineEdit:
    case ControlKind::Icon:
      return false;
  }
  return false;
}

ControlRange radio_group_of(const DialogTemplate& dialog, int id) {
  auto starts_group = [&](int i) { return (dialog.controls[i].style & kStyleGroupStart) != 0; };
  auto is_radio = [&](int i) { return dialog.controls[i].kind == ControlKind::RadioButton; };
  int first = 0;
  while (first < dialog.control_count && dialog.controls[first].id != id) ++first;
  if (first == dialog.control_count || !is_radio(first)) return {0, 0};
  while (first > 0 && is_radio(first - 1) && !starts_group(first)) --first;
  int end = first;
  while (end < dialog.control_count && is_radio(end) && (end == first || !starts_group(end))) ++end;
  return {first, end};
}

bool list_sorts_before(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto fold = [](char c) {
      auto u = static_cast<unsigned char>(c);
      return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u + 32) : u;
    };
    return fold(x) < fold(y);
  });
}
