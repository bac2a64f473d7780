// SmartIR code files (Home Assistant): JSON with the device's manufacturer,
// what it supports and its "commands", nested by what they set: climate
// files by operation mode, fan mode and temperature ("cool" > "auto" > "24"),
// fan files by direction and speed, media files by command, with their
// sources under "sources". Every code is a Broadlink packet in base64
// ("supportedController": "Broadlink"). Every command becomes a button named
// by its path, the levels joined by "_": "cool_auto_24", "sources_HDMI 1".
// Written: a file of the kind the buttons' names fit (climate where each is
// "off" or mode_fan_temperature, a fan where each is direction_speed,
// "off" or "oscillate", media otherwise), its lists made from the names.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "formats/broadlink_code.h"
#include "formats/format_codec.h"
#include "formats/text_lines.h"

namespace {

using Json = nlohmann::ordered_json;

constexpr char kLevelSeparator = '_';
// Climate files' operation modes, which may hold the separator themselves.
constexpr std::string_view kOperationModes[] = {"heat_cool", "fan_only", "cool", "heat", "dry", "auto"};
constexpr std::string_view kFanDirections[] = {"default", "forward", "reverse"};
constexpr std::string_view kFanSingles[] = {"off", "oscillate"};

nlohmann::json parse(std::string_view text) { return nlohmann::json::parse(without_byte_order_mark(text), nullptr, false); }

bool is_smartir(const nlohmann::json& json) {
  return json.is_object() && json.contains("commands") && json["commands"].is_object() &&
         (json.contains("supportedController") || json.contains("commandsEncoding"));
}

// The file walked once in document order (a parsed tree would either sort
// the commands or look each key up in a list): the top level's texts, and
// every text under "commands" as a command named by its path.
class CommandReader : public nlohmann::json_sax<nlohmann::json> {
 public:
  struct Command {
    std::string path;
    std::string code;  // empty with a note for a value that is no text
    bool is_text;
  };
  std::map<std::string, std::string> top_texts;
  std::vector<Command> commands;
  bool has_commands = false;

