#include "remote_fields.h"

#include "app/dialog_templates.h"
#include "app/main_window.h"
#include "model/button_table.h"
#include "app/main_window_controls.h"
#include "model/sample_store.h"
#include "model/text.h"
#include "remote_paths.h"
#include "app/remote_window.h"
#include "window_session.h"

RemoteFields::RemoteFields() : dialog_(system_.open(kMainWindowTemplate, none_)) {
  register_main_window(&dialog_);
  clear_buttons();
  samples_per_second = kOpeningSamplesPerSecond;  // what the window plays at until a capture measures
}

RemoteFields::~RemoteFields() { register_main_window(nullptr); }

void RemoteFields::load(const std::string& path) { load_remote_file(path.c_str(), dialog_); }

bool RemoteFields::save(const std::string& path, const std::string& shown) {
  char buffer[kRemotePathSize];
  bounded_copy(buffer, sizeof buffer, path.c_str(), path.size() + 1);
  const FileStamp before = file_stamp(path);
  save_remote_file(buffer, dialog_);
  return saved_anew(before, path, shown);
}
