#include "app/main_window.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/about_box.h"
#include "app/ac_buttons.h"
#include "app/button_protocol.h"
#include "app/dialog_templates.h"
#include "app/english_texts.h"
#include "app/learn_apply.h"
#include "app/program_icon.h"
#include "app/protocol_dialog.h"
#include "app/remote_interchange.h"
#include "app/remote_window.h"
#include "app/settings_dialog.h"
#include "app/signal_window.h"
#include "app/capture_worker.h"
#include "capture/learn_result.h"
#include "model/activity_log.h"
#include "app/button_list.h"
#include "model/button_table.h"
#include "model/dump_file.h"
#include "app/main_window_controls.h"
#include "model/sample_store.h"
#include "model/settings.h"
#include "model/text.h"
#include "notation/code_notation.h"
#include "notation/optimizer.h"
#include "playback/playback.h"
#include "port/line_io.h"
#include "storage/remote_file.h"
#include "storage/settings_file.h"
#include "text/cp1251.h"
#include "text/dialog_number.h"
#include "app/window_codes.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VANTREL_SANITIZED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VANTREL_SANITIZED_BUILD 1
#endif
#endif

MainWindowState main_window_state;

namespace {

const char* const kRemoteFileFilter = "Файлы описания ИК-пультов (*.ir)|*.ir|"_cp1251;

#ifdef VANTREL_SANITIZED_BUILD
// The sanitizers' shadow frames, red zones and reports need far more than the
// capture's own few kilobytes of locals.
constexpr std::size_t kCaptureStackSize = 1024 * 1024;
#else
// The capture keeps every big store static; its stack holds small locals only.
constexpr std::size_t kCaptureStackSize = 32768;
#endif

std::atomic<bool> g_capture_running{false};

// The commands that touch the sample store, the analysis state, the button
// table, the settings or the files, and the list whose selection reads the table.
constexpr int kCaptureGuardedControls[] = {
    control::kRead,    control::kPlay,   control::kOptimize, control::kLoad,
    control::kSaveAs,  control::kSettings, control::kAdd,    control::kDelete,
    control::kRename,  control::kSetCode, control::kButtonList, control::kSignal, control::kAddFromProtocol,
};

bool is_capture_guarded(int id) {
  for (int guarded : kCaptureGuardedControls)
    if (guarded == id) return true;
  return false;
}

void show_capture_under_way(Window& window, bool under_way) {
  for (int id : kCaptureGuardedControls) window.set_enabled(id, !under_way);
  window.set_text(control::kRead, under_way ? "Считывание..."_cp1251 : "Считать с пульта"_cp1251);
}

// After the analysis lines: the protocol the learned button sends, as it will
// be played at the window's Filler and DataClock.
void log_learned_protocol(Window& window) {
  if (settings.Protocols == 0 || !last_capture.report.key_learned || button_count() == 0) return;
  char code[kCodeSize];
  get_button_code(button_count() - 1, code, sizeof code);
  char protocol[kProtocolTextSize];
  describe_button_code(window, code, protocol, sizeof protocol);
  log_format("protocol: %s\r\n", protocol);
  if (const auto reading = read_ac_button(remote_header_from_window(window), code))
    log_format("%s\r\n", ac::ac_line(*reading).c_str());
}

// The protocol beside the code field: what the code shown there sends.
void show_protocol(Window& window) {
  if (settings.Protocols == 0) return;
  char code[kCodeSize];
  window.get_text(control::kButtonCode, code, sizeof code);
  // The field shows at most 511 characters of a code; while it shows the
  // selected button's, that code is described whole, as play sends it whole.
  const int selected = window.list_selection(control::kButtonList);
  if (std::strlen(code) == kShownCodeSize - 1 && selected >= 0 && selected < button_count()) {
    char whole[kCodeSize];
    get_button_code(selected, whole, sizeof whole);
    if (std::strncmp(whole, code, kShownCodeSize - 1) == 0) std::memcpy(code, whole, sizeof code);
  }
  char text[kProtocolTextSize + 32] = "";
  if (code[0] != '\0') {
    char protocol[kProtocolTextSize];
    describe_button_code_briefly(window, code, protocol, sizeof protocol);
    // An air conditioner's press, which no protocol explains, shows its settings.
    const auto reading = read_ac_button(remote_header_from_window(window), code);
    const std::string settings_text = reading ? ac::ac_line(*reading) : std::string();
    format_text(text, sizeof text, "Протокол кнопки: %s"_cp1251, reading ? settings_text.c_str() : protocol);
  }
  window.set_text(control::kProtocol, text);
}

// What the capture worker is given: its window, whether it asks about
// differing clocks (it does, and the remote had buttons as the capture
// began), and then the remote's header as it was.
struct CaptureJob {
  Window& window;
  bool ask_about_clocks;
  Remote held;
};

// After a button was learned into a remote with buttons (the last of the
// table, the window's clocks the capture's): when its clocks differ from
// held's, the user chooses between the remote's clocks (offered when the
// button can be written at them), the button's, and giving the button up.
void settle_clocks(Window& window, const Remote& held) {
  // Buttons added by hand, which have no clocks, leave none to keep.
  const Remote now = remote_header_from_window(window);
  if (parse_dialog_number(held.data_clock.c_str()) == 0 || !clocks_differ(held, now)) return;
  const int learned = button_count() - 1;
  char code[kCodeSize];
  get_button_code(learned, code, sizeof code);
  const Result<CodesAtRemoteClocks> codes = codes_at_remote_clocks(held, now, code);
  // Clocks that differ by what one measurement does from the next write the
  // same bits at the remote's: nothing to ask, the remote keeps its clocks
  // (and its repeat code, where the capture brought none). The button's code
  // stays in the form the analysis gave it.
  if (codes && codes->unchanged) {
    window.set_text(control::kFiller, held.filler.c_str());
    window.set_text(control::kDataClock, held.data_clock.c_str());
    window.set_text(control::kRepeatCode, codes->repeat_code.c_str());
    return;
  }
  char text[1024];
  format_text(text, sizeof text,
              codes ? "Кнопка считана при Filler=%s, DataClock=%s, а кнопки пульта — при Filler=%s, DataClock=%s. Оставить частоты пульта (код кнопки пересчитывается под них) или взять частоты кнопки (другие кнопки пульта могут перестать работать)?"_cp1251
                    : "Кнопка считана при Filler=%s, DataClock=%s, а кнопки пульта — при Filler=%s, DataClock=%s. Под частоты пульта её код не пересчитывается. Взять частоты кнопки (другие кнопки пульта могут перестать работать)?"_cp1251,
              now.filler.c_str(), now.data_clock.c_str(), held.filler.c_str(), held.data_clock.c_str());
  // The button's clocks stand first in both forms of the question, Cancel last.
  enum Answer { kButtonClocks, kRemoteClocks, kGiveUp };
  const MessageRequest three{text, {"Частоты кнопки"_cp1251, "Частоты пульта"_cp1251, "Отмена"_cp1251}, 3};
  const MessageRequest two{text, {"Частоты кнопки"_cp1251, "Отмена"_cp1251}, 2};
  const int answer = codes ? window.show_message(three) : (window.show_message(two) == 0 ? kButtonClocks : kGiveUp);
  if (answer == kRemoteClocks) {
    keep_remote_clocks(window, held, learned, *codes);
  } else if (answer != kButtonClocks) {
    // As before the capture: the fields it set, and the table without the button.
    for (const int field : {kFieldFiller, kFieldDataClock, kFieldPacketCount, kFieldRepeatCode})
      window.set_text(remote_field_control(field), (held.*kRemoteFields[field].value).c_str());
    remove_button(learned);
  }
  refresh_button_list(window);
  window.list_select(control::kButtonList, button_count() - 1);
  show_selected_button(window);
}

void* capture_worker(void* argument) {
  const std::unique_ptr<CaptureJob> job(static_cast<CaptureJob*>(argument));
  Window& window = job->window;
  LearnResult learned;
  capture_thread(window, &learned);
  // The worker's last act, on the user-interface thread: the window is handed back.
  // Decoding needs more stack than the worker has, so it happens here too.
  window.on_ui_thread([&window, &learned, &job] {
    apply_learn_result(learned);
    if (learned.learned && job->ask_about_clocks) settle_clocks(window, job->held);
    log_learned_protocol(window);
    note_capture_ended(window);
    show_capture_under_way(window, false);
    g_capture_running = false;
  });
  return nullptr;
}

void start_capture_worker(Window& window, ClockQuestion clock_question) {
  show_capture_under_way(window, true);
  g_capture_running = true;
  const bool ask = clock_question == ClockQuestion::Ask && button_count() > 0;
  auto* job = new CaptureJob{window, ask, ask ? remote_header_from_window(window) : Remote{}};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kCaptureStackSize);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t worker;
  const int failure = pthread_create(&worker, &attributes, capture_worker, job);
  pthread_attr_destroy(&attributes);
  if (failure != 0) {
    delete job;
    g_capture_running = false;
    show_capture_under_way(window, false);
    log_format("cannot start the capture: %s\r\n", std::strerror(failure));
  }
}

