#include "app/about_box.h"

void AboutBoxHandler::on_command(Window& window, int id, Notification) {
  if (id == 1 || id == 2) window.close(id);
}
