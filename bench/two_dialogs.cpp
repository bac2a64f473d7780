// The share of vantrel-sim's start-up that is the window system's own: its main
// window and virtual remote built from their templates by the Qt window system
// and shown with handlers that do nothing, then closed the same way.
#include "app/dialog_templates.h"
#include "windowing/qt/qt_window_system.h"

namespace {

class NoBehaviour final : public DialogHandler {
  void on_open(Window&) override {}
  void on_command(Window&, int, Notification) override {}
};

}  // namespace

int main(int argc, char** argv) {
  QtWindowSystem system(argc, argv);
  NoBehaviour remote;
  NoBehaviour main_window;
  system.show_modeless(kVirtualRemoteTemplate, remote);
  system.quit_when_idle();
  system.run_dialog(kMainWindowTemplate, main_window);
  return 0;
}
