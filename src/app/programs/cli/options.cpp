#include "options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "ac/ac_engine.h"
#include "base/result.h"
#include "model/button_table.h"
#include "formats/format_codec.h"
#include "model/settings.h"
#include "sim/sample_remotes.h"
#include "text/cp1251.h"

namespace {

constexpr std::uint32_t kMaxCount = 1000;
constexpr std::uint32_t kMaxDelayMs = 60000;

bool read_decimal(const char* text, double low, double high, double& value) {
  char* end = nullptr;
  errno = 0;
  const double number = std::strtod(text, &end);
  if (end == text || *end != '\0' || errno != 0 || !std::isfinite(number) || number < low || number > high)
    return false;
  value = number;
  return true;
}

// Decimal digits only: no sign, no blanks, no fraction.
bool read_whole(const char* text, std::uint64_t high, std::uint64_t& value) {
  if (*text == '\0') return false;
  std::uint64_t number = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return false;
    const auto digit = static_cast<std::uint64_t>(*c - '0');
    if (number > (high - digit) / 10) return false;
    number = number * 10 + digit;
  }
  value = number;
  return true;
}

std::string quoted(const char* text) { return std::string("'") + text + "'"; }

// A name must come back unchanged from a remote file, which stores "name=code"
// lines and trims the name when it reads it; empty when it does.
std::string name_problem(const std::string& utf8) {
  const std::string bytes = utf8_to_cp1251(utf8);
  if (cp1251_to_utf8(bytes) != utf8) return "has characters that code page 1251 lacks";
  if (bytes.empty()) return "is empty";
  if (bytes.size() > kNameSize - 1) return "is longer than 63 characters";
  if (bytes.find('=') != std::string::npos) return "contains \"=\"";
  if (bytes.front() == ' ' || bytes.back() == ' ') return "starts or ends with a space";
  for (char c : bytes)
    if (static_cast<unsigned char>(c) < 0x20) return "contains a control character";
  return "";
}

// Takes an option's value into options; an Error saying what is wrong with it.
using Apply = Status (*)(CliOptions& options, const char* value);

struct KnownOption {
  const char* name;
  bool takes_value;
  bool simulated;  // needs --simulate
  Command only;    // the one command it belongs to; None: any
  Apply apply;
  Command also = Command::None;  // a second command it belongs to
};

Error bad_value(const char* value, const char* expected) {
  return fail(ErrorKind::Usage, quoted(value) + " is not " + expected);
}

Status apply_plot(CliOptions& options, const char* value) {
  if (*value == '\0')
    return fail(ErrorKind::Usage, "OUT.svg is an empty name");
  options.plot_path = value;
  return {};
}

Status apply_rx_line(CliOptions& options, const char* value) {
  static constexpr struct {
    const char* name;
    std::int32_t line;
  } kLines[] = {{"DCD", RX_DCD}, {"DSR", RX_DSR}, {"CTS", RX_CTS}, {"RI", RX_RI}};
  for (const auto& entry : kLines)
    if (strcasecmp(value, entry.name) == 0) {
      options.sim.line = entry.line;
      return {};
    }
  return bad_value(value, "DCD, DSR, CTS or RI");
}

// One of two words: chosen is false for the first, true for the second.
bool read_choice(const char* value, const char* first, const char* second, bool& chosen) {
  if (std::strcmp(value, first) != 0 && std::strcmp(value, second) != 0) return false;
  chosen = std::strcmp(value, second) == 0;
  return true;
}

Status apply_receiver(CliOptions& options, const char* value) {
  bool demodulating = false;
  if (!read_choice(value, "raw", "demodulating", demodulating))
    return bad_value(value, "raw or demodulating");
  options.sim.demodulating = demodulating;
  return {};
}

Status apply_polarity(CliOptions& options, const char* value) {
  if (!read_choice(value, "dark", "light", options.sim.asserted_by_light))
    return bad_value(value, "dark or light");
  return {};
}

Status apply_sample(CliOptions& options, const char* value) {
  if (find_sample_button(value) == nullptr)
    return fail(ErrorKind::Usage,
                "no built-in sample is called " + quoted(value) + " (vantrel-cli --help lists them)");
  options.sim.sample_name = value;
  return {};
}

Status apply_name(CliOptions& options, const char* value) {
  if (const std::string why = name_problem(value); !why.empty())
    return fail(ErrorKind::Usage, quoted(value) + " " + why);
  options.button_name = value;
  return {};
}

