// The changes the web interface makes to a served remote's file: a button
// learned or built, a button deleted or renamed, a remote imported. Each takes
// the file's change lock, reads it whole, changes it and writes it through the
// one save path (whole or not at all); the service loads it again afterwards.
// Errors: NotFound (no such button), Usage (a name taken, a name a remote
// file cannot hold, the last button), Unsupported (not a remote file),
// BadInput (a body no format reads), Io.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "signal/signal.h"

// The button's name as a remote file keeps it (code page 1251, 63 bytes, no
// '='); an error of kind Usage naming field when name cannot be kept so.
Result<std::string> remote_file_button_name(std::string_view name_utf8, const char* field);

// Adds (or, with replace, puts in place of the button of that name) a button
// that sends signal. The remote's buttons are coded again at one clock with it.
// Its code as the file holds it.
Result<std::string> save_button(const std::string& path, std::string_view name_utf8, const Signal& signal,
                                bool replace);

Status delete_button(const std::string& path, std::string_view name_utf8);
Status rename_button(const std::string& path, std::string_view from_utf8, std::string_view to_utf8);

// Writes folder/NAME.ir from body (a remote file, or any file the import
// reads: its first remote), its Model set to name. Its path; a Usage error
// when the file is there already.
Result<std::string> import_remote(const std::string& folder, const std::string& name, std::string_view body);

// The header fields and the button codes of a remote file, for the remote's
// page: {"Filler": "...", ...} and the codes by button name (UTF-8).
struct RemoteFileView {
  std::vector<std::pair<std::string, std::string>> fields;
  std::vector<std::pair<std::string, std::string>> codes;
};
Result<RemoteFileView> view_remote_file(const std::string& path);
