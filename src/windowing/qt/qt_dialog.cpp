#include "windowing/qt/qt_dialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cstdlib>

#include "text/cp1251.h"
#include "windowing/qt/qt_signal_view.h"

// ---------------------------------------------------------------- calls from other threads

QEvent::Type UiCallEvent::type() {
  static const auto registered = static_cast<QEvent::Type>(QEvent::registerEventType());
  return registered;
}

std::mutex& UiGate::mutex() {
  static std::mutex handover;
  return handover;
}

UiCallEvent::UiCallEvent(UiCall& call) : QEvent(type()), call_(call) {}

UiCallEvent::~UiCallEvent() {
  { std::lock_guard handover(UiGate::mutex()); }  // also when the call is dropped unrun
  std::lock_guard lock(call_.mutex);
  call_.finished = true;
  call_.finished_changed.notify_all();
}

void UiCallEvent::run() {
  { std::lock_guard handover(UiGate::mutex()); }  // after the poster's hand-over
  call_.ran = true;
  call_.fn(call_.context);
}

bool UiGate::run(void (*fn)(void*), void* context) {
  if (on_ui_thread()) {
    {
      std::lock_guard lock(mutex());
      if (!open) return false;
    }
    fn(context);
    return true;
  }
  UiCall call{fn, context, {}, {}, false, false};
  {
    std::lock_guard lock(mutex());
    if (!open) return false;
    QCoreApplication::postEvent(receiver, new UiCallEvent(call));
  }
  std::unique_lock lock(call.mutex);
  call.finished_changed.wait(lock, [&] { return call.finished; });
  return call.ran;
}

// ---------------------------------------------------------------- the dialog widget

