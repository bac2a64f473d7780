#include "windowing/headless/headless.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

std::size_t copy_out(const std::string& text, char* buffer, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t n = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return n;
}

bool is_list(ControlKind kind) {
  return kind == ControlKind::ListBox || kind == ControlKind::ComboBox ||
         kind == ControlKind::DropDownList;
}

bool is_edit(ControlKind kind) {
  return kind == ControlKind::Edit || kind == ControlKind::MultiLineEdit;
}

}  // namespace

// ---------------------------------------------------------------- HeadlessDialog

HeadlessDialog::HeadlessDialog(HeadlessSystem& system, const DialogTemplate& dialog,
                               DialogHandler& handler)
    : system_(system), dialog_(dialog), handler_(handler) {
  for (int i = 0; i < dialog.control_count; ++i) {
    const ControlTemplate& c = dialog.controls[i];
    if (c.id == kNoControlId) continue;
    Control state{c.kind, c.style, is_edit(c.kind) || is_list(c.kind) ? "" : (c.text ? c.text : ""),
                  {}, -1, false, true, {}};
    controls_.emplace(c.id, std::move(state));
    if (c.kind == ControlKind::Label && (c.style & kStyleSignalView) != 0)
      signal_views_.emplace(c.id, std::make_unique<HeadlessSignalView>());
  }
}

HeadlessSignalView* HeadlessDialog::signal_view(int id) {
  const auto it = signal_views_.find(id);
  return it == signal_views_.end() ? nullptr : it->second.get();
}

// ---------------------------------------------------------------- HeadlessSignalView

void HeadlessSignalView::show_picture(const SignalPicture* picture) {
  picture_ = picture;
  ++pictures_shown_;
  span_ = picture != nullptr ? kept_within(picture->opening_span(), picture->extent()) : TimeSpan{0, 0};
}

void HeadlessSignalView::show_span(TimeSpan span) {
  if (picture_ != nullptr) span_ = kept_within(span, picture_->extent());
}

template <class Fn>
auto HeadlessDialog::on_ui(Fn&& fn) -> decltype(fn()) {
  if (system_.on_ui_thread()) return fn();
  if constexpr (std::is_void_v<decltype(fn())>) {
    run_on_ui_thread([](void* c) { (*static_cast<Fn*>(c))(); }, &fn);
  } else {
    decltype(fn()) result{};
    auto call = [&] { result = fn(); };
    run_on_ui_thread([](void* c) { (*static_cast<decltype(call)*>(c))(); }, &call);
    return result;
  }
}

HeadlessDialog::Control& HeadlessDialog::control(int id) {
  auto it = controls_.find(id);
  if (it == controls_.end())
    throw std::out_of_range("dialog " + std::to_string(dialog_.id) + " has no control " +
                            std::to_string(id));
  return it->second;
}

void HeadlessDialog::notify(int id, Notification notification) {
  handler_.on_command(*this, id, notification);
}

std::size_t HeadlessDialog::get_text(int id, char* buffer, std::size_t size) {
  return on_ui([&] {
    const Control& c = control(id);
    if (c.kind == ControlKind::ListBox) return copy_out("", buffer, size);
    if (c.kind == ControlKind::DropDownList)
      return copy_out(c.selection >= 0 ? c.items[static_cast<std::size_t>(c.selection)] : "",
                      buffer, size);
    return copy_out(c.text, buffer, size);
  });
}

void HeadlessDialog::set_text(int id, const char* text) {
  on_ui([&] {
    Control& c = control(id);
    c.text = text;
    if (system_.text_observer_) system_.text_observer_(*this, id, c.text);
    if (is_edit(c.kind) && open_) notify(id, Notification::TextChanged);
  });
}

int HeadlessDialog::list_count(int id) {
  return on_ui([&] { return static_cast<int>(control(id).items.size()); });
}

void HeadlessDialog::list_add(int id, const char* text) {
  on_ui([&] {
    Control& c = control(id);
    std::string entry(text);
    if (c.style & kStyleSorted) {
      auto at = std::upper_bound(c.items.begin(), c.items.end(), entry, list_sorts_before);
      const int index = static_cast<int>(at - c.items.begin());
      c.items.insert(at, std::move(entry));
      if (c.selection >= index) ++c.selection;
    } else {
      c.items.push_back(std::move(entry));
    }
  });
}

void HeadlessDialog::list_delete(int id, int index) {
  on_ui([&] {
    Control& c = control(id);
    if (index < 0 || index >= static_cast<int>(c.items.size())) return;
    c.items.erase(c.items.begin() + index);
    if (c.selection == index) c.selection = -1;
    else if (c.selection > index) --c.selection;
  });
}

