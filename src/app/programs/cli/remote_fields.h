// A remote's values for the commands that call the core directly (decode,
// add): the fields of a main window that nobody sees and that has no commands
// behind it, registered as the main window so that code expansion and the
// remote file find them.
#pragma once

#include <string>

#include "windowing/headless/headless.h"

class RemoteFields {
 public:
  RemoteFields();
  ~RemoteFields();
  RemoteFields(const RemoteFields&) = delete;
  RemoteFields& operator=(const RemoteFields&) = delete;

  Window& window() { return dialog_; }
  // The remote file at path (absolute) into the fields and the button table.
  void load(const std::string& path);
  // The fields and the table as a remote file at path (absolute, with ".ir").
  // False, with the error reported for shown, when the file was not written.
  bool save(const std::string& path, const std::string& shown);

 private:
  struct NoCommands final : DialogHandler {
    void on_open(Window&) override {}
    void on_command(Window&, int, Notification) override {}
  };
  HeadlessSystem system_;
  NoCommands none_;
  HeadlessDialog& dialog_;
};
