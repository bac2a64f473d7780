// vantrel: the main window on the real adapter, through the UART's registers.
// No options: the configuration is vantrel.ini, in the current folder or else
// in the user's configuration folder.
#include "app/main_window.h"
#include "port/hardware_ops.h"
#include "windowing/qt/qt_window_system.h"

int main(int argc, char** argv) {
  install_hardware_ops();
  const SettingsPlace settings_place = prepare_window_program();
  QtWindowSystem system(argc, argv);
  return run_program(system, settings_place);
}