void HeadlessDialog::list_clear(int id) {
  on_ui([&] {
    Control& c = control(id);
    c.items.clear();
    c.selection = -1;
  });
}

void HeadlessDialog::list_select(int id, int index) {
  on_ui([&] {
    Control& c = control(id);
    c.selection = (index >= 0 && index < static_cast<int>(c.items.size())) ? index : -1;
    if (c.kind == ControlKind::ComboBox && c.selection >= 0)
      c.text = c.items[static_cast<std::size_t>(c.selection)];
  });
}

int HeadlessDialog::list_selection(int id) {
  return on_ui([&] { return control(id).selection; });
}

std::size_t HeadlessDialog::list_text(int id, int index, char* buffer, std::size_t size) {
  return on_ui([&] {
    const Control& c = control(id);
    if (index < 0 || index >= static_cast<int>(c.items.size())) return copy_out("", buffer, size);
    return copy_out(c.items[static_cast<std::size_t>(index)], buffer, size);
  });
}

void HeadlessDialog::set_checked(int id, bool checked) {
  on_ui([&] { control(id).checked = checked; });
}

bool HeadlessDialog::is_checked(int id) {
  return on_ui([&] { return control(id).checked; });
}

void HeadlessDialog::set_enabled(int id, bool enabled) {
  on_ui([&] { control(id).enabled = enabled; });
}

bool HeadlessDialog::is_enabled(int id) {
  return on_ui([&] { return control(id).enabled; });
}

void HeadlessDialog::close(int result) {
  on_ui([&] {
    if (!open_) return;
    open_ = false;
    result_ = result;
  });
}

int HeadlessDialog::run_modal(const DialogTemplate& dialog, DialogHandler& handler) {
  return on_ui([&] {
    HeadlessDialog& child = system_.open(dialog, handler);
    system_.modal_history_.push_back(dialog.id);
    if (!system_.modal_actors_.empty()) {
      auto actor = std::move(system_.modal_actors_.front());
      system_.modal_actors_.pop_front();
      if (child.is_open()) actor(child);
    }
    if (child.is_open()) child.press_escape();
    if (child.is_open()) child.close(2);
    return child.result();
  });
}

bool HeadlessDialog::choose_file(const FileDialogRequest& request, char* path, std::size_t size) {
  return on_ui([&] {
    RecordedFileDialog seen{request.kind, {}, request.initial_directory ? request.initial_directory : "",
                            request.proposed_name ? request.proposed_name : "", request.file_must_exist};
    for (const char* entry = request.filter; entry && *entry; entry += std::strlen(entry) + 1)
      seen.filter.emplace_back(entry);
    system_.file_dialogs_.push_back(std::move(seen));
    if (system_.file_answers_.empty()) return false;
    HeadlessSystem::FileAnswer answer = std::move(system_.file_answers_.front());
    system_.file_answers_.pop_front();
    if (answer.path.empty()) return false;
    copy_out(answer.path, path, size);
    if (request.chosen_filter != nullptr) *request.chosen_filter = answer.filter_index;
    return true;
  });
}

int HeadlessDialog::show_message(const MessageRequest& request) {
  return on_ui([&] {
    RecordedMessage seen{request.text ? request.text : "", {}};
    for (int i = 0; i < request.button_count; ++i) seen.buttons.emplace_back(request.buttons[i]);
    system_.messages_.push_back(std::move(seen));
    int answer = request.button_count - 1;
    if (!system_.message_answers_.empty()) {
      answer = system_.message_answers_.front();
      system_.message_answers_.pop_front();
    }
    return answer;
  });
}

void HeadlessDialog::run_on_ui_thread(void (*fn)(void*), void* context) {
  system_.call_on_ui(fn, context);
}

bool HeadlessDialog::accepts_input(int id) {
  return open_ && control(id).enabled;
}

void HeadlessDialog::type(int id, std::string_view text) {
  if (!accepts_input(id)) return;
  Control& c = control(id);
  c.text.assign(text);
  if (system_.text_observer_) system_.text_observer_(*this, id, c.text);
  notify(id, Notification::TextChanged);
}

void HeadlessDialog::mark_radio(int id) {
  const ControlRange group = radio_group_of(dialog_, id);
  for (int i = group.first; i < group.end; ++i)
    control(dialog_.controls[i].id).checked = (dialog_.controls[i].id == id);
}

void HeadlessDialog::click(int id) {
  if (!accepts_input(id)) return;
  Control& c = control(id);
  if (c.kind == ControlKind::CheckBox) c.checked = !c.checked;
  if (c.kind == ControlKind::RadioButton) mark_radio(id);
  notify(id, Notification::Clicked);
}

