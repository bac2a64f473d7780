// Loading any bytes as a remote file: the table and the fields within their
// capacities, and what is saved loads back the same.
#include <algorithm>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "model/button_table.h"
#include "app/main_window_controls.h"
#include "model/text.h"
#include "app/remote_window.h"
#include "app/remote_window.h"

namespace {

constexpr int kHeaderFields[] = {control::kFiller,      control::kDataClock,    control::kPacketCount,
                                 control::kPrefix,      control::kSuffix,       control::kRepeatCode,
                                 control::kDeviceClass, control::kManufacturer, control::kModel,
                                 control::kComment};
constexpr std::size_t kSavedValueLength = 255;  // other header values are written with at most this many
constexpr std::size_t kValueSizeForCheck = 1024;

struct WindowRemote {
  std::string fields[std::size(kHeaderFields)];
  std::int32_t count;
  std::string names[kButtonCapacity];
  std::string codes[kButtonCapacity];
};

WindowRemote remote_now(HeadlessDialog& window) {
  WindowRemote remote;
  for (std::size_t i = 0; i < std::size(kHeaderFields); ++i) remote.fields[i] = window.text(kHeaderFields[i]);
  remote.count = button_table.count;
  for (std::int32_t i = 0; i < remote.count; ++i) {
    remote.names[i] = button_table.names[i];
    remote.codes[i] = button_table.codes[i];
  }
  return remote;
}

// What a loaded text becomes once saved and loaded again: cut to what is
// written, then trimmed (a name cut to its slot may end in a space).
std::string as_saved(const std::string& value, std::size_t written) {
  char text[kValueSizeForCheck];
  bounded_copy(text, written + 1, value.c_str(), value.size());
  trim_spaces(text, written + 1);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  HeadlessDialog& window = fuzz::main_dialog();
  static const std::string path = fuzz::scratch_path("remote.ir");
  fuzz::write_file(path, data, size);
  for (int id : kHeaderFields) window.set_text(id, "");
  clear_buttons();

  load_remote_file(path.c_str(), window);
  FUZZ_CHECK(button_table.count >= 0 && button_table.count <= kButtonCapacity);
  for (std::int32_t i = 0; i < button_table.count; ++i) {
    FUZZ_CHECK(fuzz::terminated_within(button_table.names[i], kNameSize));
    FUZZ_CHECK(fuzz::terminated_within(button_table.codes[i], kCodeSize));
  }
  for (int id : kHeaderFields) FUZZ_CHECK(window.text(id).size() < 1024);
  const WindowRemote loaded = remote_now(window);

  char saved_path[kRemotePathSize];
  bounded_copy(saved_path, sizeof saved_path, path.c_str(), path.size());
  save_remote_file(saved_path, window);
  for (int id : kHeaderFields) window.set_text(id, "changed");
  clear_buttons();
  load_remote_file(saved_path, window);

  const WindowRemote again = remote_now(window);
  for (std::size_t i = 0; i < std::size(kHeaderFields); ++i) {
    // The code texts come back whole, as the codes depend on them.
    const int id = kHeaderFields[i];
    const bool code_text = id == control::kPrefix || id == control::kSuffix || id == control::kRepeatCode;
    FUZZ_CHECK(again.fields[i] == as_saved(loaded.fields[i], code_text ? kCodeSize - 1 : kSavedValueLength));
  }
  FUZZ_CHECK(again.count == loaded.count);
  for (std::int32_t i = 0; i < loaded.count; ++i) {
    FUZZ_CHECK(again.names[i] == as_saved(loaded.names[i], kNameSize - 1));
    FUZZ_CHECK(again.codes[i] == loaded.codes[i]);
  }
  return 0;
}