  bool null() override { return value(false, {}); }
  bool boolean(bool) override { return value(false, {}); }
  bool number_integer(number_integer_t) override { return value(false, {}); }
  bool number_unsigned(number_unsigned_t) override { return value(false, {}); }
  bool number_float(number_float_t, const string_t&) override { return value(false, {}); }
  bool string(string_t& text) override { return value(true, text); }
  bool binary(binary_t&) override { return value(false, {}); }
  bool start_object(std::size_t) override {
    if (depth_ == 1 && key_ == "commands") has_commands = true;
    enter();
    return true;
  }
  bool end_object() override { return leave(); }
  bool start_array(std::size_t) override {
    if (in_commands()) commands.push_back({path(), {}, false});
    enter();
    ++arrays_;
    return true;
  }
  bool end_array() override {
    --arrays_;
    return leave();
  }
  bool key(string_t& name) override {
    key_ = name;
    if (depth_ >= 2 && in_commands_tree()) {
      levels_.resize(depth_ - 2);
      levels_.push_back(name);
    }
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  bool in_commands_tree() const { return depth_ >= 2 && commands_open_; }
  bool in_commands() const { return in_commands_tree() && arrays_ == 0; }
  std::string path() const {
    std::string joined;
    for (const std::string& level : levels_) {
      if (!joined.empty()) joined += kLevelSeparator;
      joined += level;
    }
    return joined;
  }
  void enter() {
    if (depth_ == 1 && key_ == "commands") commands_open_ = true;
    ++depth_;
  }
  bool leave() {
    --depth_;
    if (depth_ == 1) commands_open_ = false;
    if (depth_ >= 2 && levels_.size() > depth_ - 2) levels_.resize(depth_ - 2);
    return true;
  }
  bool value(bool is_text, const std::string& text) {
    if (depth_ == 1 && is_text && arrays_ == 0) top_texts[key_] = text;
    if (in_commands()) commands.push_back({path(), text, is_text});
    return true;
  }
  std::string key_;
  std::vector<std::string> levels_;  // the keys under "commands" down to here
  std::size_t depth_ = 0;
  int arrays_ = 0;
  bool commands_open_ = false;
};

bool is_number(std::string_view text) {
  if (text.empty()) return false;
  double value = 0;
  return parse_decimal(text, value);
}

// "cool_auto_24" as mode, fan and temperature; false for a name of another shape.
bool climate_path(const std::string& name, std::string& mode, std::string& fan, std::string& temperature) {
  for (std::string_view known : kOperationModes) {
    if (name.size() <= known.size() + 1 || name.compare(0, known.size(), known) != 0 || name[known.size()] != kLevelSeparator)
      continue;
    const std::size_t last = name.rfind(kLevelSeparator);
    if (last <= known.size()) return false;
    mode = known;
    fan = name.substr(known.size() + 1, last - known.size() - 1);
    temperature = name.substr(last + 1);
    return !fan.empty() && is_number(temperature);
  }
  return false;
}

bool fan_path(const std::string& name, std::string& direction, std::string& speed) {
  for (std::string_view known : kFanDirections)
    if (name.size() > known.size() + 1 && name.compare(0, known.size(), known) == 0 && name[known.size()] == kLevelSeparator) {
      direction = known;
      speed = name.substr(known.size() + 1);
      return true;
    }
  return false;
}

bool is_one_of(const std::string& name, const auto& list) {
  return std::find(std::begin(list), std::end(list), name) != std::end(list);
}

void add_unique(Json& list, const std::string& value) {
  for (const Json& item : list)
    if (item == value) return;
  list.push_back(value);
}

enum class Kind { Climate, Fan, Media };

Kind kind_of(const SignalRemote& remote) {
  bool climate = true, fan = true, any_climate = false, any_fan = false;
  for (const SignalButton& button : remote.buttons) {
    std::string a, b, c;
    const bool off = button.name == "off";
    const bool is_climate = climate_path(button.name, a, b, c);
    const bool is_fan = fan_path(button.name, a, b);
    climate = climate && (off || is_climate);
    fan = fan && (is_one_of(button.name, kFanSingles) || is_fan);
    any_climate = any_climate || is_climate;
    any_fan = any_fan || is_fan;
  }
  if (climate && any_climate) return Kind::Climate;
  if (fan && any_fan) return Kind::Fan;
  return Kind::Media;
}

}  // namespace

std::vector<std::string> smartir_left_out(const SignalRemote& remote) {
  std::vector<std::string> left_out;
  std::set<std::string> seen;
  for (const SignalButton& button : remote.buttons)
    if (!seen.insert(button.name).second)
      left_out.push_back("\"" + button.name + "\": a command of that name is there already, and a file holds one");
  return left_out;
}

bool sniff_smartir(std::string_view text) {
  const std::string_view content = trim_blanks(without_byte_order_mark(text));
  if (content.empty() || content.front() != '{' || content.find("\"commands\"") == std::string_view::npos) return false;
  return is_smartir(parse(content));
}

bool read_smartir(std::string_view text, SignalFile& out, std::string& error) {
  out.remotes.clear();
  CommandReader reader;
  if (!nlohmann::json::sax_parse(without_byte_order_mark(text), &reader)) return error = "not valid JSON", false;
  if (!reader.has_commands) return error = "not a SmartIR code file (no \"commands\" object)", false;
  auto top = [&](const char* key, const char* fallback) {
    const auto found = reader.top_texts.find(key);
    return found == reader.top_texts.end() ? std::string(fallback) : found->second;
  };
  const std::string controller = top("supportedController", "Broadlink");
  const std::string encoding = top("commandsEncoding", "Base64");
  if (controller != "Broadlink" || encoding != "Base64")
    return error = "codes for " + quoted_excerpt(controller) + " in " + quoted_excerpt(encoding) +
                   ": only Broadlink's base64 codes are read",
           false;
  SignalRemote& remote = out.remotes.emplace_back();
  remote.name = top("manufacturer", "");
  for (const CommandReader::Command& command : reader.commands) {
    if (!command.is_text) {
      remote.notes.push_back("left out \"" + command.path + "\": its code is not a text");
      continue;
    }
    SignalButton button(command.path);
    const Status decoded = broadlink_decode(command.code, button.signal);
    if (!decoded) {
      remote.notes.push_back("left out \"" + command.path + "\": " + decoded.message());
      continue;
    }
    remote.buttons.push_back(std::move(button));
  }
  if (remote.buttons.empty() && remote.notes.empty()) return error = "\"commands\" holds no code", false;
  return true;
}

bool write_smartir(const SignalRemote& remote, std::string& text, std::string& error) {
  Json file = Json::object();
  file["manufacturer"] = remote.name.empty() ? "Unknown" : remote.name;
  file["supportedModels"] = Json::array();
  file["supportedController"] = "Broadlink";
  file["commandsEncoding"] = "Base64";
  Json commands = Json::object();
  const Kind kind = kind_of(remote);
  Json modes = Json::array(), fans = Json::array(), speeds = Json::array();
  double lowest = 1e9, highest = -1e9;
  bool halves = false;
  try {
  for (const SignalButton& button : remote.buttons) {
    const Result<std::string> code = broadlink_encode(button.signal);
    if (!code) return error = "\"" + button.name + "\": " + code.message(), false;
    std::string mode, fan, temperature;
    if (kind == Kind::Climate && climate_path(button.name, mode, fan, temperature)) {
      commands[mode][fan][temperature] = *code;
      add_unique(modes, mode);
      add_unique(fans, fan);
      const double degrees = std::atof(temperature.c_str());
      lowest = std::min(lowest, degrees);
      highest = std::max(highest, degrees);
      halves = halves || std::fabs(degrees - std::round(degrees)) > 0.01;
    } else if (kind == Kind::Fan && fan_path(button.name, mode, fan)) {
      commands[mode][fan] = *code;
      add_unique(speeds, fan);
    } else if (kind == Kind::Media && button.name.rfind("sources_", 0) == 0 && button.name.size() > 8) {
      commands["sources"][button.name.substr(8)] = *code;
    } else {
      if (!commands.contains(button.name)) commands[button.name] = *code;  // a second of the name: left out
    }
  }
  } catch (const Json::exception&) {  // a name that is both a command and a level above others
    return error = "the buttons' names do not make one tree of commands", false;
  }
  if (kind == Kind::Climate) {
    auto degrees = [halves](double value) { return halves ? Json(value) : Json(std::lround(value)); };
    file["minTemperature"] = degrees(lowest);
    file["maxTemperature"] = degrees(highest);
    file["precision"] = halves ? Json(0.5) : Json(1);
    file["operationModes"] = modes;
    file["fanModes"] = fans;
  } else if (kind == Kind::Fan) {
    file["speed"] = speeds;
  }
  file["commands"] = commands;
  text = file.dump(2) + "\n";
  return true;
}
