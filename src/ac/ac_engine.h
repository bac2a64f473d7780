// Air-conditioner presses as settings, through the rows of ac_table.h: a
// press (a Signal) becomes its state bytes and then its settings, and
// settings become state bytes with their checks and then a press.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ac/ac_table.h"
#include "base/result.h"

struct Signal;

namespace ac {

// One setting by name, "mode" = "cool"; numbers as text ("24", "24.5").
struct Setting {
  std::string field;
  std::string value;
};
using Settings = std::vector<Setting>;

// The bytes a press carries, as the row numbers them.
struct State {
  const Row* row = nullptr;
  std::uint8_t bytes[kMaxStateBytes]{};
  int length = 0;
  bool off = false;  // the row's own "off" press (Row::off_state)
};

// The row of that name, any case; null when there is none.
const Row* find_row(std::string_view name);
// The names of all rows, separated by spaces, for messages.
std::string row_names();

// "field=value" as a Setting.
Result<Setting> parse_setting(std::string_view text);

// The state for settings: those given over base (the row's defaults when
// null), the checks computed. An unknown field or value is a Usage error
// naming what the row takes.
Result<State> make_state(const Row& row, std::span<const Setting> settings, const State* base = nullptr);

// Computes every check of the row into the state.
void seal(State& state);

// Empty when every check holds, else which one fails ("byte 34 is 0x12, its check gives 0x4C").
std::string check_failure(const State& state);

// Every field of the row as the state holds it, in the row's order.
Settings settings_of(const State& state);

// The press for a state, the whole of it in out.intro.
Status render(const State& state, Signal& out);

struct Reading {
  State state;
  bool checksum_ok = true;
  std::string checksum_failure;  // as check_failure, when !checksum_ok
  Settings settings;
};

// The press (its intro, the whole press with its inner pauses; the repeat
// for a signal without one) read against every row. Not found, naming the
// closest layouts and where each stopped matching, when no row's frame matches.
Result<Reading> read_press(const Signal& press);

// "ac: Daikin power=on mode=cool temp=24 ...", with a checksum mismatch said.
std::string ac_line(const Reading& reading);

// "Daikin power=on|off mode=auto|cool|... temp=10..32 fan=auto|quiet|1..5 ..."
std::string ac_list_line(const Row& row);

// What a field takes, for lists and forms: the names of its values, or the
// range of its number (step 0.5 where it holds half degrees), or of its time
// of day in minutes since midnight (step: the minutes of one code); and what
// the row's defaults hold, as ac lines show it (empty where the defaults'
// mode fixes the field, as dry mode does a temperature).
enum class FieldKind : std::uint8_t { Named, Number, Time };
struct FieldInfo {
  std::string name;
  FieldKind kind = FieldKind::Named;
  std::vector<std::string> values;    // Named: each name once, in the row's order
  double min = 0, max = 0, step = 1;  // Number and Time
  std::string default_value;
};
std::vector<FieldInfo> field_infos(const Row& row);

// Every value a field takes, as it is typed: its names, its numbers from min
// to max, its times ("07:30").
std::vector<std::string> field_values(const FieldInfo& field);

}  // namespace ac