DialogWidget::DialogWidget(QtDialog& dialog, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      dialog_(dialog) {}

void DialogWidget::closeEvent(QCloseEvent* event) {
  if (closing_from_code) {
    event->accept();
    return;
  }
  // The close box asks, as Esc does; the handler decides whether to close.
  event->ignore();
  dialog_.press_escape();
}

void DialogWidget::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      dialog_.press_enter();
      return;
    case Qt::Key_Escape:
      dialog_.press_escape();
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

// ---------------------------------------------------------------- QtDialog

namespace {

bool is_edit(ControlKind kind) {
  return kind == ControlKind::Edit || kind == ControlKind::MultiLineEdit;
}

bool is_list(ControlKind kind) {
  return kind == ControlKind::ListBox || kind == ControlKind::ComboBox ||
         kind == ControlKind::DropDownList;
}

bool reports_focus(ControlKind kind) { return is_edit(kind) || is_list(kind); }

// A multi-line field reads back with the platform's line ends.
QString with_crlf(const QString& raw) {
  QString text;
  text.reserve(raw.size());
  for (QChar c : raw) {
    if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
      text += QStringLiteral("\r\n");
    else
      text += c;
  }
  return text;
}

QByteArray to_bytes(std::string_view text) {
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// The entries of a list box and of a combo box's list, alike. Every entry keeps
// the bytes it was added with, so that it reads back unchanged.
struct ListView {
  QListWidget* list;
  QComboBox* combo;

  explicit ListView(QWidget* widget)
      : list(dynamic_cast<QListWidget*>(widget)), combo(dynamic_cast<QComboBox*>(widget)) {}
  int count() const { return list ? list->count() : combo->count(); }
  QByteArray bytes(int index) const {
    return (list ? list->item(index)->data(Qt::UserRole) : combo->itemData(index)).toByteArray();
  }
  void insert(int index, const QByteArray& bytes, bool program_text) {
    const std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    const QString shown = program_text ? to_shown_qstring(text) : to_qstring(text);
    if (list) {
      auto* item = new QListWidgetItem(shown);
      item->setData(Qt::UserRole, bytes);
      list->insertItem(index, item);
    } else {
      combo->insertItem(index, shown, bytes);
    }
  }
  void remove(int index) {
    if (list)
      delete list->takeItem(index);
    else
      combo->removeItem(index);
  }
  void clear() {
    if (list)
      list->clear();
    else
      combo->clear();
  }
  int selection() const {
    if (combo) return combo->currentIndex();
    const QModelIndexList selected = list->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
  }
};

}  // namespace

QtDialog::QtDialog(std::shared_ptr<UiGate> gate, DialogHost& host, const DialogTemplate& dialog,
                   DialogHandler& handler, QtDialog* owner)
    : gate_(std::move(gate)), host_(host), dialog_(dialog), handler_(handler), owner_(owner) {}

QtDialog::~QtDialog() { destroy_widgets(); }

template <class R, class Fn>
R QtDialog::on_ui(R fallback, Fn&& fn) {
  R result = fallback;
  auto call = [&] {
    if (widget_) result = fn();
  };
  gate_->run([](void* c) { (*static_cast<decltype(call)*>(c))(); }, &call);
  return result;
}

template <class Fn>
void QtDialog::on_ui(Fn&& fn) {
  auto call = [&] {
    if (widget_) fn();
  };
  gate_->run([](void* c) { (*static_cast<decltype(call)*>(c))(); }, &call);
}

QtDialog::Control* QtDialog::find(int id) {
  for (Control& c : controls_)
    if (c.spec->id == id && id != kNoControlId) return &c;
  qWarning("dialog %d has no control %d", dialog_.id, id);
  return nullptr;
}

const QtDialog::Control* QtDialog::find(int id) const {
  return const_cast<QtDialog*>(this)->find(id);
}

const ControlTemplate* QtDialog::control_template(int id) const {
  const Control* c = find(id);
  return c ? c->spec : nullptr;
}

QWidget* QtDialog::control_widget(int id) const {
  const Control* c = find(id);
  return c ? c->widget : nullptr;
}

int QtDialog::control_id_of(const QWidget* widget) const {
  for (const Control& c : controls_)
    if (c.widget == widget) return c.spec->id;
  return kNoControlId;
}

// ---------------------------------------------------------------- building

void QtDialog::build() {
  metrics_ = choose_dialog_font(dialog_);
  widget_ = new DialogWidget(*this, owner_ ? owner_->widget() : nullptr);
  widget_->setWindowTitle(to_shown_qstring(dialog_.caption ? dialog_.caption : ""));
  widget_->setFont(metrics_.font);
  widget_->setFixedSize(metrics_.x(dialog_.width), metrics_.y(dialog_.height));
  widget_->setSizeGripEnabled(false);

  controls_.reserve(static_cast<std::size_t>(dialog_.control_count));
  for (int i = 0; i < dialog_.control_count; ++i) {
    const ControlTemplate& spec = dialog_.controls[i];
    controls_.push_back(Control{&spec, create_widget(spec), {}, {}});
    Control& c = controls_.back();
    if (spec.kind != ControlKind::Icon) c.widget->setGeometry(metrics_.rect(spec));
    if (!is_edit(spec.kind) && !is_list(spec.kind) && spec.kind != ControlKind::Icon)
      show_text(c, spec.text ? spec.text : "");
    if (spec.tooltip != nullptr) c.widget->setToolTip(to_shown_qstring(spec.tooltip));
    connect_notifications(c);
    if (spec.kind == ControlKind::Label && (spec.style & kStyleSignalView) != 0) {
      auto* view = new QtSignalView(widget_);
      view->setGeometry(c.widget->geometry());
      signal_views_.push_back({spec.id, view});
    }
  }

  // Frames lie beneath the controls they frame, whatever their place in the tab order.
  QWidget* previous = nullptr;
  for (Control& c : controls_) {
    if (c.spec->kind == ControlKind::GroupBox) c.widget->lower();
    if (c.widget->focusPolicy() & Qt::TabFocus) {
      if (previous) QWidget::setTabOrder(previous, c.widget);
      previous = c.widget;
    }
  }

  place(widget_->size());
}

void QtDialog::place(QSize frame) {
  // The window's place: from the owner's client area, or from the screen
  // without owner; 0, 0 centres it there.
  QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  if (owner_ && owner_->widget())
    area = QRect(owner_->widget()->mapToGlobal(QPoint(0, 0)), owner_->widget()->size());
  if (dialog_.x == 0 && dialog_.y == 0)
    widget_->move(area.center() - QPoint(frame.width() / 2, frame.height() / 2));
  else
    widget_->move(area.topLeft() + QPoint(metrics_.x(dialog_.x), metrics_.y(dialog_.y)));
}

QWidget* QtDialog::create_widget(const ControlTemplate& spec) {
  QWidget* parent = widget_;
  switch (spec.kind) {
    case ControlKind::Button:
    case ControlKind::DefaultButton: {
      auto* button = new QPushButton(parent);
      button->setAutoDefault(false);  // Enter is the dialog's, whatever has the focus
      button->setDefault(spec.kind == ControlKind::DefaultButton);
      return button;
    }
    case ControlKind::Label: {
      auto* label = new QLabel(parent);
      label->setTextFormat(Qt::PlainText);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      label->setWordWrap((spec.style & kStyleWrap) != 0);
      return label;
    }
    case ControlKind::Edit:
      return new QLineEdit(parent);
    case ControlKind::MultiLineEdit: {
      auto* edit = new QPlainTextEdit(parent);
      edit->setTabChangesFocus(true);
      edit->setVerticalScrollBarPolicy((spec.style & kStyleVScroll) ? Qt::ScrollBarAlwaysOn
                                                                     : Qt::ScrollBarAlwaysOff);
      edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
      edit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
      return edit;
    }
    case ControlKind::ListBox: {
      auto* list = new QListWidget(parent);
      list->setSelectionMode(QAbstractItemView::SingleSelection);
      list->setVerticalScrollBarPolicy((spec.style & kStyleVScroll) ? Qt::ScrollBarAsNeeded
                                                                     : Qt::ScrollBarAlwaysOff);
      list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      return list;
    }
    case ControlKind::ComboBox:
    case ControlKind::DropDownList: {
      auto* combo = new QComboBox(parent);
      if (spec.kind == ControlKind::ComboBox) {
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);  // Enter does not add what was typed
        combo->setCompleter(nullptr);                 // nor does typing complete it
      }
      // The template's height is that of the dropped-down list.
      const int item_height = metrics_.height + 2;
      const int list_height = metrics_.y(spec.height) - metrics_.closed_combo_height();
      combo->setMaxVisibleItems(std::max(1, list_height / item_height));
      return combo;
    }
    case ControlKind::CheckBox:
      return new QCheckBox(parent);
    case ControlKind::RadioButton: {
      auto* radio = new QRadioButton(parent);
      radio->setAutoExclusive(false);  // marks change by the group in the template, below
      return radio;
    }
    case ControlKind::GroupBox: {
      auto* frame = new QGroupBox(parent);
      frame->setFocusPolicy(Qt::NoFocus);
      return frame;
    }
    case ControlKind::Icon: {
      auto* icon = new QLabel(parent);
      const QPixmap pixmap = icon_pixmap(find_icon(std::atoi(spec.text ? spec.text : "")));
      icon->setPixmap(pixmap);
      // As on the original platform, the control takes the size of its icon.
      const QRect place = metrics_.rect(spec);
      icon->setGeometry(QRect(place.topLeft(), pixmap.isNull() ? place.size() : pixmap.size()));
      return icon;
    }
  }
  return new QWidget(parent);
}

void QtDialog::connect_notifications(Control& c) {
  const int id = c.spec->id;
  if (id == kNoControlId) return;
  QWidget* w = c.widget;
  auto user_notify = [this, id](Notification n) {
    if (changing_from_code_ == 0) notify(id, n);
  };
  switch (c.spec->kind) {
    case ControlKind::Button:
    case ControlKind::DefaultButton:
    case ControlKind::CheckBox:
      QObject::connect(static_cast<QAbstractButton*>(w), &QAbstractButton::clicked, w,
                       [user_notify] { user_notify(Notification::Clicked); });
      break;
    case ControlKind::RadioButton:
      QObject::connect(static_cast<QAbstractButton*>(w), &QAbstractButton::clicked, w,
                       [this, id, user_notify] {
                         mark_radio(id);
                         user_notify(Notification::Clicked);
                       });
      break;
    case ControlKind::Edit:
      QObject::connect(static_cast<QLineEdit*>(w), &QLineEdit::textEdited, w,
                       [user_notify] { user_notify(Notification::TextChanged); });
      break;
    case ControlKind::MultiLineEdit:
      QObject::connect(static_cast<QPlainTextEdit*>(w), &QPlainTextEdit::textChanged, w,
                       [user_notify] { user_notify(Notification::TextChanged); });
      break;
    case ControlKind::ListBox: {
      auto* list = static_cast<QListWidget*>(w);
      QObject::connect(list, &QListWidget::itemSelectionChanged, w,
                       [user_notify] { user_notify(Notification::SelectionChanged); });
      QObject::connect(list, &QListWidget::itemDoubleClicked, w,
                       [user_notify] { user_notify(Notification::DoubleClicked); });
      break;
    }
    case ControlKind::ComboBox:
      QObject::connect(static_cast<QComboBox*>(w)->lineEdit(), &QLineEdit::textEdited, w,
                       [user_notify] { user_notify(Notification::TextChanged); });
      [[fallthrough]];
    case ControlKind::DropDownList:
      QObject::connect(static_cast<QComboBox*>(w), &QComboBox::activated, w,
                       [user_notify] { user_notify(Notification::SelectionChanged); });
      break;
    case ControlKind::Label:
    case ControlKind::GroupBox:
    case ControlKind::Icon:
      break;
  }
}

void QtDialog::open_and_show() {
  handler_.on_open(*this);
  if (!open_ || !widget_) return;
  widget_->show();
  place(widget_->frameGeometry().size());  // the frame is known once the window shows
  if (!signal_views_.empty() && signal_views_.front().view) {
    signal_views_.front().view->setFocus(Qt::OtherFocusReason);  // its keys zoom and pan
    return;
  }
  for (Control& c : controls_)
    if ((c.widget->focusPolicy() & Qt::TabFocus) && c.widget->isEnabledTo(widget_)) {
      c.widget->setFocus(Qt::OtherFocusReason);
      break;
    }
}

int QtDialog::run_loop() {
  if (!open_ || !widget_) return result_;
  QEventLoop loop;
  loop_ = &loop;
  loop.exec(QEventLoop::DialogExec);
  loop_ = nullptr;
  return result_;
}

void QtDialog::destroy_widgets() {
  open_ = false;
  if (loop_) loop_->exit(result_);
  delete widget_.data();
  widget_ = nullptr;
  controls_.clear();
  signal_views_.clear();
}

// ---------------------------------------------------------------- texts

QString QtDialog::shown_text(const Control& c) const {
  QWidget* w = c.widget;
  switch (c.spec->kind) {
    case ControlKind::Button:
    case ControlKind::DefaultButton:
    case ControlKind::CheckBox:
    case ControlKind::RadioButton:
      return static_cast<QAbstractButton*>(w)->text();
    case ControlKind::Label:
      return static_cast<QLabel*>(w)->text();
    case ControlKind::GroupBox:
      return static_cast<QGroupBox*>(w)->title();
    case ControlKind::Edit:
      return static_cast<QLineEdit*>(w)->text();
    case ControlKind::MultiLineEdit:
      return with_crlf(static_cast<QPlainTextEdit*>(w)->document()->toRawText());
    case ControlKind::ComboBox:
      return static_cast<QComboBox*>(w)->currentText();
    case ControlKind::ListBox:
    case ControlKind::DropDownList:
    case ControlKind::Icon:
      return {};
  }
  return {};
}

std::string QtDialog::text_of(const Control& c) const {
  if (c.spec->kind == ControlKind::DropDownList) {
    const ListView list(c.widget);
    const int selected = list.selection();
    if (selected < 0) return {};
    const QByteArray bytes = list.bytes(selected);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  }
  if (c.spec->kind == ControlKind::ListBox) return {};
  if (c.spec->kind == ControlKind::Icon) return c.spec->text ? c.spec->text : "";
  const QString shown = shown_text(c);
  if (shown == c.set_shown) return c.set_bytes;
  return to_cp1251(shown);
}

void QtDialog::show_text(Control& c, const char* bytes) {
  const QString text = shows_program_texts(*c.spec) ? to_shown_qstring(bytes) : to_qstring(bytes);
  QWidget* w = c.widget;
  switch (c.spec->kind) {
    case ControlKind::Button:
    case ControlKind::DefaultButton:
    case ControlKind::CheckBox:
    case ControlKind::RadioButton:
      static_cast<QAbstractButton*>(w)->setText(text);
      break;
    case ControlKind::Label:
      static_cast<QLabel*>(w)->setText(text);
      break;
    case ControlKind::GroupBox:
      static_cast<QGroupBox*>(w)->setTitle(text);
      break;
    case ControlKind::Edit:
      static_cast<QLineEdit*>(w)->setText(text);
      break;
    case ControlKind::MultiLineEdit: {
      auto* edit = static_cast<QPlainTextEdit*>(w);
      edit->setPlainText(text);
      if ((c.spec->style & kStyleFollowEnd) != 0) {
        edit->moveCursor(QTextCursor::End);
        edit->ensureCursorVisible();
      }
      break;
    }
    case ControlKind::ComboBox:
      static_cast<QComboBox*>(w)->setEditText(text);
      break;
    case ControlKind::ListBox:
    case ControlKind::DropDownList:
    case ControlKind::Icon:
      return;  // nothing of theirs shows a text of its own
  }
  c.set_bytes = bytes;
  c.set_shown = shown_text(c);
}

std::size_t QtDialog::get_text(int id, char* buffer, std::size_t size) {
  if (size > 0) buffer[0] = '\0';
  return on_ui(std::size_t{0}, [&] {
    const Control* c = find(id);
    return copy_bounded(c ? text_of(*c) : std::string(), buffer, size);
  });
}

void QtDialog::set_text(int id, const char* text) {
  on_ui([&] {
    Control* c = find(id);
    if (!c) return;
    ++changing_from_code_;
    show_text(*c, text);
    --changing_from_code_;
    // Setting a field's text tells the handler, as typing does.
    if (is_edit(c->spec->kind)) notify(id, Notification::TextChanged);
  });
}

// ---------------------------------------------------------------- lists

void QtDialog::set_list_selection(Control& c, int index, bool keep_edit_text) {
  if (auto* list = dynamic_cast<QListWidget*>(c.widget)) {
    if (index < 0) {
      list->clearSelection();
      list->setCurrentItem(nullptr);
    } else {
      list->setCurrentRow(index);
    }
    return;
  }
  auto* combo = static_cast<QComboBox*>(c.widget);
  const QString edit_text = combo->isEditable() ? combo->currentText() : QString();
  combo->setCurrentIndex(index);
  if (combo->isEditable() && keep_edit_text) combo->setEditText(edit_text);
}

int QtDialog::list_count(int id) {
  return on_ui(0, [&] {
    Control* c = find(id);
    return c && is_list(c->spec->kind) ? ListView(c->widget).count() : 0;
  });
}

void QtDialog::list_add(int id, const char* text) {
  on_ui([&] {
    Control* c = find(id);
    if (!c || !is_list(c->spec->kind)) return;
    ListView list(c->widget);
    const std::string_view entry(text);
    int at = list.count();
    if (c->spec->style & kStyleSorted) {
      at = 0;
      while (at < list.count()) {
        const QByteArray existing = list.bytes(at);
        if (list_sorts_before(entry, std::string_view(existing.constData(),
                                                 static_cast<std::size_t>(existing.size()))))
          break;
        ++at;
      }
    }
    ++changing_from_code_;
    const int selected = list.selection();
    list.insert(at, to_bytes(entry), shows_program_texts(*c->spec));
    set_list_selection(*c, selected >= at ? selected + 1 : selected, true);
    --changing_from_code_;
    if (c->spec->kind == ControlKind::DropDownList) fit_list_fonts();
  });
}

void QtDialog::list_delete(int id, int index) {
  on_ui([&] {
    Control* c = find(id);
    if (!c || !is_list(c->spec->kind)) return;
    ListView list(c->widget);
    if (index < 0 || index >= list.count()) return;
    ++changing_from_code_;
    const int selected = list.selection();
    list.remove(index);
    set_list_selection(*c, selected == index ? -1 : selected > index ? selected - 1 : selected, true);
    --changing_from_code_;
    if (c->spec->kind == ControlKind::DropDownList) fit_list_fonts();
  });
}

void QtDialog::list_clear(int id) {
  on_ui([&] {
    Control* c = find(id);
    if (!c || !is_list(c->spec->kind)) return;
    ++changing_from_code_;
    ListView(c->widget).clear();
    set_list_selection(*c, -1, true);
    --changing_from_code_;
    if (c->spec->kind == ControlKind::DropDownList) fit_list_fonts();
  });
}

void QtDialog::fit_list_fonts() {
  std::vector<const QComboBox*> lists;
  for (const Control& c : controls_)
    if (c.spec->kind == ControlKind::DropDownList) lists.push_back(static_cast<QComboBox*>(c.widget));
  const QFont font = fitting_list_font(metrics_, lists);
  for (const QComboBox* list : lists) const_cast<QComboBox*>(list)->setFont(font);
}

void QtDialog::list_select(int id, int index) {
  on_ui([&] {
    Control* c = find(id);
    if (!c || !is_list(c->spec->kind)) return;
    const bool exists = index >= 0 && index < ListView(c->widget).count();
    ++changing_from_code_;
    // Selecting an entry shows it in a combo box's edit part; selecting none leaves the text.
    set_list_selection(*c, exists ? index : -1, !exists);
    --changing_from_code_;
  });
}

int QtDialog::list_selection(int id) {
  return on_ui(-1, [&] {
    Control* c = find(id);
    return c && is_list(c->spec->kind) ? ListView(c->widget).selection() : -1;
  });
}

std::size_t QtDialog::list_text(int id, int index, char* buffer, std::size_t size) {
  if (size > 0) buffer[0] = '\0';
  return on_ui(std::size_t{0}, [&] {
    Control* c = find(id);
    if (!c || !is_list(c->spec->kind)) return copy_bounded("", buffer, size);
    const ListView list(c->widget);
    if (index < 0 || index >= list.count()) return copy_bounded("", buffer, size);
    const QByteArray bytes = list.bytes(index);
    return copy_bounded(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                        buffer, size);
  });
}

// ---------------------------------------------------------------- marks, state

void QtDialog::set_checked(int id, bool checked) {
  on_ui([&] {
    Control* c = find(id);
    if (!c) return;
    if (c->spec->kind != ControlKind::CheckBox && c->spec->kind != ControlKind::RadioButton) return;
    ++changing_from_code_;
    static_cast<QAbstractButton*>(c->widget)->setChecked(checked);
    --changing_from_code_;
  });
}

bool QtDialog::is_checked(int id) {
  return on_ui(false, [&] {
    Control* c = find(id);
    if (!c) return false;
    if (c->spec->kind != ControlKind::CheckBox && c->spec->kind != ControlKind::RadioButton) return false;
    return static_cast<QAbstractButton*>(c->widget)->isChecked();
  });
}

void QtDialog::mark_radio(int id) {
  const ControlRange group = radio_group_of(dialog_, id);
  for (int i = group.first; i < group.end; ++i)
    static_cast<QAbstractButton*>(controls_[static_cast<std::size_t>(i)].widget)
        ->setChecked(dialog_.controls[i].id == id);
}

void QtDialog::set_enabled(int id, bool enabled) {
  on_ui([&] {
    Control* c = find(id);
    if (!c) return;
    ++changing_from_code_;  // the focus that leaves a disabled control is no user's doing
    c->widget->setEnabled(enabled);
    --changing_from_code_;
  });
}

bool QtDialog::is_enabled(int id) {
  return on_ui(false, [&] {
    Control* c = find(id);
    return c && c->widget->isEnabledTo(widget_);
  });
}

void QtDialog::close(int result) {
  on_ui([&] {
    if (!open_) return;
    open_ = false;
    result_ = result;
    widget_->closing_from_code = true;
    widget_->hide();
    if (loop_) loop_->exit(result);
  });
}

int QtDialog::run_modal(const DialogTemplate& dialog, DialogHandler& handler) {
  return on_ui(2, [&] { return host_.run_modal(*this, dialog, handler); });
}

bool QtDialog::choose_file(const FileDialogRequest& request, char* path, std::size_t size) {
  return on_ui(false, [&] { return host_.choose_file(*this, request, path, size); });
}

void QtDialog::set_hint(int id, const char* text) {
  on_ui([&] {
    const Control* c = find(id);
    if (c != nullptr && c->spec->kind == ControlKind::Edit)
      static_cast<QLineEdit*>(c->widget)->setPlaceholderText(to_shown_qstring(text != nullptr ? text : ""));
  });
}

int QtDialog::show_message(const MessageRequest& request) {
  return on_ui(request.button_count - 1, [&] { return host_.show_message(*this, request); });
}

void QtDialog::run_on_ui_thread(void (*fn)(void*), void* context) { gate_->run(fn, context); }

SignalView* QtDialog::signal_view(int id) {
  return on_ui(static_cast<SignalView*>(nullptr), [&]() -> SignalView* {
    for (const PlacedView& placed : signal_views_)
      if (placed.id == id) return placed.view.data();
    return nullptr;
  });
}

// ---------------------------------------------------------------- input

void QtDialog::notify(int id, Notification notification) {
  if (open_) handler_.on_command(*this, id, notification);
}

void QtDialog::press_enter() {
  if (!open_) return;
  for (Control& c : controls_)
    if (c.spec->kind == ControlKind::DefaultButton) {
      if (c.widget->isEnabledTo(widget_)) static_cast<QPushButton*>(c.widget)->click();
      return;
    }
  notify(1, Notification::Clicked);
}

void QtDialog::press_escape() { notify(2, Notification::Clicked); }

void QtDialog::focus_changed(QWidget* widget, bool gained) {
  if (changing_from_code_ > 0) return;
  const int id = control_id_of(widget);
  if (id == kNoControlId) return;
  const ControlTemplate* spec = control_template(id);
  if (spec && reports_focus(spec->kind))
    notify(id, gained ? Notification::FocusGained : Notification::FocusLost);
}

QString QtDialog::shown_text_of(int id) const {
  const Control* c = find(id);
  return c ? shown_text(*c) : QString();
}

QStringList QtDialog::shown_entries_of(int id) const {
  QStringList entries;
  const Control* c = find(id);
  if (c == nullptr || !is_list(c->spec->kind)) return entries;
  if (auto* list = dynamic_cast<QListWidget*>(c->widget)) {
    for (int i = 0; i < list->count(); ++i) entries << list->item(i)->text();
  } else {
    const auto* combo = static_cast<const QComboBox*>(c->widget);
    for (int i = 0; i < combo->count(); ++i) entries << combo->itemText(i);
  }
  return entries;
}

QStringList QtDialog::shown_program_texts() const {
  QStringList texts;
  if (!widget_) return texts;
  texts << widget_->windowTitle();
  for (const Control& c : controls_) {
    if (!shows_program_texts(*c.spec)) continue;
    if (const QString text = shown_text(c); !text.isEmpty()) texts << text;
    if (c.spec->id != kNoControlId) texts << shown_entries_of(c.spec->id);
  }
  return texts;
}

std::vector<std::string> QtDialog::captions_that_do_not_fit() const {
  std::vector<std::string> misfits;
  for (const Control& c : controls_) {
    const QString caption =
        c.spec->kind == ControlKind::Icon ? QString::fromLatin1(c.spec->text ? c.spec->text : "")
                                          : shown_text(c);
    auto report = [&](const QString& text, const QString& why) {
      misfits.push_back(QStringLiteral("dialog %1, control %2 \"%3\": %4")
                            .arg(dialog_.id)
                            .arg(c.spec->id)
                            .arg(text, why)
                            .toStdString());
    };
    const QString why = caption_misfit(c.spec->kind, c.spec->style, c.widget->geometry(), caption, metrics_);
    if (!why.isEmpty()) report(caption, why);
    if (c.spec->kind != ControlKind::DropDownList) continue;
    // The entries of a drop-down list are its texts: each shows in the closed box.
    const auto* list = static_cast<const QComboBox*>(c.widget);
    const QFontMetrics fm(list->font());
    for (int i = 0; i < list->count(); ++i) {
      const int need = fm.horizontalAdvance(list->itemText(i));
      if (need > combo_text_room(*list))
        report(list->itemText(i), QStringLiteral("entry width: room %1 px, needs %2 px")
                                      .arg(combo_text_room(*list))
                                      .arg(need));
    }
  }
  return misfits;
}
