// vantrel: the main window on the real adapter, through the UART's registers
// or, as vantrel.ini's Mode says, a serial port's driver or a LIRC device.
// No options: the configuration is vantrel.ini, in the current folder or else
// in the user's configuration folder.
#include "app/main_window.h"
#include "devices/line_devices.h"
#include "windowing/qt/qt_window_system.h"

int main(int argc, char** argv) {
  install_line_devices();
  const SettingsPlace settings_place = prepare_window_program();
  QtWindowSystem system(argc, argv);
  return run_program(system, settings_place);
}
