// The adapter behind a device file: a serial port whose modem lines the tty
// driver reads and sets, or a LIRC infrared device that reports and takes
// pulses and spaces. Installed under the line I/O, the backend follows the
// settings before every use of the lines: Mode COM keeps the UART's registers
// (the hardware operations), TTY and LIRC open the device named by Device.
#pragma once

// The window programs and vantrel-cli: the lines follow the settings.
void install_line_devices();

// For one run, whatever the settings say: the device at path, of the kind it
// answers to (a serial port or a LIRC device).
void install_line_device(const char* path);

// Closes the device and removes the backend, as at program start (for tests).
void reset_line_devices();
