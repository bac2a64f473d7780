// The command line of vantrel-cli: what the user asked for, read and checked
// before anything touches a window, a file or a port.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "irp/protocol_engine.h"

// Exit codes of the program.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;  // a file, a capture or a button that was not there
inline constexpr int kExitUsage = 2;   // the command line itself is wrong

enum class Command { None, Learn, Play, Optimise, Show, Import, Export, Plot, Decode, Add, Ac, Convert };

// How the simulated adapter is set up; used only with --simulate.
struct SimOptions {
  bool enabled = false;
  std::string input_path;   // a mode2 file the virtual remote sends during learn
  std::string sample_name;  // a built-in sample button instead
  std::optional<double> carrier_hz;
  std::optional<double> duty_percent;
  std::uint32_t delay_ms = 20;
  bool loop = false;
  std::optional<bool> demodulating;  // unset: as NoFill of the settings
  std::optional<std::int32_t> line;  // an RxLine; unset: as RX of the settings
  bool asserted_by_light = false;
  double jitter_percent = 0;
  double noise_rate = 0;
  double skew_us = 0;
  double samples_per_second = 700000;  // how fast the simulated port is read
  std::uint64_t seed = 1;
  std::string output_path;  // play: what the virtual LED sent, as mode2
};

inline constexpr double kDefaultSimCarrierHz = 38000;
inline constexpr double kDefaultSimDutyPercent = 33;

struct CliOptions {
  Command command = Command::None;
  std::string remote_path;  // as given; decode: a remote or a mode2 recording
  std::string button_name;  // learn: the new name (empty: keep the capture's); play, plot: the button; add: its name; UTF-8
  std::optional<std::uint32_t> count;  // play: copies to send
  std::string output_path;             // optimise: where to save; empty: in place
  bool strict = false;                 // learn: a button the self-check warns about is not saved
  bool replace = false;                // learn, add: a button of the same name is replaced, not refused
  std::string other_path;              // import: SOURCE; export: OUT (the other tool's file)
  std::string source_remote;           // --remote: the remote of another tool's file to take; empty: its only one
  std::string format;                  // export: --format (empty: from OUT's suffix); convert: --to
  std::string device_path;             // the device for this run; empty: as vantrel.ini says
  std::string plot_path;               // plot: OUT.svg; learn: --plot OUT.svg, empty: none
  std::string protocol;                // add: the protocol's name as the table writes it
  std::string irp_text;                // add --irp: an IRP text to build the button from instead
  bool diff = false;                   // decode --diff: the bits where buttons of one layout differ
  bool generic = false;                // decode --generic: what no protocol explains, described
  ProtocolParameters protocol_parameters{};  // add: as given; the others take their defaults
  std::string ac_protocol;                   // add --ac: the air conditioner's row; empty: a protocol
  std::vector<std::string> ac_settings;      // add --ac: its field=value settings, as given
  bool ac_list = false;                      // add --ac-list: print the air-conditioner table
  std::string ac_modes, ac_temps, ac_fans;   // ac: --modes, --temps, --fans as given; empty: all
  std::string ac_output;                     // ac: --out, the remote file to write
  std::vector<std::string> sources;    // convert: the files and folders to convert
  std::string out_dir;                 // convert: --out, where the converted files go
  SimOptions sim;
};

// What main does after parsing.
enum class ParseOutcome { Run, Help, Version, UsageError };

struct ParseResult {
  ParseOutcome outcome = ParseOutcome::Run;
  Command help_for = Command::None;  // Help: the command whose text to print; None: the general one
  std::string message;               // UsageError: the problem, one line, without the program name
};

ParseResult parse_command_line(int argc, const char* const* argv, CliOptions& options);

// The texts of --help and of COMMAND --help.
std::string help_text(Command command);
const char* command_name(Command command);