Status apply_count(CliOptions& options, const char* value) {
  std::uint64_t count = 0;
  if (!read_whole(value, kMaxCount, count) || count == 0)
    return bad_value(value, "a whole number from 1 to 1000");
  options.count = static_cast<std::uint32_t>(count);
  return {};
}

Status apply_carrier(CliOptions& options, const char* value) {
  double hz = 0;
  if (!read_decimal(value, 1000, 1000000, hz))
    return bad_value(value, "a frequency from 1000 to 1000000 Hz");
  options.sim.carrier_hz = hz;
  return {};
}

Status apply_duty(CliOptions& options, const char* value) {
  double percent = 0;
  if (!read_decimal(value, 1, 99, percent)) return bad_value(value, "a percentage from 1 to 99");
  options.sim.duty_percent = percent;
  return {};
}

Status apply_delay(CliOptions& options, const char* value) {
  std::uint64_t ms = 0;
  if (!read_whole(value, kMaxDelayMs, ms))
    return bad_value(value, "a whole number of milliseconds from 0 to 60000");
  options.sim.delay_ms = static_cast<std::uint32_t>(ms);
  return {};
}

Status apply_jitter(CliOptions& options, const char* value) {
  if (!read_decimal(value, 0, 100, options.sim.jitter_percent))
    return bad_value(value, "a percentage from 0 to 100");
  return {};
}

Status apply_noise(CliOptions& options, const char* value) {
  if (!read_decimal(value, 0, 1, options.sim.noise_rate))
    return bad_value(value, "a rate from 0 to 1");
  return {};
}

Status apply_skew(CliOptions& options, const char* value) {
  if (!read_decimal(value, 0, 1000, options.sim.skew_us))
    return bad_value(value, "microseconds from 0 to 1000");
  return {};
}

Status apply_rate(CliOptions& options, const char* value) {
  if (!read_decimal(value, 1000, 10000000, options.sim.samples_per_second))
    return bad_value(value, "a rate from 1000 to 10000000 samples per second");
  return {};
}

Status apply_device(CliOptions& options, const char* value) {
  if (*value == '\0') return bad_value(value, "a device path");
  options.device_path = value;
  return {};
}

Status apply_seed(CliOptions& options, const char* value) {
  if (!read_whole(value, UINT64_MAX, options.sim.seed)) return bad_value(value, "a whole number");
  return {};
}

// "lirc, pronto, ... or irdb": every format --format and --to take.
std::string format_names() {
  std::string names;
  for (std::size_t i = 0; i < std::size(kFormatCodecs); ++i)
    names += (i == 0 ? "" : i + 1 == std::size(kFormatCodecs) ? " or " : ", ") + std::string(kFormatCodecs[i].name);
  return names;
}

Status apply_format(CliOptions& options, const char* value) {
  if (find_codec(value) == nullptr) return bad_value(value, format_names().c_str());
  options.format = value;
  return {};
}

