#include "windowing/qt/qt_window_system.h"

#include <algorithm>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLibraryInfo>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTranslator>
#include <QWheelEvent>

#include <deque>

#include "windowing/display_language.h"
#include "windowing/qt/qt_dialog.h"
#include "windowing/qt/qt_signal_view.h"

namespace {

// Carries out the calls that other threads post to the user-interface thread.
class CallReceiver final : public QObject {
 public:
  bool event(QEvent* event) override {
    // A posted call was written by another thread: look at it only after the hand-over.
    { std::lock_guard handover(UiGate::mutex()); }
    if (event->type() != UiCallEvent::type()) return QObject::event(event);
    static_cast<UiCallEvent*>(event)->run();
    return true;
  }
};

QtDialog* dialog_of_widget(QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  auto* dialog = dynamic_cast<DialogWidget*>(static_cast<QWidget*>(object)->window());
  return dialog ? &dialog->dialog() : nullptr;
}

// Enter and Esc belong to the dialog whatever control has the focus, as on the
// original platform; and the focus changes that the logic hears about.
class InputFilter final : public QObject {
 public:
  InputFilter(const QObject* call_receiver, std::function<void(QDialog*)> modal_shown)
      : call_receiver_(call_receiver), modal_shown_(std::move(modal_shown)) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == call_receiver_) return false;  // calls of other threads, read under their lock
    const QEvent::Type type = event->type();
    if (type == QEvent::Show && watched->isWidgetType()) {
      auto* dialog = dynamic_cast<QDialog*>(static_cast<QWidget*>(watched));
      if (dialog && dialog->isWindow() && dialog->isModal()) modal_shown_(dialog);
      return false;
    }
    if (type != QEvent::KeyPress && type != QEvent::FocusIn && type != QEvent::FocusOut) return false;
    QtDialog* dialog = dialog_of_widget(watched);
    if (!dialog) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (type == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        dialog->press_enter();
        return true;
      }
      if (key == Qt::Key_Escape) {
        dialog->press_escape();
        return true;
      }
      return false;
    }
    // Dropping down a combo box's list moves the focus only for the moment.
    if (static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason) return false;
    if (auto* combo = dynamic_cast<QComboBox*>(widget); combo && combo->view()->isVisible())
      return false;
    dialog->focus_changed(widget, type == QEvent::FocusIn);
    return false;
  }

 private:
  const QObject* call_receiver_;
  std::function<void(QDialog*)> modal_shown_;
};

void send_mouse(QWidget* widget, QEvent::Type type, QPoint at) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::LeftButton, held,
                    Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

void send_click(QWidget* widget, QPoint at) {
  send_mouse(widget, QEvent::MouseButtonPress, at);
  send_mouse(widget, QEvent::MouseButtonRelease, at);
}

void send_key(QWidget* widget, int key, Qt::KeyboardModifiers modifiers, const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(widget, &release);
}

}  // namespace

struct QtWindowSystem::Impl final : DialogHost {
  std::unique_ptr<QApplication> application;  // when this system made it
  std::shared_ptr<UiGate> gate = std::make_shared<UiGate>();
  std::unique_ptr<CallReceiver> receiver;  // made after the application, and ended before it
  std::unique_ptr<InputFilter> filter;
  std::vector<std::unique_ptr<QtDialog>> dialogs;
  std::deque<std::function<void(Window*)>> modal_actors;

  QtDialog& create(const DialogTemplate& dialog, DialogHandler& handler, QtDialog* owner) {
    dialogs.push_back(std::make_unique<QtDialog>(gate, *this, dialog, handler, owner));
    QtDialog& window = *dialogs.back();
    window.build();
    return window;
  }

  // A modal dialog of any kind came up (one of ours, a file dialog, or a message
  // box that a file dialog raises): the next actor acts in it once it runs.
  void modal_shown(QDialog* shown) {
    if (modal_actors.empty()) return;
    auto actor = std::move(modal_actors.front());
    modal_actors.pop_front();
    auto* ours = dynamic_cast<DialogWidget*>(shown);
    QtDialog* window = ours ? &ours->dialog() : nullptr;
    QTimer::singleShot(0, shown, [shown, window, actor] {
      actor(window);
      if (!window) {
        if (shown->isVisible()) shown->reject();
        return;
      }
      if (window->is_open()) window->press_escape();
      if (window->is_open()) window->close(2);
    });
  }