// The file types of the save dialog: the remote file first, as ever, then the
// interchange formats in the order of the codec table.
const std::string& save_filter() {
  static const std::string filter = [] {
    std::string text = kRemoteFileFilter;
    for (const FormatCodec& codec : kFormatCodecs) text += std::string(codec.description) + "|*" + codec.suffix + "|";
    return text;
  }();
  return filter;
}

// The open dialog shows the files of other tools too; what a file is, its content decides.
const char* const kOpenFilter =
    "Файлы описания ИК-пультов (*.ir)|*.ir|Пульты других программ|*.conf;lircd.conf*;*.txt;*.ir;*.mode2;*.json;*.h;*.yaml;*.yml;*.girr;*.xml;*.csv|Все файлы (*.*)|*.*|"_cp1251;

// A file name without a suffix gets the format's.
void add_suffix(char* path, std::size_t size, const char* suffix) {
  const char* name = std::strrchr(path, '/');
  if (std::strchr(name != nullptr ? name : path, '.') == nullptr) bounded_append(path, size, suffix, 16);
}

void select_and_show(Window& window, int index) {
  window.list_select(control::kButtonList, index);
  show_selected_button(window);
}

void read_from_remote(Window& window, ClockQuestion clock_question) {
  expand_all_codes(window);
  if (window.get_number(control::kPacketCount) == 0) window.set_text(control::kPacketCount, "5");
  if (chdir(main_window_state.working_directory) != 0) {
    // The dumps then go to the current folder; the capture reports nothing else.
  }
  note_capture_started();
  start_capture_worker(window, clock_question);
}

