#include "windowing/dialog_template.h"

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