void HeadlessDialog::choose(int id, int index) {
  if (!accepts_input(id)) return;
  list_select(id, index);
  notify(id, Notification::SelectionChanged);
}

void HeadlessDialog::double_click(int id, int index) {
  if (!accepts_input(id)) return;
  choose(id, index);
  if (open_) notify(id, Notification::DoubleClicked);
}

void HeadlessDialog::focus(int id) {
  if (accepts_input(id)) notify(id, Notification::FocusGained);
}

void HeadlessDialog::blur(int id) {
  if (accepts_input(id)) notify(id, Notification::FocusLost);
}

void HeadlessDialog::press_enter() {
  for (int i = 0; i < dialog_.control_count; ++i)
    if (dialog_.controls[i].kind == ControlKind::DefaultButton) return click(dialog_.controls[i].id);
  if (open_) notify(1, Notification::Clicked);
}

void HeadlessDialog::press_escape() {
  if (open_) notify(2, Notification::Clicked);
}

void HeadlessDialog::set_hint(int id, const char* text) {
  on_ui([&] { control(id).hint = text != nullptr ? text : ""; });
}

std::string HeadlessDialog::hint(int id) {
  return on_ui([&] { return control(id).hint; });
}

std::string HeadlessDialog::tooltip(int id) {
  for (int i = 0; i < dialog_.control_count; ++i)
    if (dialog_.controls[i].id == id && dialog_.controls[i].tooltip != nullptr) return dialog_.controls[i].tooltip;
  return "";
}

std::string HeadlessDialog::text(int id) {
  return on_ui([&] {
    char buffer[65536];
    get_text(id, buffer, sizeof buffer);
    return std::string(buffer);
  });
}

std::vector<std::string> HeadlessDialog::items(int id) {
  return on_ui([&] { return control(id).items; });
}

// ---------------------------------------------------------------- HeadlessSystem

HeadlessSystem::HeadlessSystem() : ui_thread_(std::this_thread::get_id()) {}
HeadlessSystem::~HeadlessSystem() {
  // A worker whose last call was just carried out may still be on its way out
  // of call_on_ui, inside the mutex and the condition variable: let it leave.
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return leaving_callers_ == 0; });
}

int HeadlessSystem::run_dialog(const DialogTemplate& dialog, DialogHandler& handler) {
  HeadlessDialog& window = open(dialog, handler);
  while (window.is_open()) wait_for_tasks(std::chrono::milliseconds(100));
  return window.result();
}

HeadlessDialog& HeadlessSystem::open(const DialogTemplate& dialog, DialogHandler& handler) {
  dialogs_.push_back(std::make_unique<HeadlessDialog>(*this, dialog, handler));
  HeadlessDialog& window = *dialogs_.back();
  handler.on_open(window);
  return window;
}

void HeadlessSystem::call_on_ui(void (*fn)(void*), void* context) {
  if (on_ui_thread()) {
    fn(context);
    return;
  }
  Task task{fn, context};
  std::unique_lock lock(mutex_);
  tasks_.push_back(&task);
  changed_.notify_all();
  changed_.wait(lock, [&] { return task.done; });
  --leaving_callers_;
  changed_.notify_all();
}

void HeadlessSystem::wait_for_tasks(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, timeout, [&] { return !tasks_.empty(); });
  lock.unlock();
  pump();
}

void HeadlessSystem::pump() {
  for (;;) {
    Task* task = nullptr;
    {
      std::lock_guard lock(mutex_);
      if (tasks_.empty()) return;
      task = tasks_.front();
      tasks_.pop_front();
    }
    task->fn(task->context);
    std::lock_guard lock(mutex_);
    task->done = true;
    ++leaving_callers_;
    changed_.notify_all();
  }
}

bool HeadlessSystem::pump_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    pump();
    if (done()) return true;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    // Wake for the next call from another thread, and look at done() now and then.
    wait_for_tasks(std::min(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now),
                            std::chrono::milliseconds(2)));
  }
}

void HeadlessSystem::on_next_modal(std::function<void(HeadlessDialog&)> actor) {
  modal_actors_.push_back(std::move(actor));
}

void HeadlessSystem::answer_next_file_dialog(std::string full_path, int filter_index) {
  file_answers_.push_back({std::move(full_path), filter_index});
}

void HeadlessSystem::answer_next_message(int button) { message_answers_.push_back(button); }

void HeadlessSystem::cancel_next_file_dialog() { file_answers_.push_back({"", 0}); }

void HeadlessSystem::set_text_observer(
    std::function<void(HeadlessDialog&, int, const std::string&)> observer) {
  text_observer_ = std::move(observer);
}