void delete_button(Window& window) {
  const int index = window.list_selection(control::kButtonList);
  remove_button(index);
  note_button_deleted(index);
  refresh_button_list(window);
  select_and_show(window, index);
}

void add_new_button(Window& window) {
  ++main_window_state.new_button_counter;
  char name[kNameSize];
  format_text(name, sizeof name, "New Button %d", main_window_state.new_button_counter);
  add_button(name, "");
  refresh_button_list(window);
  select_and_show(window, window.list_count(control::kButtonList) - 1);
}

void rename_button(Window& window) {
  char name[256];
  window.get_text(control::kButtonName, name, sizeof name);
  const int index = window.list_selection(control::kButtonList);
  set_button_name(index, name);
  refresh_button_list(window);
  select_and_show(window, index);
}

void set_code(Window& window) {
  const int index = window.list_selection(control::kButtonList);
  char code[kCodeSize];
  window.get_text(control::kButtonCode, code, sizeof code);
  // The field shows a longer code cut to its room: left as shown, it stands
  // for the whole code, which is kept.
  char shown[kShownCodeSize];
  get_button_code(index, shown, sizeof shown);
  if (std::strcmp(code, shown) == 0) get_button_code(index, code, sizeof code);
  set_button_code(index, code);
}

// A message box with one button, OK, for an error the user must act on;
// the log has the details.
void tell(Window& window, const char* format, const char* path) {
  char text[kRemotePathSize + 128];
  format_text(text, sizeof text, format, utf8_to_cp1251(path).c_str());
  window.show_message(MessageRequest{text, {"OK"}, 1});
}

// The name Save As proposes, as a file-system name: the remote's Model, or
// without one its Class, Manufacturer and Model joined by "_" (none when all
// are empty), with any "/" made "_".
std::string proposed_file_name(Window& window) {
  char name[kFileChooserPathSize];
  window.get_text(control::kModel, name, sizeof name);
  if (name[0] == '\0') {
    char part[256];
    window.get_text(control::kDeviceClass, name, sizeof name);
    for (int id : {control::kManufacturer, control::kModel}) {
      bounded_append(name, sizeof name, "_", 1);
      window.get_text(id, part, sizeof part);
      bounded_append(name, sizeof name, part, sizeof part);
    }
    if (std::strcmp(name, "__") == 0) name[0] = '\0';
  }
  for (char* c = name; *c != '\0'; ++c)
    if (*c == '/') *c = '_';
  return cp1251_to_utf8(name);
}

