#include "app/remote_interchange.h"

#include <cerrno>
#include <string>
#include <vector>

#include "app/dialog_templates.h"
#include "app/main_window.h"
#include "app/remote_window.h"
#include "formats/remote_table.h"
#include "model/activity_log.h"
#include "app/main_window_controls.h"
#include "model/sample_store.h"
#include "model/settings.h"
#include "text/cp1251.h"

namespace {

// The remote choice dialog: the file's remotes, the first selected.
class RemoteChoiceHandler final : public DialogHandler {
 public:
  explicit RemoteChoiceHandler(const std::vector<std::string>& names) : names_(names) {}
  void on_open(Window& window) override {
    for (const std::string& name : names_) window.list_add(choice_control::kRemotes, utf8_to_cp1251(name).c_str());
    window.list_select(choice_control::kRemotes, 0);
  }
  void on_command(Window& window, int id, Notification notification) override {
    const bool chosen = id == choice_control::kOk ||
                        (id == choice_control::kRemotes && notification == Notification::DoubleClicked);
    if (chosen) {
      choice_ = window.list_selection(choice_control::kRemotes);
      window.close(choice_control::kOk);
    }
    if (id == choice_control::kCancel) window.close(choice_control::kCancel);
  }
  int choice() const { return choice_; }

 private:
  const std::vector<std::string>& names_;
  int choice_ = -1;
};

void log_notes(const std::vector<std::string>& notes) {
  for (const std::string& note : notes) log_format("%s\r\n", note.c_str());
}

void log_refusal(const char* path, const std::string& reason) {
  log_format("Not imported: \"%s\": %s; the remote is as it was\r\n", path, utf8_to_cp1251(reason).c_str());
}

}  // namespace

ImportOutcome import_interchange(const char* path, Window& window) {
  Result<ReadInterchange> interchange = read_interchange(path);
  if (!interchange) {
    // A file that cannot be opened is the remote file loader's to report, as ever.
    if (interchange.message().rfind("cannot open", 0) == 0) return ImportOutcome::NotInterchange;
    log_refusal(path, interchange.message());
    return ImportOutcome::Refused;
  }
  ReadInterchange& read = interchange.value();
  if (read.codec == nullptr) return ImportOutcome::NotInterchange;

  std::size_t chosen = 0;
  if (read.file.remotes.size() > 1) {
    const std::vector<std::string> names = remote_names(read.file);
    RemoteChoiceHandler handler(names);
    if (window.run_modal(kRemoteChoiceTemplate, handler) != choice_control::kOk || handler.choice() < 0) {
      log_refusal(path, "no remote was chosen");
      return ImportOutcome::Refused;
    }
    chosen = static_cast<std::size_t>(handler.choice());
  }
  std::vector<std::string> notes;
  const Result<Remote> coded = code_imported(read.file.remotes[chosen], path, *read.codec, notes);
  if (!coded) {
    log_notes(notes);
    log_refusal(path, coded.message());
    return ImportOutcome::Refused;
  }
  remote_into_window(imported_remote(coded.value(), notes), window);
  log_notes(notes);
  return ImportOutcome::Imported;
}

bool export_interchange(const char* path, const FormatCodec& codec, Window& window) {
  const Remote remote = remote_from_window(window);
  std::vector<std::string> notes;
  const Status done = export_coded(remote, samples_per_second, codec, path, notes, settings.Adaptive != 0);
  log_notes(notes);
  if (!done) log_format("Not exported: \"%s\": %s\r\n", path, utf8_to_cp1251(done.message()).c_str());
  return static_cast<bool>(done);
}
