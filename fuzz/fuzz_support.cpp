#include "fuzz_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/dialog_templates.h"
#include "app/main_window_controls.h"
#include "model/activity_log.h"

namespace fuzz {

namespace {

std::string folder;

void remove_folder() {
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

std::string make_folder() {
  struct stat info {};
  const char* base = stat("/dev/shm", &info) == 0 && S_ISDIR(info.st_mode) && access("/dev/shm", W_OK) == 0
                         ? "/dev/shm"
                         : (std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp");
  std::string pattern = std::string(base) + "/vantrel-fuzz-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("cannot make the fuzz scratch folder");
    std::abort();
  }
  folder = pattern;
  std::atexit(remove_folder);
  return pattern;
}

class NoBehaviour : public DialogHandler {
  void on_open(Window&) override {}
  void on_command(Window&, int, Notification) override {}
};

// The window's own log, which keeps the text as the program does; answering
// that it kept nothing is what spares the pause.
class UnpacedLog final : public LogSink {
 public:
  bool append(const char* text, std::size_t max_chars) override {
    log_.append(text, max_chars);
    return false;
  }
  void clear() override { log_.clear(); }

 private:
  WindowLog log_{main_window, control::kLog};
};

}  // namespace

void register_unpaced_main_window(Window* window) {
  static UnpacedLog log;
  register_main_window(window);
  set_log_sink(&log);
}

const std::string& scratch_folder() {
  static const std::string made = make_folder();
  return made;
}

std::string scratch_path(const char* name) { return scratch_folder() + "/" + name; }

void write_file(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr || (size > 0 && std::fwrite(data, 1, size, file) != size) || std::fclose(file) != 0) {
    std::perror(path.c_str());
    std::abort();
  }
}

HeadlessDialog& main_dialog() {
  // Kept for the life of the process: the dialog belongs to its system.
  static HeadlessSystem* system = new HeadlessSystem;
  static NoBehaviour* behaviour = new NoBehaviour;
  static HeadlessDialog& dialog = system->open(kMainWindowTemplate, *behaviour);
  return dialog;
}

bool terminated_within(const char* text, std::size_t size) { return std::memchr(text, '\0', size) != nullptr; }

void fail(const char* file, int line, const char* what) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
  std::abort();
}

void append_fuzzed_bits(std::string& text, std::uint8_t byte) {
  if ((byte & 0x80) == 0) {
    for (int bit = 6; bit >= 0; --bit) text += (byte >> bit & 1) != 0 ? '1' : '0';
  } else {
    const std::size_t run = (static_cast<std::size_t>(byte & 0x1F) + 1) * ((byte & 0x20) != 0 ? 32 : 1);
    text.append(run, (byte & 0x40) != 0 ? '1' : '0');
  }
}

}  // namespace fuzz