// The folder Save As proposes: the one of the remote's file when the user may
// write there (a remote imported from a system folder may not go back), else
// the folder the program started in; empty when neither may be written.
std::string proposed_folder() {
  const std::string remote_path = main_window_state.remote_path;
  const std::size_t slash = remote_path.rfind('/');
  if (!remote_path.empty() && remote_path[0] == '/' && slash != std::string::npos) {
    const std::string folder = slash == 0 ? "/" : remote_path.substr(0, slash);
    if (access(folder.c_str(), W_OK) == 0) return folder;
  }
  if (access(main_window_state.working_directory, W_OK) == 0) return main_window_state.working_directory;
  return "";
}

// Into path (size bytes): the proposed name in the proposed folder, or the
// name alone when the two do not fit; a name cut to fit keeps whole characters.
void propose_save_path(Window& window, char* path, std::size_t size) {
  const std::string name = proposed_file_name(window);
  const std::string folder = proposed_folder();
  std::string proposal = name;
  if (!name.empty() && !folder.empty() && folder.size() + 1 + name.size() < size)
    proposal = (folder == "/" ? "" : folder) + "/" + name;
  std::size_t length = std::min(proposal.size(), size - 1);
  while (length > 0 && length < proposal.size() && (proposal[length] & 0xC0) == 0x80) --length;
  bounded_copy(path, size, proposal.c_str(), length);
}

// Asks for a file and saves the window's remote there, as a remote file or in
// the interchange format chosen; true when a file was written. Only a remote
// file becomes the file the remote is compared with.
bool save_as(Window& window, FileChooser& chooser, Remote& on_file) {
  propose_save_path(window, chooser.path, sizeof chooser.path);
  chooser.filter = save_filter().c_str();
  chooser.choose_save(window);
  chooser.filter = kRemoteFileFilter;
  char* remote_path = main_window_state.remote_path;
  bounded_copy(remote_path, kRemotePathSize, chooser.path, sizeof chooser.path);
  if (remote_path[0] == '\0') return false;
  const int format = chooser.filter_index - 1;  // the remote file is type 0
  bool saved = false;
  if (format < 0 || format >= static_cast<int>(std::size(kFormatCodecs))) {
    saved = save_remote_file(remote_path, window);
    if (saved) on_file = remote_from_window(window);
  } else {
    add_suffix(remote_path, kRemotePathSize, kFormatCodecs[format].suffix);
    saved = export_interchange(remote_path, kFormatCodecs[format], window);
  }
  if (!saved) tell(window, "Файл \"%s\" не сохранён (подробности в журнале)"_cp1251, remote_path);
  return saved;
}

// True when the remote may give way: it is as on its file, the user saved it
// or gave the changes up, or the settings say not to ask.
bool may_leave_remote(Window& window, FileChooser& chooser, Remote& on_file) {
  if (std::strcmp(settings.AskToSave, "0") == 0 || same_remote(remote_from_window(window), on_file)) return true;
  const MessageRequest question{"Пульт изменён. Сохранить изменения?"_cp1251,
                                {"Сохранить..."_cp1251, "Не сохранять"_cp1251, "Отмена"_cp1251}, 3};
  switch (window.show_message(question)) {
    case 0:
      return save_as(window, chooser, on_file);
    case 1:
      return true;
    default:
      return false;
  }
}

void load(Window& window, FileChooser& chooser, Remote& on_file) {
  if (!may_leave_remote(window, chooser, on_file)) return;
  char* remote_path = main_window_state.remote_path;
  chooser.path[0] = '\0';  // the open dialog starts in the folder, with no name typed in
  chooser.filter = kOpenFilter;
  chooser.choose_open(window);
  chooser.filter = kRemoteFileFilter;
  bounded_copy(remote_path, kRemotePathSize, chooser.path, sizeof chooser.path);
  if (remote_path[0] != '\0') {
    const ImportOutcome imported = import_interchange(remote_path, window);
    const bool loaded = imported == ImportOutcome::Imported ||
                        (imported == ImportOutcome::NotInterchange && load_remote_file(remote_path, window));
    if (loaded) on_file = remote_from_window(window);
    note_buttons_replaced();
    refresh_button_list(window);
    if (!loaded) tell(window, "Файл \"%s\" не загружен (подробности в журнале)"_cp1251, remote_path);
  }
  select_and_show(window, 0);
}

void optimise(Window& window) {
  const int index = window.list_selection(control::kButtonList);
  log_clear();
  expand_all_codes(window);
  optimize_codes(window);
  refresh_button_list(window);
  select_and_show(window, index);
}