  int run_modal(QtDialog& owner, const DialogTemplate& dialog, DialogHandler& handler) override {
    QtDialog& child = create(dialog, handler, &owner);
    child.widget()->setWindowModality(Qt::WindowModal);
    child.open_and_show();
    const int result = child.run_loop();
    child.destroy_widgets();
    return result;
  }

  // Qt's own dialogs (file dialogs, message boxes) speak the interface's
  // language: Qt's Russian translation is installed while Russian is shown.
  std::unique_ptr<QTranslator> qt_russian;
  void follow_display_language() {
    const bool russian = display_language() == DisplayLanguage::Russian;
    if (russian == (qt_russian != nullptr)) return;
    if (!russian) {
      QCoreApplication::removeTranslator(qt_russian.get());
      qt_russian.reset();
      return;
    }
    auto translator = std::make_unique<QTranslator>();
    // Without the translations installed Qt's dialogs stay English, as before.
    if (!translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) return;
    QCoreApplication::installTranslator(translator.get());
    qt_russian = std::move(translator);
  }

  int show_message(QtDialog& owner, const MessageRequest& request) override {
    follow_display_language();
    const int last = request.button_count - 1;
    QMessageBox box(owner.widget());
    box.setWindowModality(Qt::WindowModal);
    box.setWindowTitle(owner.widget()->windowTitle());
    box.setIcon(request.button_count > 1 ? QMessageBox::Question : QMessageBox::Warning);
    box.setText(to_shown_qstring(request.text != nullptr ? request.text : ""));
    std::vector<QAbstractButton*> buttons;
    for (int i = 0; i < request.button_count; ++i) {
      // The first accepts, the last (the Esc key's) rejects, one between them gives the work up.
      const QMessageBox::ButtonRole role = i == 0      ? QMessageBox::AcceptRole
                                           : i == last ? QMessageBox::RejectRole
                                                       : QMessageBox::DestructiveRole;
      buttons.push_back(box.addButton(to_shown_qstring(request.buttons[i]), role));
    }
    box.setDefaultButton(static_cast<QPushButton*>(buttons.front()));
    box.setEscapeButton(buttons.back());
    box.exec();
    const auto chosen = std::find(buttons.begin(), buttons.end(), box.clickedButton());
    return chosen == buttons.end() ? last : static_cast<int>(chosen - buttons.begin());
  }

  bool choose_file(QtDialog& owner, const FileDialogRequest& request, char* path,
                   std::size_t size) override {
    follow_display_language();
    QFileDialog dialog(owner.widget());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setWindowModality(Qt::WindowModal);
    if (request.kind == FileDialogKind::Open) {
      dialog.setAcceptMode(QFileDialog::AcceptOpen);
      dialog.setFileMode(request.file_must_exist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    } else {
      dialog.setAcceptMode(QFileDialog::AcceptSave);
      dialog.setFileMode(QFileDialog::AnyFile);
      dialog.setOption(QFileDialog::DontConfirmOverwrite);  // replacing asks nothing
    }
    const QStringList filters = qt_name_filters(request.filter);
    if (!filters.isEmpty()) {
      dialog.setNameFilters(filters);
      dialog.selectNameFilter(filters.first());
    }
    // A proposed name with a folder in it starts the dialog in that folder.
    QString directory = QFile::decodeName(request.initial_directory ? request.initial_directory : "");
    if (directory.isEmpty()) directory = QDir::currentPath();
    const QString proposed = QFile::decodeName(request.proposed_name ? request.proposed_name : "");
    QString name = proposed;
    if (proposed.contains(QLatin1Char('/'))) {
      const QFileInfo info(proposed);
      directory = QDir(directory).absoluteFilePath(info.path());
      name = info.fileName();
    }
    dialog.setDirectory(directory);
    if (!name.isEmpty()) dialog.selectFile(name);

    if (dialog.exec() != QDialog::Accepted) return false;
    const QString chosen = dialog.selectedFiles().value(0);
    if (chosen.isEmpty()) return false;
    if (request.chosen_filter != nullptr)
      *request.chosen_filter = static_cast<int>(std::max<qsizetype>(0, filters.indexOf(dialog.selectedNameFilter())));
    // A path that the buffer cannot hold would name another file: it is no choice.
    const QByteArray bytes = QFile::encodeName(chosen);
    if (static_cast<std::size_t>(bytes.size()) + 1 > size) return false;
    copy_bounded(bytes.toStdString(), path, size);
    return true;
  }

  // The dialog that takes keys now: the topmost open one.
  QWidget* active_window() const {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    if (QWidget* active = QApplication::activeWindow()) return active;
    for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it)
      if ((*it)->is_open() && (*it)->widget()) return (*it)->widget();
    return nullptr;
  }