const KnownOption kOptions[] = {
    {"--name", true, false, Command::Learn, apply_name, Command::Add},
    {"--strict", false, false, Command::Learn,
     [](CliOptions& o, const char*) -> Status { return o.strict = true, Status{}; }},
    {"--replace", false, false, Command::Learn,
     [](CliOptions& o, const char*) -> Status { return o.replace = true, Status{}; }, Command::Add},
    {"--count", true, false, Command::Play, apply_count},
    {"--output", true, false, Command::Optimise,
     [](CliOptions& o, const char* v) -> Status { return o.output_path = v, Status{}; }},
    {"--remote", true, false, Command::None,
     [](CliOptions& o, const char* v) -> Status { return o.source_remote = v, Status{}; }},
    {"--format", true, false, Command::Export, apply_format, Command::Ac},
    {"--irp", true, false, Command::Add,
     [](CliOptions& o, const char* v) -> Status { return o.irp_text = v, Status{}; }},
    {"--diff", false, false, Command::Decode,
     [](CliOptions& o, const char*) -> Status { return o.diff = true, Status{}; }},
    {"--generic", false, false, Command::Decode,
     [](CliOptions& o, const char*) -> Status { return o.generic = true, Status{}; }},
    {"--to", true, false, Command::Convert, apply_format},
    // convert's folder for the converted files, ac's remote file for the code set.
    {"--out", true, false, Command::Convert,
     [](CliOptions& o, const char* v) -> Status { return o.out_dir = o.ac_output = v, Status{}; }, Command::Ac},
    {"--device", true, false, Command::None, apply_device},
    {"--plot", true, false, Command::Learn, apply_plot},
    {"--simulate", false, false, Command::None,
     [](CliOptions& o, const char*) -> Status { return o.sim.enabled = true, Status{}; }},
    {"--sim-input", true, true, Command::Learn,
     [](CliOptions& o, const char* v) -> Status { return o.sim.input_path = v, Status{}; }},
    {"--sim-sample", true, true, Command::Learn, apply_sample},
    {"--sim-carrier", true, true, Command::None, apply_carrier},
    {"--sim-duty", true, true, Command::None, apply_duty},
    {"--sim-delay", true, true, Command::None, apply_delay},
    {"--sim-loop", false, true, Command::None,
     [](CliOptions& o, const char*) -> Status { return o.sim.loop = true, Status{}; }},
    {"--sim-receiver", true, true, Command::None, apply_receiver},
    {"--sim-line", true, true, Command::None, apply_rx_line},
    {"--sim-polarity", true, true, Command::None, apply_polarity},
    {"--sim-jitter", true, true, Command::None, apply_jitter},
    {"--sim-noise", true, true, Command::None, apply_noise},
    {"--sim-skew", true, true, Command::None, apply_skew},
    {"--sim-seed", true, true, Command::None, apply_seed},
    {"--sim-rate", true, true, Command::None, apply_rate},
    {"--sim-output", true, true, Command::Play,
     [](CliOptions& o, const char* v) -> Status { return o.sim.output_path = v, Status{}; }},
    {"--ac", true, false, Command::Add,
     [](CliOptions& o, const char* v) -> Status { return o.ac_protocol = v, Status{}; }},
    {"--ac-list", false, false, Command::Add,
     [](CliOptions& o, const char*) -> Status { return o.ac_list = true, Status{}; }},
    {"--modes", true, false, Command::Ac,
     [](CliOptions& o, const char* v) -> Status { return o.ac_modes = v, Status{}; }},
    {"--temps", true, false, Command::Ac,
     [](CliOptions& o, const char* v) -> Status { return o.ac_temps = v, Status{}; }},
    {"--fans", true, false, Command::Ac,
     [](CliOptions& o, const char* v) -> Status { return o.ac_fans = v, Status{}; }},
};

const KnownOption* find_option(std::string_view name) {
  for (const KnownOption& known : kOptions)
    if (name == known.name) return &known;
  return nullptr;
}

struct KnownCommand {
  Command command;
  const char* name;
  const char* arguments;  // the positional arguments after the command, as the usage line names them
  std::size_t argument_count;
  bool takes_more = false;  // any number of further arguments may follow
};

constexpr KnownCommand kCommands[] = {
    {Command::Learn, "learn", "REMOTE.ir", 1},
    {Command::Play, "play", "REMOTE.ir BUTTON", 2},
    {Command::Optimise, "optimise", "REMOTE.ir", 1},
    {Command::Show, "show", "REMOTE.ir", 1},
    {Command::Import, "import", "SOURCE REMOTE.ir", 2},
    {Command::Export, "export", "REMOTE.ir OUT", 2},
    {Command::Plot, "plot", "REMOTE.ir BUTTON OUT.svg", 3},
    {Command::Decode, "decode", "FILE", 1},
    {Command::Add, "add", "REMOTE.ir PROTOCOL [P=V ...]", 2, true},
    {Command::Ac, "ac", "REMOTE.ir BUTTON", 2},
    {Command::Convert, "convert", "SOURCE... --to FORMAT --out DIR", 1, true},
};

const KnownCommand* find_command(const char* name) {
  if (std::strcmp(name, "optimize") == 0) name = "optimise";
  for (const KnownCommand& known : kCommands)
    if (std::strcmp(name, known.name) == 0) return &known;
  return nullptr;
}

// The problem with an option that does not fit the command or the other options, or empty.
std::string check_combination(const CliOptions& options, const std::vector<const KnownOption*>& given) {
  for (const KnownOption* known : given) {
    if (known->only != Command::None && known->only != options.command && known->also != options.command)
      return std::string(known->name) + " is an option of " + command_name(known->only) +
             (known->also != Command::None ? std::string(" and ") + command_name(known->also) : std::string()) +
             " only";
    if (known->simulated && !options.sim.enabled) return std::string(known->name) + " needs --simulate";
  }
  const SimOptions& sim = options.sim;
  if (!options.device_path.empty() && sim.enabled) return "--device and --simulate cannot be used together";
  if (!sim.input_path.empty() && !sim.sample_name.empty())
    return "--sim-input and --sim-sample cannot be used together";
  if (sim.loop && sim.input_path.empty()) return "--sim-loop repeats --sim-input and needs it";
  const Command command = options.command;
  if (!options.source_remote.empty() && (command == Command::Learn || command == Command::Optimise || command == Command::Convert))
    return std::string("--remote chooses a remote of another tool's file, which ") + command_name(command) + " does not read";
  return "";
}