void run_settings_dialog(Window& window) {
  SettingsDialogHandler handler;
  window.run_modal(kSettingsTemplate, handler);
}

void run_signal_window(Window& window) {
  SignalWindowHandler handler(window);
  window.run_modal(kSignalTemplate, handler);
}

void run_about_box(Window& window) {
  AboutBoxHandler handler;
  window.run_modal(kAboutTemplate, handler);
}

void run_protocol_button_dialog(Window& window) {
  ProtocolButtonHandler handler(window);
  window.run_modal(kProtocolButtonTemplate, handler);
}

}  // namespace

bool capture_running() { return g_capture_running; }

void MainWindowHandler::on_open(Window& window) {
  register_main_window(&window);
  MainWindowState& state = main_window_state;
  // A folder the process cannot name still holds the settings: "." is it.
  if (getcwd(state.working_directory, sizeof state.working_directory) == nullptr)
    bounded_copy(state.working_directory, sizeof state.working_directory, ".", 1);
  set_settings_directory(settings_place_ != nullptr ? settings_place_->folder.c_str() : state.working_directory);
  load_settings();
  for (std::int32_t i = 0; i < settings.HotButtons.count; ++i)
    window.list_add(control::kButtonName, settings.HotButtons.names[i]);
  clear_buttons();
  state.new_button_counter = 0;
  file_chooser_.filter = kRemoteFileFilter;
  samples_per_second = kOpeningSamplesPerSecond;
  bounded_copy(state.remote_path, sizeof state.remote_path, "./file.ir", 9);
  compute_line_masks();
  if (settings_place_ != nullptr && !settings_place_->note.empty())
    log_format("%.500s\r\n", utf8_to_cp1251(settings_place_->note).c_str());
  // The dumps follow the settings: beside a vantrel.ini of the start folder, else in the user's cache.
  if (settings_place_ != nullptr) {
    if (!set_dump_folder(settings_place_->dump_folder.c_str()))
      log_format("Cannot open \"%.400s\": the dump files go to the current folder\r\n",
                 settings_place_->dump_folder.c_str());
    else if (!settings_place_->dump_note.empty())
      log_format("%.500s\r\n", utf8_to_cp1251(settings_place_->dump_note).c_str());
  }
  remote_on_file_ = remote_from_window(window);
}

void MainWindowHandler::on_command(Window& window, int id, Notification notification) {
  if (capture_running() && is_capture_guarded(id)) return;
  switch (id) {
    case control::kClose:
      if (may_leave_remote(window, file_chooser_, remote_on_file_)) window.close(0);
      break;
    case control::kRead:
      read_from_remote(window, clock_question_);
      break;
    case control::kAbout:
      run_about_box(window);
      break;
    case control::kButtonList:
      if (notification == Notification::SelectionChanged) show_selected_button(window);
      if (notification == Notification::DoubleClicked) play_selected_button(window);
      break;
    case control::kDelete:
      delete_button(window);
      break;
    case control::kAdd:
      add_new_button(window);
      break;
    case control::kRename:
      rename_button(window);
      break;
    case control::kSetCode:
      set_code(window);
      break;
    case control::kSaveAs:
      save_as(window, file_chooser_, remote_on_file_);
      break;
    case control::kLoad:
      load(window, file_chooser_, remote_on_file_);
      break;
    case control::kSettings:
      run_settings_dialog(window);
      break;
    case control::kPlay:
      play_selected_button(window);
      break;
    case control::kOptimize:
      optimise(window);
      break;
    case control::kSignal:
      run_signal_window(window);
      break;
    case control::kButtonCode:
      if (notification == Notification::TextChanged) show_protocol(window);
      break;
    case control::kAddFromProtocol:
      run_protocol_button_dialog(window);
      break;
    default:
      break;
  }
}

SettingsPlace prepare_window_program() {
  SettingsPlace place = find_window_settings_place_here();
  set_settings_directory(place.folder.c_str());
  // A folder too long for the path is said once, in the window's log, when it opens.
  if (settings_path()[0] != '\0') load_settings();
  show_interface_in_chosen_language();
  return place;
}

int run_program(WindowSystem& system, const SettingsPlace& settings_place) {
  FileChooser file_chooser;
  register_program_icon();
  MainWindowHandler handler(file_chooser, &settings_place);
  system.run_dialog(kMainWindowTemplate, handler);
  if (capture_running()) {
    // The worker still uses the window, the stores and the port: end with it.
    std::fflush(nullptr);
    _exit(0);
  }
  register_main_window(nullptr);
  return 0;
}
