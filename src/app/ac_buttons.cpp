#include "app/ac_buttons.h"

#include <algorithm>

#include "app/button_protocol.h"
#include "app/protocol_button.h"
#include "signal/signal.h"

namespace {

// An air conditioner's press is sent once, as its remote sends it.
constexpr char kAcPacketCount[] = "1";

// The modes whose names SmartIR climate files spell otherwise.
constexpr struct { std::string_view ours, smartir; } kSmartirModes[] = {{"fan", "fan_only"}};

std::string mode_name(const std::string& mode, bool smartir) {
  if (smartir)
    for (const auto& known : kSmartirModes)
      if (known.ours == mode) return std::string(known.smartir);
  return mode;
}

const ac::Field* field_named(const ac::Row& row, std::string_view name) {
  for (const ac::Field& field : row.fields)
    if (field.name == name) return &field;
  return nullptr;
}

// Every value of a field, each name once, in the row's order.
std::vector<std::string> all_values(const ac::Row& row, const ac::Field& field) {
  for (const ac::FieldInfo& info : ac::field_infos(row))
    if (info.name == field.name) return ac::field_values(info);
  return {};
}

}  // namespace

Result<ac::Reading> read_ac_button(const Remote& remote, const char* code) {
  static Signal signal;
  if (!button_code_signal(remote, code, signal)) return fail(ErrorKind::NotFound, "the code sends nothing");
  // The code is the press; what the play command sends after it is not.
  signal.repeat.clear();
  return ac::read_press(signal);
}

Status add_ac_button(Remote& remote, const char* name, const ac::State& state) {
  static Signal press;
  if (Status rendered = ac::render(state, press); !rendered) return rendered;
  ac::Reading asked;
  asked.state = state;
  asked.settings = ac::settings_of(state);
  const std::string line = ac::ac_line(asked);
  SignalCheck check;
  check.what = line.substr(4);  // "ac: " left out
  check.packet_count = kAcPacketCount;
  check.long_code = true;  // Hitachi's 424 bits after their leader, Kelvinator's halves with their pauses
  check.reads_as_asked = [&](const Signal& played, bool) {
    Signal alone = played;
    alone.repeat.clear();
    const auto reading = ac::read_press(alone);
    return reading && reading->checksum_ok && reading->state.row == state.row && ac::ac_line(*reading) == line;
  };
  check.read_as = [](const Signal& played) {
    Signal alone = played;
    alone.repeat.clear();
    const auto reading = ac::read_press(alone);
    return reading ? ac::ac_line(*reading) : reading.message();
  };
  return add_signal_button(remote, name, press, check);
}

Result<std::vector<std::string>> ac_values(const std::string& list, bool ranges) {
  std::vector<std::string> values;
  for (std::size_t at = 0; at <= list.size();) {
    const std::size_t comma = std::min(list.find(',', at), list.size());
    const std::string item = list.substr(at, comma - at);
    at = comma + 1;
    const std::size_t dash = item.find('-');
    if (!ranges || dash == std::string::npos || dash == 0) {
      if (item.empty()) return fail(ErrorKind::Usage, "'" + list + "' has an empty value");
      values.push_back(item);
      continue;
    }
    const std::string low = item.substr(0, dash), high = item.substr(dash + 1);
    const bool digits = !low.empty() && !high.empty() &&
                        std::all_of(low.begin(), low.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
                        std::all_of(high.begin(), high.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits || low.size() > 3 || high.size() > 3 || std::stoi(low) > std::stoi(high))
      return fail(ErrorKind::Usage, "'" + item + "' is not a range such as 16-30");
    for (int v = std::stoi(low); v <= std::stoi(high); ++v) values.push_back(std::to_string(v));
  }
  return values;
}

Result<Remote> ac_code_set(const Remote& header, const ac::State& base, const AcChoice& choice) {
  const ac::Row& row = *base.row;
  const ac::Field* mode = field_named(row, "mode");
  const ac::Field* fan = field_named(row, "fan");
  const ac::Field* temp = field_named(row, "temp");
  if (!mode || !fan || !temp)
    return fail(ErrorKind::Unsupported, std::string(row.name) + " has no mode, fan and temperature to combine");
  const std::vector<std::string> modes = choice.modes.empty() ? all_values(row, *mode) : choice.modes;
  const std::vector<std::string> fans = choice.fans.empty() ? all_values(row, *fan) : choice.fans;
  const std::vector<std::string> temps = choice.temps.empty() ? all_values(row, *temp) : choice.temps;

  Remote remote;
  remote.device_class = header.device_class;
  remote.manufacturer = header.manufacturer.empty() ? std::string(row.name) : header.manufacturer;
  remote.model = header.model.empty() ? std::string(row.name) : header.model;  // the remote's name in other formats
  remote.comment = header.comment;
  const bool has_power = field_named(row, "power") != nullptr;
  const auto add = [&](const std::string& name, const ac::Settings& settings) -> Status {
    auto state = ac::make_state(row, settings, &base);
    if (!state) return state.error();
    return add_ac_button(remote, name.c_str(), *state);
  };
  for (const std::string& m : modes)
    for (const std::string& f : fans)
      for (const std::string& t : temps) {
        ac::Settings settings = {{"mode", m}, {"fan", f}, {"temp", t}};
        if (has_power) settings.insert(settings.begin(), {"power", "on"});
        std::string name = mode_name(m, choice.smartir_names);
        name += '_';
        name += f;
        name += '_';
        name += t;
        if (Status added = add(name, settings); !added) return added.error();
      }
  // "off" comes first in the list but is laid out last: the first button
  // sets the DataClock, and the off press of some rows (Fujitsu's) is a short
  // frame whose own finer unit lays the full presses out too long.
  if (has_power) {
    if (Status added = add("off", {{"power", "off"}}); !added) return added.error();
    std::rotate(remote.buttons.begin(), remote.buttons.end() - 1, remote.buttons.end());
  }
  return remote;
}
