#include "app/remote_window.h"

#include <iterator>
#include <vector>

#include "app/main_window_controls.h"
#include "model/button_table.h"

namespace {

// The control of each entry of kRemoteFields, in its order.
constexpr int kFieldControls[] = {
    control::kFiller, control::kDataClock,   control::kPacketCount,  control::kPrefix, control::kSuffix,
    control::kRepeatCode, control::kDeviceClass, control::kManufacturer, control::kModel,  control::kComment,
};
static_assert(std::size(kFieldControls) == kRemoteFieldCount);

}  // namespace

int remote_field_control(int field) {
  return field >= 0 && field < kRemoteFieldCount ? kFieldControls[field] : 0;
}

void remote_header_into(Window& window, Remote& remote) {
  static char text[kRemoteCodeFieldSize];
  for (int i = 0; i < kRemoteFieldCount; ++i) {
    window.get_text(kFieldControls[i], text, sizeof text);  // the file cuts it to its room
    (remote.*kRemoteFields[i].value).assign(text);
  }
}

Remote remote_header_from_window(Window& window) {
  Remote remote;
  std::vector<char> text(kRemoteCodeFieldSize);
  for (int i = 0; i < kRemoteFieldCount; ++i) {
    window.get_text(kFieldControls[i], text.data(), text.size());  // the file cuts it to its room
    remote.*kRemoteFields[i].value = text.data();
  }
  return remote;
}

Remote remote_from_window(Window& window) {
  Remote remote = remote_header_from_window(window);
  std::vector<char> text(kCodeSize);
  char name[kNameSize];
  for (std::int32_t i = 0; i < button_count(); ++i) {
    get_button_name(i, name);
    get_button_code(i, text.data(), text.size());
    remote.buttons.push_back({name, text.data()});
  }
  return remote;
}

void remote_into_window(const RemoteRead& read, Window& window) {
  for (int i = 0; i < kRemoteFieldCount; ++i)
    if (read.present[i]) window.set_text(kFieldControls[i], (read.remote.*kRemoteFields[i].value).c_str());
  clear_buttons();
  for (const RemoteButton& button : read.remote.buttons) add_button(button.name.c_str(), button.code.c_str());
}

bool same_remote(const Remote& a, const Remote& b) {
  for (const RemoteField& field : kRemoteFields)
    if (a.*field.value != b.*field.value) return false;
  if (a.buttons.size() != b.buttons.size()) return false;
  for (std::size_t i = 0; i < a.buttons.size(); ++i)
    if (a.buttons[i].name != b.buttons[i].name || a.buttons[i].code != b.buttons[i].code) return false;
  return true;
}

bool save_remote_file(char* path, Window& window) { return save_remote_file(path, remote_from_window(window)); }

bool load_remote_file(const char* path, Window& window) {
  RemoteRead read;
  if (!load_remote_file(path, read)) return false;
  // Only now that the file is open does the old remote give way; a remote
  // without a Prefix or Suffix key must not keep the previous remote's.
  window.set_text(control::kPrefix, "");
  window.set_text(control::kSuffix, "");
  remote_into_window(read, window);
  return true;
}
