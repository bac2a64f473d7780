// The Qt Widgets window system: the dialog templates as real windows.
//
// Every dialog is laid out from its template in dialog units computed from the
// dialog font, as the original platform does; texts cross the Window interface
// as code page 1251 bytes. The thread that creates the QtWindowSystem is the
// user-interface thread; Window calls from any other thread run there while
// the caller waits. This header includes no Qt header, so the programs and the
// tests stay free of Qt.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "windowing/window.h"

class QtWindowSystem final : public WindowSystem {
 public:
  // Creates the application object; argc and argv must outlive the system.
  QtWindowSystem(int& argc, char** argv);
  ~QtWindowSystem() override;
  QtWindowSystem(const QtWindowSystem&) = delete;
  QtWindowSystem& operator=(const QtWindowSystem&) = delete;

  // Shows the dialog without owner and handles events until it closes.
  int run_dialog(const DialogTemplate& dialog, DialogHandler& handler) override;
  // Shows the dialog beside the others and returns; it lives as long as the system.
  Window& show_modeless(const DialogTemplate& dialog, DialogHandler& handler) override;

  // Shows a dialog without owner and without waiting: on_open has run when it
  // returns. It lives as long as the system; close() hides it.
  Window& open(const DialogTemplate& dialog, DialogHandler& handler);

  // Handles the events that are pending, the calls of waiting threads among them.
  void process_events();
  // Handles events until done() is true; false when timeout_ms passed first.
  bool process_events_until(const std::function<bool()>& done, int timeout_ms = 60000);

  // Once the events pending now are handled, every open dialog gets the close
  // box (command 2), the innermost modal one first; a dialog that its handler
  // keeps open is closed with 2. Lets a program be started and ended in a test.
  void quit_when_idle();

  // Moves window so that its frame stands right of anchor's, tops aligned.
  void move_beside(Window& window, Window& anchor);

  // Writes the dialog's client area (without the frame) as a PNG file.
  bool grab_png(Window& window, const char* path);

  // Dialog units of the window's font in pixels, as its layout uses them.
  int pixels_x(Window& window, int dialog_units);
  int pixels_y(Window& window, int dialog_units);
  // The family and point size chosen for the window, such as "DejaVu Sans, 8 pt".
  std::string dialog_font_name(Window& window);

  // The texts that do not fit the room their control gives them, as shown now:
  // captions, and the entries of drop-down lists; one line each (the control's
  // id and the text, the room and the need in pixels). Empty when all fit.
  std::vector<std::string> captions_that_do_not_fit(Window& window);

  // What the screen shows (UTF-8): a control's text, a list's entries, and the
  // dialog's title with every caption and list entry of the program's own texts.
  std::string shown_text(Window& window, int id);
  std::vector<std::string> shown_entries(Window& window, int id);
  std::vector<std::string> shown_program_texts(Window& window);

  // The filter pairs of a file dialog request as the file dialog offers them (UTF-8).
  static std::vector<std::string> file_dialog_filters(const char* filter);

  struct PixelRect {
    int x, y, width, height;
  };
  // The dialog's client area on the screen, and its window with the frame.
  PixelRect client_rect(Window& window);
  PixelRect frame_rect(Window& window);

  // ---- Acting as a user, with real input events, on the user-interface thread.
  // Texts are UTF-8, as a keyboard delivers them. A disabled control ignores
  // them, as on screen.
  void type(Window& window, int id, const char* utf8);  // focus, select all, type
  void click(Window& window, int id);                    // a mouse click on the control
  void choose(Window& window, int id, int index);        // pick an entry of a list
  void double_click(Window& window, int id, int index);  // of a list box
  void focus(Window& window, int id);                    // gives the control the focus
  void press_close_box(Window& window);

  enum class Key { Enter, Escape, Tab, BackTab, Down, Up, Left, Right, Plus, Minus, Home };
  // A key to the control that has the focus in the active dialog (the topmost
  // modal one, a file dialog included).
  void press_key(Key key);
  void type_into_focus(const char* utf8);
  // The id of the control that has the focus in window; kNoControlId when none.
  int focused_control(Window& window);

  // The signal view in the room of label id, worked as a user works it; places
  // are shares of the view's width and height. The status line is UTF-8.
  void turn_wheel(Window& window, int id, double x_share, double y_share, int notches);
  void drag(Window& window, int id, double from_x_share, double to_x_share, double y_share);
  void point_at(Window& window, int id, double x_share, double y_share);
  std::string status_line(Window& window, int id);

  // The message box on screen (UTF-8): its text and its buttons' captions;
  // of another modal dialog (a file dialog) the captions of its buttons; empty
  // when none is shown. press_message_button clicks the one of that
  // caption (false when there is none); grab_message_png writes its picture.
  struct ShownMessage {
    std::string text;
    std::vector<std::string> buttons;
  };
  ShownMessage shown_message();
  // A control's tooltip, and an edit field's grey hint, as shown (UTF-8).
  std::string shown_tooltip(Window& window, int id);
  std::string shown_hint(Window& window, int id);

  // Whether the dialog is still open (its handler has not closed it).
  bool is_open(Window& window);
  // Whether the multi-line field shows its last line, scrolled to the end of a
  // text longer than it.
  bool shows_last_line(Window& window, int id);
  bool press_message_button(const char* utf8_caption);
  bool grab_message_png(const char* path);

  // Runs actor inside the next modal dialog once it is shown: one of run_modal,
  // a file dialog, or a message box (window null for the last two). A dialog still open afterwards gets Esc; one of run_modal's
  // is closed with 2 if it stays.
  void on_next_modal(std::function<void(Window* window)> actor);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