// export without --format: OUT's suffix names the format; empty, or the problem.
std::string format_from_suffix(CliOptions& options) {
  static constexpr struct {
    const char* suffix;
    const char* format;
  } kSuffixes[] = {{".conf", "lirc"}, {".txt", "pronto"}, {".mode2", "mode2"}, {".json", "smartir"},
                   {".yaml", "esphome"}, {".yml", "esphome"}, {".h", "carray"}, {".girr", "girr"},
                   {".xml", "girr"}, {".csv", "irdb"}};
  const std::string& out = options.other_path;
  for (const auto& known : kSuffixes) {
    const std::size_t length = std::strlen(known.suffix);
    if (out.size() > length && out.compare(out.size() - length, length, known.suffix) == 0) {
      options.format = known.format;
      return "";
    }
  }
  return "the format of " + quoted(out.c_str()) +
         " is not told by its suffix (.conf lirc, .txt pronto, .mode2 mode2, .json smartir, .yaml esphome, "
         ".h carray, .girr girr, .csv irdb): give --format; a Flipper, Broadlink, Global Cache or Tasmota file "
         "needs --format flipper, broadlink, globalcache or tasmota";
}

// add: the protocol and its parameters, checked as the engine will take them.
std::string read_protocol_button(const std::vector<const char*>& positionals, CliOptions& options) {
  if (options.button_name.empty()) return "add needs --name NAME";
  static Signal signal;
  if (!options.irp_text.empty()) {
    if (positionals.size() > 2) return "--irp takes the place of PROTOCOL " + quoted(positionals[2]);
    const Status encoded = encode_irp(options.irp_text, ProtocolParameters{}, signal);
    return encoded ? "" : encoded.message();
  }
  options.protocol = positionals[2];
  ProtocolParameters& parameters = options.protocol_parameters;
  parameters.count = 0;
  for (std::size_t i = 3; i < positionals.size(); ++i) {
    if (parameters.count == kMaxProtocolParameters) return "at most 16 parameters";
    const Result<ProtocolParameter> parameter = parse_parameter(positionals[i]);
    if (!parameter) return parameter.message();
    parameters.items[parameters.count++] = *parameter;
  }
  // The hint after the message names "add --help", which lists the protocols and their ranges.
  const Status encoded = encode_protocol(options.protocol, parameters, signal);
  return encoded ? "" : encoded.message();
}

// add --ac: the air conditioner and its settings, checked against its row.
std::string read_ac_button(const std::vector<const char*>& positionals, CliOptions& options) {
  if (options.button_name.empty()) return "add needs --name NAME";
  const ac::Row* row = ac::find_row(options.ac_protocol);
  if (row == nullptr)
    return "unknown air conditioner " + quoted(options.ac_protocol.c_str()) + "; known: " + ac::row_names();
  ac::Settings settings;
  for (std::size_t i = 2; i < positionals.size(); ++i) {
    options.ac_settings.emplace_back(positionals[i]);
    auto setting = ac::parse_setting(positionals[i]);
    if (!setting) return setting.message();
    settings.push_back(*setting);
  }
  const auto state = ac::make_state(*row, settings);
  return state ? "" : state.message();
}

// The positional arguments a command needs: add --ac has settings in place of
// PROTOCOL and its parameters, add --ac-list needs none.
std::size_t needed_arguments(const KnownCommand& command, const CliOptions& options) {
  if (command.command != Command::Add) return command.argument_count;
  if (options.ac_list) return 0;
  // REMOTE.ir alone: --ac and --irp stand in for PROTOCOL.
  return options.ac_protocol.empty() && options.irp_text.empty() ? command.argument_count : 1;
}

}  // namespace

const char* command_name(Command command) {
  for (const KnownCommand& known : kCommands)
    if (known.command == command) return known.name;
  return "";
}

