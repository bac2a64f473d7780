#include "window_session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "app/dialog_templates.h"
#include "model/button_table.h"
#include "app/main_window_controls.h"
#include "options.h"
#include "remote_paths.h"
#include "text/cp1251.h"

namespace {

// A real capture takes a few seconds; this only keeps a hung one from hanging a script.
constexpr auto kCaptureTimeout = std::chrono::minutes(5);

// Progress texts such as "sampling..." carry no line end; the log's stream is
// then in the middle of a line that whatever follows must not continue.
std::FILE* log_stream = nullptr;
bool log_mid_line = false;

void end_log_line() {
  if (log_stream == nullptr) return;
  if (log_mid_line) std::fputc('\n', log_stream);
  log_mid_line = false;
  std::fflush(log_stream);
}

}  // namespace

std::string printable(std::string_view text, bool keep_line_ends) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // C1 controls come as two bytes in UTF-8 (U+0080..U+009F); some terminals obey them too.
    const bool c1 = byte == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xa0 &&
                    static_cast<unsigned char>(text[i + 1]) >= 0x80;
    if ((byte < 0x20 && !(keep_line_ends && (byte == '\n' || byte == '\t'))) || byte == 0x7f || c1) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c1 ? static_cast<unsigned char>(text[++i]) : byte);
      out += escaped;
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out;
}

void report_error(const std::string& file, const std::string& reason) {
  end_log_line();  // the log so far comes before the error in a shared terminal
  std::fprintf(stderr, "vantrel-cli: %s: %s\n", printable(file).c_str(), printable(reason).c_str());
}

WindowSession::WindowSession(std::FILE* out, const SettingsPlace* settings_place)
    // The command line keeps the remote's clocks or refuses, after the capture (see learn).
    : out_(out), handler_(file_chooser_, settings_place, ClockQuestion::Leave) {
  log_stream = out;
  system_.set_text_observer([this](HeadlessDialog& dialog, int id, const std::string& text) {
    if (&dialog.dialog_template() == &kMainWindowTemplate && id == control::kLog) echo_log(text);
  });
  window_ = &system_.open(kMainWindowTemplate, handler_);
}

WindowSession::~WindowSession() {
  window_->click(control::kClose);
  end_log_line();
  register_main_window(nullptr);
}

// The log only grows, until a capture or the optimiser empties it and it
// starts again: then everything in it is new.
void WindowSession::echo_log(const std::string& text) {
  std::size_t from = 0;
  if (text.size() >= echoed_.size() && text.compare(0, echoed_.size(), echoed_) == 0) from = echoed_.size();
  std::string fresh = cp1251_to_utf8(std::string_view(text).substr(from));
  echoed_ = text;
  // Log lines end in "\r\n"; a terminal and a script want "\n", and no control
  // character of a path or name the log repeats.
  std::erase(fresh, '\r');
  fresh = printable(fresh, true);
  if (fresh.empty()) return;
  std::fwrite(fresh.data(), 1, fresh.size(), out_);
  std::fflush(out_);
  log_mid_line = fresh.back() != '\n';
}

void WindowSession::load(const std::string& path) {
  system_.answer_next_file_dialog(path);
  window_->click(control::kLoad);
}

bool saved_anew(const FileStamp& before, const std::string& path, const std::string& shown) {
  if (file_replaced(before, file_stamp(path))) return true;
  report_error(shown, "not saved" + write_problem(path));
  return false;
}

bool WindowSession::save_as(const std::string& path) {
  const FileStamp before = file_stamp(path);
  const std::string log_before = window_->text(control::kLog);
  system_.answer_next_file_dialog(path);
  window_->click(control::kSaveAs);
  // The reason is in the save's log line; standard error needs it too.
  const std::string log_after = window_->text(control::kLog);
  std::string reason;
  if (log_after.compare(0, log_before.size(), log_before) == 0) {
    const std::string added = log_after.substr(log_before.size());
    const std::size_t line = added.find("Cannot save \"");
    const std::size_t colon = line == std::string::npos ? line : added.find("\": ", line);
    if (colon != std::string::npos)
      reason = "not saved: " + cp1251_to_utf8(added.substr(colon + 3, added.find('\r', colon) - colon - 3));
  }
  if (reason.empty()) {
    struct stat info {};
    // A device or FIFO is written in place, so only a file shows a save as a new file.
    if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return true;
    return saved_anew(before, path, path);
  }
  report_error(path, reason);
  return false;
}

void WindowSession::read_from_remote(const std::string& file) {
  window_->click(control::kRead);
  if (system_.pump_until([] { return !capture_running(); }, kCaptureTimeout)) return;
  // The worker still uses the window and the stores: end with it, as the window program does.
  report_error(file, "the capture did not end");
  std::fflush(nullptr);
  _exit(kExitFailed);
}

int find_button(const std::string& name_cp1251) {
  char name[kNameSize];
  for (std::int32_t i = 0; i < button_count(); ++i) {
    get_button_name(i, name);
    if (name_cp1251 == name) return i;
  }
  return -1;
}
