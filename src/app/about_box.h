// The About box (103): the program's icon, name and version, its licence and
// home, and "OK".
#pragma once

#include "windowing/window.h"

class AboutBoxHandler final : public DialogHandler {
 public:
  void on_open(Window&) override {}
  void on_command(Window& window, int id, Notification notification) override;
};