  void close_everything() {
    std::vector<QtDialog*> open;
    for (auto& dialog : dialogs)
      if (dialog->is_open() && dialog->widget()) open.push_back(dialog.get());
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
      (*it)->press_escape();
      if ((*it)->is_open()) (*it)->close(2);
    }
  }
};

namespace {

QtDialog& qt_dialog(Window& window) { return dynamic_cast<QtDialog&>(window); }

// Makes window the active one, so that focus changes reach its controls.
void activate(QtDialog& dialog) {
  if (QApplication::activeWindow() == dialog.widget()) return;
  dialog.widget()->activateWindow();
  QCoreApplication::processEvents();
}

// The control's widget when a user could act on it now; null otherwise.
QWidget* usable(QtDialog& dialog, int id) {
  QWidget* widget = dialog.control_widget(id);
  if (!widget || !dialog.is_open() || !widget->isEnabledTo(dialog.widget())) return nullptr;
  return widget;
}

}  // namespace

QtWindowSystem::QtWindowSystem(int& argc, char** argv) : impl_(std::make_unique<Impl>()) {
  if (!QApplication::instance()) impl_->application = std::make_unique<QApplication>(argc, argv);
  // One look everywhere, close to the original's plain grey dialogs.
  QApplication::setStyle(make_dialog_style());
  // The desktop entry of the same name gives the windows their icon and name in the task bar.
  QGuiApplication::setDesktopFileName(QCoreApplication::applicationName());
  QApplication::setQuitOnLastWindowClosed(false);  // the programs end when run_dialog returns
  impl_->receiver = std::make_unique<CallReceiver>();
  Impl* impl = impl_.get();
  impl_->filter = std::make_unique<InputFilter>(impl_->receiver.get(),
                                                [impl](QDialog* shown) { impl->modal_shown(shown); });
  impl_->gate->receiver = impl_->receiver.get();
  impl_->gate->ui_thread = std::this_thread::get_id();
  qApp->installEventFilter(impl_->filter.get());
  impl_->follow_display_language();
}

QtWindowSystem::~QtWindowSystem() {
  {
    std::lock_guard lock(UiGate::mutex());
    impl_->gate->open = false;
  }
  qApp->removeEventFilter(impl_->filter.get());
  for (auto& dialog : impl_->dialogs) dialog->destroy_widgets();
  // Another thread may still hold one of these windows and call it: it stays,
  // and answers nothing, until the process ends.
  static auto* retired = new std::vector<std::unique_ptr<QtDialog>>;
  for (auto& dialog : impl_->dialogs) retired->push_back(std::move(dialog));
  impl_->dialogs.clear();
}

int QtWindowSystem::run_dialog(const DialogTemplate& dialog, DialogHandler& handler) {
  if (!impl_->gate->on_ui_thread()) {
    struct Call {
      QtWindowSystem* system;
      const DialogTemplate* dialog;
      DialogHandler* handler;
      int result;
    } call{this, &dialog, &handler, 2};
    impl_->gate->run([](void* c) {
      auto* run = static_cast<Call*>(c);
      run->result = run->system->run_dialog(*run->dialog, *run->handler);
    }, &call);
    return call.result;
  }
  QtDialog& window = impl_->create(dialog, handler, nullptr);
  window.open_and_show();
  return window.run_loop();
}

Window& QtWindowSystem::show_modeless(const DialogTemplate& dialog, DialogHandler& handler) {
  return open(dialog, handler);
}

Window& QtWindowSystem::open(const DialogTemplate& dialog, DialogHandler& handler) {
  if (!impl_->gate->on_ui_thread()) {
    struct Call {
      QtWindowSystem* system;
      const DialogTemplate* dialog;
      DialogHandler* handler;
      Window* window;
    } call{this, &dialog, &handler, nullptr};
    impl_->gate->run([](void* c) {
      auto* run = static_cast<Call*>(c);
      run->window = &run->system->open(*run->dialog, *run->handler);
    }, &call);
    return *call.window;
  }
  QtDialog& window = impl_->create(dialog, handler, nullptr);
  window.open_and_show();
  return window;
}

