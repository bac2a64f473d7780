// The window-system layer: what the logic needs from dialogs, and no more.
//
// The logic talks to a dialog the way the original platform's dialog manager
// lets it, by control number. Every text crossing this interface is code page
// 1251 bytes; the backend converts to and from what it shows. Every call may be
// made from any thread: a call from another thread than the user-interface
// thread is carried out on the user-interface thread while the caller waits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "text/dialog_number.h"
#include "windowing/dialog_template.h"

// The notifications the logic looks at.
enum class Notification {
  Clicked,
  SelectionChanged,
  DoubleClicked,
  TextChanged,
  FocusGained,
  FocusLost,
};

enum class FileDialogKind { Open, Save };

// The names in a file dialog are file-system names (UTF-8 on Linux), not the
// code-page texts of the controls: they go to the system's file calls as they are.
struct FileDialogRequest {
  FileDialogKind kind;
  // Description and pattern pairs, each entry NUL-terminated, the whole ended by
  // an empty entry: "Remote files (*.ir)\0*.ir\0\0".
  const char* filter;
  const char* initial_directory;
  const char* proposed_name;
  bool file_must_exist;  // open: only an existing file can be confirmed
  // Save never asks before replacing an existing file.
  // Where the dialog leaves the index of the description and pattern pair the
  // user had chosen when confirming (0 for the first); may be null.
  int* chosen_filter = nullptr;
};

// A message box: its text and its buttons' captions, code page 1251 and shown
// in the interface's language as every caption is. The buttons stand left to
// right; the last one is also the answer of the Esc key and the close box.
struct MessageRequest {
  const char* text;
  const char* buttons[3];
  int button_count;  // 1 to 3
};

class Window;
class SignalView;

// The behaviour of one dialog.
class DialogHandler {
 public:
  virtual ~DialogHandler() = default;
  virtual void on_open(Window& window) = 0;
  virtual void on_command(Window& window, int id, Notification notification) = 0;
};

// One open dialog.
class Window {
 public:
  virtual ~Window() = default;

  // Control texts. get_text copies at most size - 1 bytes and always terminates
  // (size >= 1); it returns the number of bytes copied. Setting an edit field's
  // text notifies TextChanged, just as typing does.
  virtual std::size_t get_text(int id, char* buffer, std::size_t size) = 0;
  virtual void set_text(int id, const char* text) = 0;

  // Number fields, read as the dialog manager reads them: leading blanks, then
  // decimal digits up to the first other character; 0 without a leading digit
  // and on overflow of 32 bits.
  std::uint32_t get_number(int id);
  void set_number(int id, std::uint32_t value);

  // List boxes and the lists of combo boxes and drop-down lists. Indices count
  // from 0; selecting an index the list does not have leaves no selection;
  // list_selection gives -1 when nothing is selected. Setting the selection
  // from code does not notify.
  virtual int list_count(int id) = 0;
  virtual void list_add(int id, const char* text) = 0;  // a sorted list inserts in order
  virtual void list_delete(int id, int index) = 0;
  virtual void list_clear(int id) = 0;
  virtual void list_select(int id, int index) = 0;
  virtual int list_selection(int id) = 0;
  virtual std::size_t list_text(int id, int index, char* buffer, std::size_t size) = 0;

  // Check boxes and radio buttons.
  virtual void set_checked(int id, bool checked) = 0;
  virtual bool is_checked(int id) = 0;

  virtual void set_enabled(int id, bool enabled) = 0;
  virtual bool is_enabled(int id) = 0;

  // Ends this dialog; the call that runs it returns result.
  virtual void close(int result) = 0;

  // Runs a modal dialog owned by this one and returns its close result.
  virtual int run_modal(const DialogTemplate& dialog, DialogHandler& handler) = 0;

  // Runs the open or save dialog, owned by this one. On a confirmed choice the
  // full path is copied into path (at most size - 1 bytes) and true returned;
  // on cancel path is left alone and false returned.
  virtual bool choose_file(const FileDialogRequest& request, char* path, std::size_t size) = 0;

  // The hint an empty edit field shows in grey (code page 1251, shown in the
  // interface's language); empty: none. A window without hints ignores it.
  virtual void set_hint(int /*id*/, const char* /*text*/) {}

  // Shows a message box owned by this dialog and returns the index of the
  // button pressed. A window that cannot show one answers with the last button.
  virtual int show_message(const MessageRequest& request) { return request.button_count - 1; }

  // The signal view in the room of label id (one with the kStyleSignalView
  // style); null when the dialog has none there. It lives as long as the dialog.
  virtual SignalView* signal_view(int /*id*/) { return nullptr; }

  // Runs fn(context) on the user-interface thread while the caller waits (at
  // once when the caller is that thread). Several window calls that must not be
  // interleaved with the user-interface thread's own work go into one such call.
  virtual void run_on_ui_thread(void (*fn)(void*), void* context) = 0;

  template <class Fn>
  void on_ui_thread(Fn&& fn) {
    run_on_ui_thread([](void* c) { (*static_cast<Fn*>(c))(); }, &fn);
  }
};

// A window-system backend: runs top-level dialogs.
class WindowSystem {
 public:
  virtual ~WindowSystem() = default;
  // Runs a dialog without owner until it closes; returns its close result.
  virtual int run_dialog(const DialogTemplate& dialog, DialogHandler& handler) = 0;
  // Shows a dialog that runs beside the others (modeless) and returns at once;
  // it lives until the window system ends. The simulator's virtual remote
  // window is one.
  virtual Window& show_modeless(const DialogTemplate& dialog, DialogHandler& handler) = 0;
};

