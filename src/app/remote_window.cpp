#include "app/remote_window.h"

#include <iterator>
#include <vector>

#include <sys/stat.h>

#include <string>

#include "app/main_window_controls.h"
#include "model/activity_log.h"
#include "model/button_table.h"

namespace {

// Enough of a file's identity to see that something else wrote it.
struct DiskStamp {
  std::string path;
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
};

DiskStamp stamp_of(const char* path) {
  DiskStamp stamp;
  stamp.path = path;
  struct stat info {};
  if (::stat(path, &info) != 0) return stamp;
  stamp.exists = true;
  stamp.device = info.st_dev;
  stamp.inode = info.st_ino;
  stamp.size = info.st_size;
  stamp.modified = info.st_mtim;
  return stamp;
}

bool same_file_state(const DiskStamp& a, const DiskStamp& b) {
  return a.exists == b.exists && a.device == b.device && a.inode == b.inode && a.size == b.size &&
         a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec;
}

// The file the window's remote was last loaded from, as it was then or as the
// window last saved it.
DiskStamp known_file;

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

bool save_remote_file(char* path, Window& window) {
  // Another program (or another window) changed the file since: saving now would
  // undo its change unseen. The first save says so; a second one replaces it.
  if (known_file.path == path && !same_file_state(known_file, stamp_of(path))) {
    log_format("Not saved: \"%s\" changed on disk since it was loaded here; save again to replace it\r\n", path);
    known_file = stamp_of(path);
    return false;
  }
  const bool saved = save_remote_file(path, remote_from_window(window));
  if (known_file.path == path) known_file = stamp_of(path);
  return saved;
}

bool load_remote_file(const char* path, Window& window) {
  RemoteRead read;
  if (!load_remote_file(path, read)) return false;
  known_file = stamp_of(path);
  // Only now that the file is open does the old remote give way; a remote
  // without a Prefix or Suffix key must not keep the previous remote's.
  window.set_text(control::kPrefix, "");
  window.set_text(control::kSuffix, "");
  remote_into_window(read, window);
  return true;
}
