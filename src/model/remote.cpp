#include "model/remote.h"

int find_remote_button(const Remote& remote, const std::string& name) {
  for (std::size_t i = 0; i < remote.buttons.size(); ++i)
    if (remote.buttons[i].name == name) return static_cast<int>(i);
  return -1;
}
