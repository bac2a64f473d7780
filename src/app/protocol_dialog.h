// The dialog that makes a button from a protocol: the protocol picked from
// the table, its parameters typed (an empty field takes the default), the
// button's name. OK adds the button to the main window's remote, or says why not.
// The air conditioners follow the protocols: their fields take the slots and
// their values are typed as the list of them names them ("cool").
#pragma once

#include "windowing/window.h"

namespace ac {
struct Row;
}

class ProtocolButtonHandler final : public DialogHandler {
 public:
  explicit ProtocolButtonHandler(Window& remote_window) : main_window_(remote_window) {}
  void on_open(Window& window) override;
  void on_command(Window& window, int id, Notification notification) override;

 private:
  void show_parameters(Window& window);
  void make_button(Window& window);
  void make_ac_button(Window& window, const ac::Row& row);

  Window& main_window_;
};
