#include "app/protocol_dialog.h"

#include "app/english_texts.h"

#include <algorithm>
#include <string>

#include "ac/ac_engine.h"
#include "app/ac_buttons.h"
#include "app/dialog_templates.h"
#include "app/english_texts.h"
#include "app/protocol_button.h"
#include "irp/protocol_engine.h"
#include "model/button_table.h"
#include "model/text.h"
#include "text/cp1251.h"

namespace pc = protocol_control;

static_assert(pc::kParameterSlots >= kMaxProtocolParameters, "a slot for every parameter a protocol may have");

namespace {

int parameter_name_id(int slot) { return pc::kFirstParameterName + slot; }
int parameter_value_id(int slot) { return pc::kFirstParameterValue + slot; }

std::string selected_protocol(Window& window) {
  char name[64];
  window.list_text(pc::kProtocol, window.list_selection(pc::kProtocol), name, sizeof name);
  return name;
}

// Air conditioners follow the protocols in the list, as "ac: Daikin".
constexpr std::string_view kAcPrefix = "ac: ";

const ac::Row* selected_air_conditioner(Window& window) {
  const std::string name = selected_protocol(window);
  return name.rfind(kAcPrefix, 0) == 0 ? ac::find_row(name.substr(kAcPrefix.size())) : nullptr;
}

// An air conditioner's fields in the slots, as many as there are slots; an
// empty field keeps the table's default.
int shown_field_count(const ac::Row& row) {
  return std::min(static_cast<int>(row.fields.size()), pc::kParameterSlots);
}

// Whole decimal digits only: no sign, no blanks.
bool read_value(const char* text, std::int64_t& value) {
  value = 0;
  int digits = 0;
  for (const char* c = text; *c != '\0'; ++c, ++digits) {
    if (*c < '0' || *c > '9' || digits == 18) return false;
    value = value * 10 + (*c - '0');
  }
  return digits > 0;
}

// The button's name as typed, or why it cannot be one (empty when it can).
std::string name_problem(const char* name) {
  if (name[0] == '\0') return "Введите название кнопки"_cp1251;
  if (std::string(name).find('=') != std::string::npos) return "В названии не может быть \"=\""_cp1251;
  return "";
}

}  // namespace

void ProtocolButtonHandler::on_open(Window& window) {
  for (int i = 0; i < protocol_count(); ++i)
    if (protocol_offered(i)) window.list_add(pc::kProtocol, protocol_name(i));
  for (const ac::Row& row : ac::ac_rows())
    window.list_add(pc::kProtocol, (std::string(kAcPrefix) + std::string(row.name)).c_str());
  window.list_select(pc::kProtocol, 0);
  show_parameters(window);
}

void ProtocolButtonHandler::on_command(Window& window, int id, Notification notification) {
  switch (id) {
    case pc::kProtocol:
      if (notification == Notification::SelectionChanged) show_parameters(window);
      break;
    case pc::kOk:
      make_button(window);
      break;
    case pc::kCancel:
      window.close(pc::kCancel);
      break;
    default:
      break;
  }
}

// One slot per parameter of the protocol picked, in the order its table line lists them.
void ProtocolButtonHandler::show_parameters(Window& window) {
  if (const ac::Row* row = selected_air_conditioner(window)) {
    const int count = shown_field_count(*row);
    for (int slot = 0; slot < pc::kParameterSlots; ++slot) {
      const std::string field = slot < count ? std::string(row->fields[static_cast<std::size_t>(slot)].name) : "";
      window.set_text(parameter_name_id(slot), field.c_str());
      window.set_text(parameter_value_id(slot), "");
      window.set_enabled(parameter_value_id(slot), slot < count);
    }
    const std::string line = ac::ac_list_line(*row);
    window.set_text(pc::kHint, line.substr(row->name.size() + 1).c_str());
    window.set_text(pc::kMessage, "");
    return;
  }
  ProtocolParameterInfo info[pc::kParameterSlots];
  const int count = protocol_parameters(selected_protocol(window), info, pc::kParameterSlots);
  std::string hint;
  bool any_default = false;
  for (int slot = 0; slot < pc::kParameterSlots; ++slot) {
    const bool used = slot < count;
    window.set_text(parameter_name_id(slot), used ? info[slot].name : "");
    window.set_text(parameter_value_id(slot), "");
    window.set_enabled(parameter_value_id(slot), used);
    if (!used) continue;
    hint += std::string(slot == 0 ? "" : ", ") + info[slot].name + " " + std::to_string(info[slot].min) + ".." +
            std::to_string(info[slot].max) + (info[slot].has_default ? "*" : "");
    any_default = any_default || info[slot].has_default;
  }
  char shown[512];
  if (any_default) format_text(shown, sizeof shown, "%s   * можно не указывать"_cp1251, hint.c_str());
  window.set_text(pc::kHint, any_default ? shown : hint.c_str());
  window.set_text(pc::kMessage, "");
}

void ProtocolButtonHandler::make_ac_button(Window& window, const ac::Row& row) {
  ac::Settings settings;
  for (int slot = 0; slot < shown_field_count(row); ++slot) {
    char text[32];
    window.get_text(parameter_value_id(slot), text, sizeof text);
    if (text[0] != '\0') settings.push_back({std::string(row.fields[static_cast<std::size_t>(slot)].name), text});
  }
  char name[kNameSize];
  window.get_text(pc::kName, name, sizeof name);
  const auto state = ac::make_state(row, settings);
  const std::string problem = !state ? state.message() : name_problem(name);
  const auto add = [&](Remote& remote) { return add_ac_button(remote, name, *state); };
  const Status added = problem.empty() ? add_window_button(main_window_, name, add) : Status{};
  if (!problem.empty() || !added) {
    window.set_text(pc::kMessage, (problem.empty() ? added.message() : problem).c_str());
    return;
  }
  window.close(pc::kOk);
}

void ProtocolButtonHandler::make_button(Window& window) {
  if (const ac::Row* row = selected_air_conditioner(window)) return make_ac_button(window, *row);
  ProtocolParameterInfo info[pc::kParameterSlots];
  const std::string protocol = selected_protocol(window);
  const int count = protocol_parameters(protocol, info, pc::kParameterSlots);
  ProtocolParameters given{};
  for (int slot = 0; slot < count; ++slot) {
    char text[32];
    window.get_text(parameter_value_id(slot), text, sizeof text);
    if (text[0] == '\0') continue;  // the default
    ProtocolParameter& parameter = given.items[given.count];
    if (!read_value(text, parameter.value)) {
      char message[64];
      format_text(message, sizeof message, "%s: нужно целое число"_cp1251, info[slot].name);
      window.set_text(pc::kMessage, message);
      return;
    }
    std::copy(info[slot].name, info[slot].name + sizeof info[slot].name, parameter.name);
    ++given.count;
  }
  char name[kNameSize];
  window.get_text(pc::kName, name, sizeof name);
  const std::string problem = name_problem(name);
  if (!problem.empty()) {
    window.set_text(pc::kMessage, problem.c_str());
    return;
  }
  if (const Status added = add_protocol_button(main_window_, name, protocol, given); !added) {
    window.set_text(pc::kMessage, engine_message_in_russian(added.message()).c_str());
    return;
  }
  window.close(pc::kOk);
}
