// One dialog on screen: the widgets laid out from its template, and the Window
// that the logic talks to by control number.
#pragma once

#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QString>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "windowing/qt/qt_support.h"
#include "windowing/window.h"

class QEventLoop;
class QtSignalView;

// The way to the user-interface thread. Another thread posts its call and
// waits; once the window system has ended, calls are refused, and a call still
// queued then is dropped and its caller released. The hand-over uses standard
// locks only, so that the thread sanitizer sees it.
struct UiGate {
  // One lock for every gate: the user-interface thread takes it before it
  // reads a posted call, which it can then name without reading the call.
  static std::mutex& mutex();
  bool open = true;  // under mutex()
  QObject* receiver = nullptr;  // lives on the user-interface thread
  std::thread::id ui_thread;

  // Runs fn(context) on the user-interface thread; false when it did not run.
  bool run(void (*fn)(void*), void* context);
  bool on_ui_thread() const { return std::this_thread::get_id() == ui_thread; }
};

// One waiting call from another thread.
struct UiCall {
  void (*fn)(void*);
  void* context;
  std::mutex mutex;
  std::condition_variable finished_changed;
  bool finished = false;
  bool ran = false;
};

// The posted form of a call.
class UiCallEvent final : public QEvent {
 public:
  static QEvent::Type type();
  explicit UiCallEvent(UiCall& call);
  ~UiCallEvent() override;  // releases the caller, whether the call ran or not
  void run();

 private:
  UiCall& call_;
};

class QtDialog;

// What a dialog needs of the window system that runs it.
class DialogHost {
 public:
  virtual int run_modal(QtDialog& owner, const DialogTemplate& dialog, DialogHandler& handler) = 0;
  virtual bool choose_file(QtDialog& owner, const FileDialogRequest& request, char* path,
                           std::size_t size) = 0;
  virtual int show_message(QtDialog& owner, const MessageRequest& request) = 0;

 protected:
  ~DialogHost() = default;
};

class DialogWidget final : public QDialog {
 public:
  DialogWidget(QtDialog& dialog, QWidget* parent);
  QtDialog& dialog() { return dialog_; }
  bool closing_from_code = false;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QtDialog& dialog_;
};

class QtDialog final : public Window {
 public:
  QtDialog(std::shared_ptr<UiGate> gate, DialogHost& host, const DialogTemplate& dialog,
           DialogHandler& handler, QtDialog* owner);
  ~QtDialog() override;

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
  SignalView* signal_view(int id) override;

  // For the window system, on the user-interface thread.
  void build();               // the widgets, sized and placed, hidden
  void open_and_show();       // on_open, then shows the dialog if it is still open
  int run_loop();             // handles events until the dialog closes; its result
  void destroy_widgets();     // the Window stays, and does nothing from now on
  DialogWidget* widget() const { return widget_; }
  QtDialog* owner() const { return owner_; }
  const DialogTemplate& dialog_template() const { return dialog_; }
  const DialogMetrics& metrics() const { return metrics_; }
  bool is_open() const { return open_; }

  // Input, as the user gives it.
  void press_enter();
  void press_escape();  // also the close box
  void notify(int id, Notification notification);
  // The control that owns widget (itself or a part of it); null when none.
  QWidget* control_widget(int id) const;
  int control_id_of(const QWidget* widget) const;  // kNoControlId when none
  const ControlTemplate* control_template(int id) const;
  void focus_changed(QWidget* widget, bool gained);

  // The captions that do not fit, as shown now.
  std::vector<std::string> captions_that_do_not_fit() const;
  // What the screen shows: a control's text, a list's entries, and the title
  // with every caption and list entry of the program's own texts.
  QString shown_text_of(int id) const;
  QStringList shown_entries_of(int id) const;
  QStringList shown_program_texts() const;

 private:
  struct Control {
    const ControlTemplate* spec;
    QWidget* widget;
    // The exact bytes last set from code and the text they showed as: while
    // the control still shows that text, it reads back as those bytes.
    std::string set_bytes;
    QString set_shown;
  };

  template <class R, class Fn>
  R on_ui(R fallback, Fn&& fn);
  template <class Fn>
  void on_ui(Fn&& fn);

  Control* find(int id);
  const Control* find(int id) const;
  QWidget* create_widget(const ControlTemplate& spec);
  void place(QSize frame);
  QString shown_text(const Control& control) const;
  std::string text_of(const Control& control) const;
  void show_text(Control& control, const char* bytes);
  void set_list_selection(Control& control, int index, bool keep_edit_text);
  void mark_radio(int id);
  void fit_list_fonts();
  void connect_notifications(Control& control);

  std::shared_ptr<UiGate> gate_;
  DialogHost& host_;
  const DialogTemplate& dialog_;
  DialogHandler& handler_;
  QtDialog* owner_;
  DialogMetrics metrics_;
  QPointer<DialogWidget> widget_;
  std::vector<Control> controls_;
  struct PlacedView {
    int id;
    QPointer<QtSignalView> view;
  };
  std::vector<PlacedView> signal_views_;  // in the room of their labels
  QEventLoop* loop_ = nullptr;
  bool open_ = true;
  int result_ = 0;
  int changing_from_code_ = 0;  // list and text changes from code notify nothing
};
