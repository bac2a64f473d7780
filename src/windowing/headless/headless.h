// The headless window system: every control's state in memory.
//
// Tests and the command line drive it as a user would: type into a field,
// click, choose in a list, double-click, answer the next file dialog, act
// inside a nested modal dialog. The thread that creates the HeadlessSystem is
// its user-interface thread: calls from other threads wait until that thread
// pumps them (pump, pump_until), just as they wait for a real event loop.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "windowing/signal_view.h"
#include "windowing/window.h"

class HeadlessSystem;

// A signal view that keeps what it was handed, for the tests to read.
class HeadlessSignalView final : public SignalView {
 public:
  void show_picture(const SignalPicture* picture) override;
  void show_span(TimeSpan span) override;
  TimeSpan shown_span() const override { return span_; }

  const SignalPicture* picture() const { return picture_; }
  int pictures_shown() const { return pictures_shown_; }

 private:
  const SignalPicture* picture_ = nullptr;
  TimeSpan span_{0, 0};
  int pictures_shown_ = 0;
};

class HeadlessDialog final : public Window {
 public:
  HeadlessDialog(HeadlessSystem& system, const DialogTemplate& dialog, DialogHandler& handler);

  // The Window interface, callable from any thread.
  std::size_t get_text(int id, char* buffer, std::size_t size) override;
  void set_text(int id, const char* text) override;
  int list_count(int id) override;
  void list_add(int id, const char* text) override;
  void list_delete(int id, int index) override;
  void list_clear(int id) override;
  void list_select(int id, int index) override;
  int list_selection(int id) override;
  std::size_t list_text(int id, int index, char* buffer, std::size_t size) override;
  void set_checked(int id, bool checked) override;
  bool is_checked(int id) override;
  void set_enabled(int id, bool enabled) override;
  bool is_enabled(int id) override;
  void close(int result) override;
  int run_modal(const DialogTemplate& dialog, DialogHandler& handler) override;
  bool choose_file(const FileDialogRequest& request, char* path, std::size_t size) override;
  int show_message(const MessageRequest& request) override;
  void set_hint(int id, const char* text) override;
  void run_on_ui_thread(void (*fn)(void*), void* context) override;
  HeadlessSignalView* signal_view(int id) override;

  // Acting as a user, on the user-interface thread. A disabled control, or one
  // of a closed dialog, ignores them, as on screen. Texts are code page 1251.
  void type(int id, std::string_view text);  // replaces the text; notifies TextChanged
  void click(int id);                         // check boxes toggle, radio buttons mark themselves
  void choose(int id, int index);             // selects in a list; notifies SelectionChanged
  void double_click(int id, int index);       // choose, then DoubleClicked
  void focus(int id);                         // FocusGained
  void blur(int id);                          // FocusLost
  void press_enter();                         // clicks the default button
  void press_escape();                        // command 2, as the Esc key and the close box

  // Looking, from any thread.
  std::string text(int id);
  std::vector<std::string> items(int id);
  bool is_open() const { return open_; }
  int result() const { return result_; }
  const DialogTemplate& dialog_template() const { return dialog_; }
  bool has_control(int id) const { return controls_.count(id) != 0; }
  std::string hint(int id);     // as set_hint left it
  std::string tooltip(int id);  // the template's, empty when none

 private:
  struct Control {
    ControlKind kind;
    std::uint32_t style;
    std::string text;
    std::vector<std::string> items;
    int selection = -1;
    bool checked = false;
    bool enabled = true;
    std::string hint;
  };
  friend class HeadlessSystem;

  Control& control(int id);
  bool accepts_input(int id);
  void notify(int id, Notification notification);
  void mark_radio(int id);
  template <class Fn>
  auto on_ui(Fn&& fn) -> decltype(fn());

  HeadlessSystem& system_;
  const DialogTemplate& dialog_;
  DialogHandler& handler_;
  std::map<int, Control> controls_;
  std::map<int, std::unique_ptr<HeadlessSignalView>> signal_views_;
  bool open_ = true;
  int result_ = 0;
};

struct RecordedFileDialog {
  FileDialogKind kind;
  std::vector<std::string> filter;  // the entries between the NULs, without the closing empty one
  std::string initial_directory;
  std::string proposed_name;
  bool file_must_exist;
};

struct RecordedMessage {
  std::string text;                  // code page 1251, as the logic gave it
  std::vector<std::string> buttons;  // the captions, left to right
};

class HeadlessSystem final : public WindowSystem {
 public:
  HeadlessSystem();
  ~HeadlessSystem() override;

  // Opens and pumps until the dialog closes.
  int run_dialog(const DialogTemplate& dialog, DialogHandler& handler) override;
  Window& show_modeless(const DialogTemplate& dialog, DialogHandler& handler) override {
    return open(dialog, handler);
  }

  // Opens a top-level dialog without waiting: on_open has run when it returns.
  // The dialog lives as long as the system.
  HeadlessDialog& open(const DialogTemplate& dialog, DialogHandler& handler);

  // Carries out the calls that other threads are waiting on.
  void pump();
  // Pumps until done() is true; false when the timeout passed first.
  bool pump_until(const std::function<bool()>& done,
                  std::chrono::milliseconds timeout = std::chrono::seconds(60));

  // The next modal dialog: actor runs inside it right after on_open. A dialog
  // still open afterwards gets the Esc key, and is closed with 2 if it stays.
  void on_next_modal(std::function<void(HeadlessDialog&)> actor);
  // The ids of the modal dialogs run so far, in order.
  const std::vector<int>& modal_history() const { return modal_history_; }

  // The answers to the next file dialogs, in order; without one a file dialog is cancelled.
  // filter_index: the file type the user picks in the dialog (0: the first).
  void answer_next_file_dialog(std::string full_path, int filter_index = 0);
  void cancel_next_file_dialog();
  const std::vector<RecordedFileDialog>& file_dialogs() const { return file_dialogs_; }

  // The answers to the next message boxes, in order (the index of the button
  // pressed); without one a message box gets the Esc key, its last button.
  void answer_next_message(int button);
  const std::vector<RecordedMessage>& messages() const { return messages_; }

  // Called on the user-interface thread after every change of a control's text.
  void set_text_observer(std::function<void(HeadlessDialog&, int id, const std::string& text)> observer);

  bool on_ui_thread() const { return std::this_thread::get_id() == ui_thread_; }

 private:
  friend class HeadlessDialog;
  struct Task {
    void (*fn)(void*);
    void* context;
    bool done = false;
  };
  void call_on_ui(void (*fn)(void*), void* context);
  void wait_for_tasks(std::chrono::milliseconds timeout);

  std::thread::id ui_thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Task*> tasks_;
  int leaving_callers_ = 0;  // callers whose task is done but who have not yet left call_on_ui
  std::vector<std::unique_ptr<HeadlessDialog>> dialogs_;
  std::deque<std::function<void(HeadlessDialog&)>> modal_actors_;
  std::vector<int> modal_history_;
  struct FileAnswer {
    std::string path;  // empty: cancel
    int filter_index;
  };
  std::deque<FileAnswer> file_answers_;
  std::vector<RecordedFileDialog> file_dialogs_;
  std::deque<int> message_answers_;
  std::vector<RecordedMessage> messages_;
  std::function<void(HeadlessDialog&, int, const std::string&)> text_observer_;
};