ParseResult parse_command_line(int argc, const char* const* argv, CliOptions& options) {
  ParseResult result;
  std::string problem;
  std::vector<const char*> positionals;
  std::vector<const KnownOption*> given;
  bool help = false;
  bool version = false;
  bool options_ended = false;

  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (options_ended || argument[0] != '-' || argument[1] == '\0') {
      positionals.push_back(argument);
      continue;
    }
    if (std::strcmp(argument, "--") == 0) {
      options_ended = true;
      continue;
    }
    if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
      help = true;
      continue;
    }
    if (std::strcmp(argument, "--version") == 0) {
      version = true;
      continue;
    }
    // "--option VALUE" or "--option=VALUE".
    const char* equals = std::strchr(argument, '=');
    const std::string_view name =
        equals != nullptr ? std::string_view(argument, static_cast<std::size_t>(equals - argument))
                          : argument;
    const KnownOption* known = find_option(name);
    std::string option_problem;
    if (known == nullptr) {
      option_problem = "unknown option " + std::string(name);
    } else if (!known->takes_value && equals != nullptr) {
      option_problem = std::string(known->name) + " takes no value";
    } else {
      const char* value = equals != nullptr ? equals + 1 : nullptr;
      if (known->takes_value && value == nullptr) {
        if (i + 1 < argc)
          value = argv[++i];
        else
          option_problem = std::string(known->name) + " needs a value";
      }
      if (option_problem.empty())
        if (const Status applied = known->apply(options, value); !applied)
          option_problem = std::string(known->name) + ": " + applied.message();
      given.push_back(known);
    }
    if (problem.empty()) problem = option_problem;
  }

  const KnownCommand* command = positionals.empty() ? nullptr : find_command(positionals[0]);
  options.command = command != nullptr ? command->command : Command::None;
  if (help || version) {
    result.outcome = help ? ParseOutcome::Help : ParseOutcome::Version;
    result.help_for = options.command;
    return result;
  }

  if (problem.empty()) {
    if (positionals.empty()) {
      problem = "no command given";
    } else if (command == nullptr) {
      problem = "unknown command " + quoted(positionals[0]);
    } else if (positionals.size() - 1 < needed_arguments(*command, options)) {
      problem = std::string(command->name) + " needs " +
                (options.ac_protocol.empty() ? command->arguments : "REMOTE.ir [FIELD=VALUE ...]");
    } else if (positionals.size() - 1 > command->argument_count && !command->takes_more) {
      problem = "unexpected argument " + quoted(positionals[command->argument_count + 1]);
    } else if (options.ac_list && positionals.size() > 1) {
      problem = "add --ac-list takes no other argument";
    }
  }
  const bool table_only = options.command == Command::Add && options.ac_list;  // names no remote
  if (problem.empty() && options.command == Command::Convert) {
    options.sources.assign(positionals.begin() + 1, positionals.end());
    if (options.format.empty()) problem = "convert needs --to FORMAT (" + format_names() + ")";
    else if (options.out_dir.empty()) problem = "convert needs --out DIR, the folder for the converted files";
    for (const std::string& source : options.sources)
      if (problem.empty() && source.empty()) problem = "SOURCE is an empty name";
  } else if (problem.empty() && !table_only) {
    // import reads SOURCE into REMOTE.ir; every other command starts from REMOTE.ir.
    const bool import = options.command == Command::Import;
    options.remote_path = positionals[import ? 2 : 1];
    if (options.command == Command::Import || options.command == Command::Export) {
      options.other_path = positionals[import ? 1 : 2];
      if (options.other_path.empty()) problem = import ? "SOURCE is an empty name" : "OUT is an empty name";
    }
    if (options.remote_path.empty()) problem = "REMOTE.ir is an empty name";
  }
  if (problem.empty() && (options.command == Command::Play || options.command == Command::Plot ||
                          options.command == Command::Ac)) {
    options.button_name = positionals[2];
    const std::string bytes = utf8_to_cp1251(options.button_name);
    if (cp1251_to_utf8(bytes) != options.button_name)
      problem = "BUTTON " + quoted(positionals[2]) + " has characters that code page 1251 lacks";
  }
  if (problem.empty() && options.command == Command::Plot) {
    options.plot_path = positionals[3];
    if (options.plot_path.empty()) problem = "OUT.svg is an empty name";
  }
  if (problem.empty() && options.command == Command::Add && !table_only)
    problem = options.ac_protocol.empty() ? read_protocol_button(positionals, options)
                                          : read_ac_button(positionals, options);
  if (problem.empty() && options.command == Command::Ac && options.ac_output.empty())
    problem = "ac needs --out OUT.ir";
  if (problem.empty() && options.command == Command::Ac && !options.format.empty() && options.format != "smartir")
    problem = "ac writes a remote file, or with --format smartir a SmartIR climate file";
  if (problem.empty()) problem = check_combination(options, given);
  if (problem.empty() && options.command == Command::Export && options.format.empty())
    problem = format_from_suffix(options);

  if (!problem.empty()) {
    result.outcome = ParseOutcome::UsageError;
    result.help_for = options.command;
    result.message = problem;
  }
  return result;
}