void QtWindowSystem::process_events() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool QtWindowSystem::process_events_until(const std::function<bool()>& done, int timeout_ms) {
  QElapsedTimer elapsed;
  elapsed.start();
  QTimer wake;  // looks at done() now and then, between the events of other threads
  wake.start(2);
  for (;;) {
    process_events();
    if (done()) return true;
    if (elapsed.elapsed() >= timeout_ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
}

void QtWindowSystem::quit_when_idle() {
  Impl* impl = impl_.get();
  // The second turn comes after whatever the first one's events posted.
  QTimer::singleShot(0, impl->receiver.get(), [impl] {
    QTimer::singleShot(0, impl->receiver.get(), [impl] { impl->close_everything(); });
  });
}

void QtWindowSystem::move_beside(Window& window, Window& anchor) {
  QWidget* moved = qt_dialog(window).widget();
  QWidget* fixed = qt_dialog(anchor).widget();
  if (!moved || !fixed) return;
  const QRect frame = fixed->frameGeometry();
  moved->move(frame.right() + 1 + qt_dialog(anchor).metrics().x(4), frame.top());
}

bool QtWindowSystem::grab_png(Window& window, const char* path) {
  QWidget* widget = qt_dialog(window).widget();
  if (!widget) return false;
  return widget->grab().save(QString::fromLocal8Bit(path), "PNG");
}

int QtWindowSystem::pixels_x(Window& window, int dialog_units) {
  return qt_dialog(window).metrics().x(dialog_units);
}

int QtWindowSystem::pixels_y(Window& window, int dialog_units) {
  return qt_dialog(window).metrics().y(dialog_units);
}

std::string QtWindowSystem::dialog_font_name(Window& window) {
  const QFont& font = qt_dialog(window).metrics().font;
  return QStringLiteral("%1, %2 pt").arg(font.family()).arg(font.pointSizeF()).toStdString();
}

std::vector<std::string> QtWindowSystem::captions_that_do_not_fit(Window& window) {
  return qt_dialog(window).captions_that_do_not_fit();
}

std::string QtWindowSystem::shown_text(Window& window, int id) {
  return qt_dialog(window).shown_text_of(id).toStdString();
}

std::vector<std::string> QtWindowSystem::shown_entries(Window& window, int id) {
  std::vector<std::string> entries;
  for (const QString& entry : qt_dialog(window).shown_entries_of(id)) entries.push_back(entry.toStdString());
  return entries;
}

std::vector<std::string> QtWindowSystem::shown_program_texts(Window& window) {
  std::vector<std::string> texts;
  for (const QString& text : qt_dialog(window).shown_program_texts()) texts.push_back(text.toStdString());
  return texts;
}

std::vector<std::string> QtWindowSystem::file_dialog_filters(const char* filter) {
  std::vector<std::string> filters;
  for (const QString& f : qt_name_filters(filter)) filters.push_back(f.toStdString());
  return filters;
}

QtWindowSystem::PixelRect QtWindowSystem::client_rect(Window& window) {
  QWidget* widget = qt_dialog(window).widget();
  if (!widget) return {0, 0, 0, 0};
  const QRect r = widget->geometry();
  return {r.x(), r.y(), r.width(), r.height()};
}

QtWindowSystem::PixelRect QtWindowSystem::frame_rect(Window& window) {
  QWidget* widget = qt_dialog(window).widget();
  if (!widget) return {0, 0, 0, 0};
  const QRect r = widget->frameGeometry();
  return {r.x(), r.y(), r.width(), r.height()};
}

// ---------------------------------------------------------------- acting as a user

void QtWindowSystem::type(Window& window, int id, const char* utf8) {
  QtDialog& dialog = qt_dialog(window);
  QWidget* widget = usable(dialog, id);
  if (!widget) return;
  activate(dialog);
  widget->setFocus(Qt::MouseFocusReason);
  QWidget* receiver = widget;
  if (auto* line = dynamic_cast<QLineEdit*>(widget)) line->selectAll();
  if (auto* text = dynamic_cast<QPlainTextEdit*>(widget)) text->selectAll();
  if (auto* combo = dynamic_cast<QComboBox*>(widget)) {
    if (!combo->isEditable()) return;
    receiver = combo->lineEdit();
    combo->lineEdit()->selectAll();
  }
  const QString text = QString::fromUtf8(utf8);
  if (text.isEmpty())
    send_key(receiver, Qt::Key_Backspace, Qt::NoModifier);
  else
    send_key(receiver, Qt::Key_unknown, Qt::NoModifier, text);
}

void QtWindowSystem::click(Window& window, int id) {
  QtDialog& dialog = qt_dialog(window);
  QWidget* widget = usable(dialog, id);
  if (!widget) return;
  const ControlTemplate* spec = dialog.control_template(id);
  const bool marks = spec->kind == ControlKind::CheckBox || spec->kind == ControlKind::RadioButton;
  // Check boxes and radio buttons are hit on their mark.
  send_click(widget, marks ? QPoint(6, widget->height() / 2) : widget->rect().center());
}

void QtWindowSystem::choose(Window& window, int id, int index) {
  QtDialog& dialog = qt_dialog(window);
  QWidget* widget = usable(dialog, id);
  if (!widget) return;
  if (auto* list = dynamic_cast<QListWidget*>(widget)) {
    QListWidgetItem* item = list->item(index);
    if (!item) return;
    list->scrollToItem(item);
    send_click(list->viewport(), list->visualItemRect(item).center());
    return;
  }
  if (auto* combo = dynamic_cast<QComboBox*>(widget)) {
    if (index < 0 || index >= combo->count()) return;
    combo->showPopup();
    combo->view()->setCurrentIndex(combo->model()->index(index, combo->modelColumn()));
    send_key(combo->view(), Qt::Key_Return, Qt::NoModifier);
  }
}

void QtWindowSystem::double_click(Window& window, int id, int index) {
  QtDialog& dialog = qt_dialog(window);
  auto* list = dynamic_cast<QListWidget*>(usable(dialog, id));
  if (!list || !list->item(index)) return;
  list->scrollToItem(list->item(index));
  const QPoint at = list->visualItemRect(list->item(index)).center();
  QWidget* viewport = list->viewport();
  send_click(viewport, at);
  send_mouse(viewport, QEvent::MouseButtonDblClick, at);
  send_mouse(viewport, QEvent::MouseButtonRelease, at);
}

void QtWindowSystem::focus(Window& window, int id) {
  QtDialog& dialog = qt_dialog(window);
  QWidget* widget = usable(dialog, id);
  if (!widget) return;
  activate(dialog);
  widget->setFocus(Qt::TabFocusReason);
}

void QtWindowSystem::press_close_box(Window& window) {
  if (QWidget* widget = qt_dialog(window).widget()) widget->close();
}

namespace {

QtSignalView* signal_view_widget(Window& window, int id) {
  return dynamic_cast<QtSignalView*>(qt_dialog(window).signal_view(id));
}

QPoint place_in(const QWidget* widget, double x_share, double y_share) {
  return QPoint(static_cast<int>(x_share * widget->width()), static_cast<int>(y_share * widget->height()));
}

}  // namespace

void QtWindowSystem::turn_wheel(Window& window, int id, double x_share, double y_share, int notches) {
  QtSignalView* view = signal_view_widget(window, id);
  if (!view) return;
  const QPoint at = place_in(view, x_share, y_share);
  QWheelEvent event(QPointF(at), QPointF(view->mapToGlobal(at)), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(view, &event);
}

void QtWindowSystem::drag(Window& window, int id, double from_x_share, double to_x_share, double y_share) {
  QtSignalView* view = signal_view_widget(window, id);
  if (!view) return;
  send_mouse(view, QEvent::MouseButtonPress, place_in(view, from_x_share, y_share));
  send_mouse(view, QEvent::MouseMove, place_in(view, (from_x_share + to_x_share) / 2, y_share));
  send_mouse(view, QEvent::MouseMove, place_in(view, to_x_share, y_share));
  send_mouse(view, QEvent::MouseButtonRelease, place_in(view, to_x_share, y_share));
}

void QtWindowSystem::point_at(Window& window, int id, double x_share, double y_share) {
  if (QtSignalView* view = signal_view_widget(window, id)) view->point_at(place_in(view, x_share, y_share));
}

std::string QtWindowSystem::status_line(Window& window, int id) {
  QtSignalView* view = signal_view_widget(window, id);
  return view ? view->status_text().toStdString() : std::string();
}

void QtWindowSystem::press_key(Key key) {
  QWidget* window = impl_->active_window();
  if (!window) return;
  QWidget* receiver = window->focusWidget() ? window->focusWidget() : window;
  switch (key) {
    case Key::Enter: return send_key(receiver, Qt::Key_Return, Qt::NoModifier);
    case Key::Escape: return send_key(receiver, Qt::Key_Escape, Qt::NoModifier);
    case Key::Tab: return send_key(receiver, Qt::Key_Tab, Qt::NoModifier);
    case Key::BackTab: return send_key(receiver, Qt::Key_Backtab, Qt::ShiftModifier);
    case Key::Down: return send_key(receiver, Qt::Key_Down, Qt::NoModifier);
    case Key::Up: return send_key(receiver, Qt::Key_Up, Qt::NoModifier);
    case Key::Left: return send_key(receiver, Qt::Key_Left, Qt::NoModifier);
    case Key::Right: return send_key(receiver, Qt::Key_Right, Qt::NoModifier);
    case Key::Plus: return send_key(receiver, Qt::Key_Plus, Qt::NoModifier, QStringLiteral("+"));
    case Key::Minus: return send_key(receiver, Qt::Key_Minus, Qt::NoModifier, QStringLiteral("-"));
    case Key::Home: return send_key(receiver, Qt::Key_Home, Qt::NoModifier);
  }
}

void QtWindowSystem::type_into_focus(const char* utf8) {
  QWidget* window = impl_->active_window();
  if (!window) return;
  QWidget* receiver = window->focusWidget() ? window->focusWidget() : window;
  send_key(receiver, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8(utf8));
}

int QtWindowSystem::focused_control(Window& window) {
  QtDialog& dialog = qt_dialog(window);
  if (!dialog.widget()) return kNoControlId;
  for (QWidget* w = dialog.widget()->focusWidget(); w && w != dialog.widget(); w = w->parentWidget())
    if (const int id = dialog.control_id_of(w); id != kNoControlId) return id;
  return kNoControlId;
}

namespace {

// The message box on screen now: the topmost modal widget, when it is one.
QMessageBox* shown_message_box() {
  if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) return box;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible()) return box;
  return nullptr;
}

}  // namespace

QtWindowSystem::ShownMessage QtWindowSystem::shown_message() {
  ShownMessage shown;
  if (QMessageBox* box = shown_message_box()) {
    shown.text = box->text().toStdString();
    for (QAbstractButton* button : box->buttons()) shown.buttons.push_back(button->text().toStdString());
  } else if (QWidget* modal = QApplication::activeModalWidget()) {
    for (QPushButton* button : modal->findChildren<QPushButton*>())
      if (button->isVisible()) shown.buttons.push_back(button->text().toStdString());
  }
  return shown;
}

std::string QtWindowSystem::shown_tooltip(Window& window, int id) {
  const QWidget* widget = qt_dialog(window).control_widget(id);
  return widget != nullptr ? widget->toolTip().toStdString() : std::string();
}

std::string QtWindowSystem::shown_hint(Window& window, int id) {
  const auto* edit = qobject_cast<const QLineEdit*>(qt_dialog(window).control_widget(id));
  return edit != nullptr ? edit->placeholderText().toStdString() : std::string();
}

bool QtWindowSystem::is_open(Window& window) { return qt_dialog(window).is_open(); }

bool QtWindowSystem::shows_last_line(Window& window, int id) {
  auto* edit = qobject_cast<QPlainTextEdit*>(qt_dialog(window).control_widget(id));
  if (edit == nullptr) return false;
  const QScrollBar* bar = edit->verticalScrollBar();
  return bar->maximum() > 0 && bar->value() == bar->maximum();
}

bool QtWindowSystem::press_message_button(const char* utf8_caption) {
  QMessageBox* box = shown_message_box();
  if (box == nullptr) return false;
  for (QAbstractButton* button : box->buttons())
    if (button->text() == QString::fromUtf8(utf8_caption)) {
      button->click();
      return true;
    }
  return false;
}

bool QtWindowSystem::grab_message_png(const char* path) {
  QMessageBox* box = shown_message_box();
  return box != nullptr && box->grab().save(QString::fromLocal8Bit(path), "PNG");
}

void QtWindowSystem::on_next_modal(std::function<void(Window* window)> actor) {
  impl_->modal_actors.push_back(std::move(actor));
}
