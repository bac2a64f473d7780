#include "commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <filesystem>

#include "adapter_setup.h"
#include "app/main_window.h"
#include "app/signal_window.h"
#include "model/button_list.h"
#include "model/button_table.h"
#include "model/main_window.h"
#include "notation/code_notation.h"
#include "remote_paths.h"
#include "storage/remote_file.h"
#include "view/signal_picture.h"
#include "view/svg_plot.h"
#include "window_session.h"
#include "windowing/cp1251.h"

namespace {

// The remote's values as show prints them, under the keys of the remote file.
struct HeaderField {
  const char* key;
  int control;
};

constexpr HeaderField kHeaderFields[] = {
    {"Filler", control::kFiller},      {"DataClock", control::kDataClock},
    {"Repeat", control::kPacketCount}, {"Prefix", control::kPrefix},
    {"Suffix", control::kSuffix},      {"RepeatCode", control::kRepeatCode},
    {"Class", control::kDeviceClass},  {"Manufacturer", control::kManufacturer},
    {"Model", control::kModel},        {"Comment", control::kComment},
};

void print_field(const char* label, const std::string& cp1251_value) {
  if (cp1251_value.empty())
    std::printf("%s\n", label);
  else
    std::printf("%-13s %s\n", label, cp1251_to_utf8(cp1251_value).c_str());
}

void warn_without_settings() {
  if (read_error("vantrel.ini") == ENOENT)
    std::fprintf(stderr,
                 "vantrel-cli: warning: no vantrel.ini in the current folder, so every setting is 0; "
                 "copy config/vantrel.ini here\n");
}

// A remote that must be there: named, and readable before the window tries it,
// since the window's load reports a failure only in the log.
bool name_existing_remote(const CliOptions& options, NamedFile& remote) {
  std::string problem;
  if (!name_file(options.remote_path, false, remote, problem)) {
    report_error(options.remote_path, problem);
    return false;
  }
  if (const int error = read_error(remote.path); error != 0) {
    report_error(remote.shown, std::string("cannot read: ") + std::strerror(error));
    return false;
  }
  return true;
}

// A remote that the command saves: named with ".ir", and writable before any work is done.
bool name_target(const std::string& given, NamedFile& target) {
  std::string problem;
  if (!name_file(given, true, target, problem)) {
    report_error(given, problem);
    return false;
  }
  if (const std::string why = write_problem(target.path); !why.empty()) {
    report_error(target.shown, "cannot be saved" + why);
    return false;
  }
  return true;
}

void report_no_button(const NamedFile& remote, const CliOptions& options) {
  report_error(remote.shown, "has no button called \"" + options.button_name + "\" (vantrel-cli show lists them)");
}

bool write_plot(const SignalPicture& picture, TimeSpan span, const std::string& title, const std::string& path,
                const std::string& shown) {
  char error[256];
  if (write_svg(picture, span, title.c_str(), path.c_str(), error, sizeof error)) return true;
  report_error(shown, error);
  return false;
}

// learn --plot: the capture, with the learned button over it (button -1: none was learned).
bool plot_capture(HeadlessDialog& window, int button, const std::string& path, const std::string& shown) {
  static SignalPictureModel picture;
  picture_of_button(window, button, true, picture);
  char name[kNameSize];
  get_button_name(button, name);
  const std::string title = button >= 0 ? "learned: " + cp1251_to_utf8(name) : std::string("capture, nothing learned");
  return write_plot(picture, picture.opening_span(), title, path, shown);
}

int learn(const CliOptions& options) {
  NamedFile remote;
  if (!name_target(options.remote_path, remote)) return kExitFailed;
  // Absolute now: the window's file dialogs move the process to the remote's folder.
  const std::string plot_path =
      options.plot_path.empty() ? std::string() : std::filesystem::absolute(options.plot_path).string();
  // A file that exists but cannot be read must not be saved over with the new button alone.
  const int error = read_error(remote.path);
  if (error != 0 && error != ENOENT) {
    report_error(remote.shown, std::string("cannot read: ") + std::strerror(error));
    return kExitFailed;
  }
  warn_without_settings();

  WindowSession session(stdout);
  if (options.sim.enabled) configure_simulation(options.sim);
  if (error == 0) session.load(remote.path);
  const std::int32_t before = button_count();
  if (before == kButtonCapacity) {
    report_error(remote.shown, "holds 256 buttons already, the most a remote can have");
    return kExitFailed;
  }
  if (options.sim.enabled) start_virtual_remote(options.sim);
  session.read_from_remote(remote.shown);
  if (button_count() == before) {
    report_error(remote.shown,
                 "no button learned: no clear code was received (the log above tells more); "
                 "the file was not changed");
    if (!plot_path.empty()) plot_capture(session.window(), -1, plot_path, options.plot_path);
    return kExitFailed;
  }

  HeadlessDialog& window = session.window();
  const int learned = button_count() - 1;
  if (window.list_selection(control::kButtonList) != learned) window.choose(control::kButtonList, learned);
  if (!options.button_name.empty()) {
    window.type(control::kButtonName, utf8_to_cp1251(options.button_name));
    window.click(control::kRename);
  }
  if (!session.save_as(remote.path)) return kExitFailed;
  if (!plot_path.empty() && !plot_capture(window, learned, plot_path, options.plot_path)) return kExitFailed;
  return kExitDone;
}

int play(const CliOptions& options) {
  NamedFile remote;
  if (!name_existing_remote(options, remote)) return kExitFailed;
  warn_without_settings();

  WindowSession session(stdout);
  if (options.sim.enabled) configure_simulation(options.sim);
  session.load(remote.path);
  const int index = find_button(utf8_to_cp1251(options.button_name));
  if (index < 0) {
    report_no_button(remote, options);
    return kExitFailed;
  }
  HeadlessDialog& window = session.window();
  window.choose(control::kButtonList, index);
  if (options.count) window.type(control::kPacketCount, std::to_string(*options.count));
  // The window would send nothing and say nothing; a script should know.
  if (window.get_number(control::kPacketCount) == 0) {
    report_error(remote.shown, "the packet count (Repeat) is 0, so nothing would be sent; give --count N");
    return kExitFailed;
  }
  window.click(control::kPlay);
  if (options.sim.enabled && !write_led_output(options.sim)) return kExitFailed;
  return kExitDone;
}

int optimise(const CliOptions& options) {
  NamedFile remote;
  if (!name_existing_remote(options, remote)) return kExitFailed;
  NamedFile target = remote;
  if (!name_target(options.output_path.empty() ? remote.shown : options.output_path, target))
    return kExitFailed;
  warn_without_settings();

  WindowSession session(stdout);
  session.load(remote.path);
  session.window().click(control::kOptimize);
  return session.save_as(target.path) ? kExitDone : kExitFailed;
}

int show(const CliOptions& options) {
  NamedFile remote;
  if (!name_existing_remote(options, remote)) return kExitFailed;

  WindowSession session(stdout);
  session.load(remote.path);
  HeadlessDialog& window = session.window();
  for (const HeaderField& field : kHeaderFields)
    print_field((std::string(field.key) + ":").c_str(), window.text(field.control));
  std::printf("Buttons:      %d\n", button_count());
  char name[kNameSize];
  static char code[kCodeSize];
  static char bits[kCodeTextSize];
  for (std::int32_t i = 0; i < button_count(); ++i) {
    get_button_name(i, name);
    get_button_code(i, code, sizeof code);
    expand_code(code, bits);
    std::printf("\n");
    print_field(("Button " + std::to_string(i + 1) + ":").c_str(), name);
    print_field("  Code:", code);
    print_field("  Bits:", bits);
  }
  return kExitDone;
}

// The button's waveform as the play command would send one copy, straight from the file.
int plot(const CliOptions& options) {
  NamedFile remote;
  if (!name_existing_remote(options, remote)) return kExitFailed;
  static RemoteHeader header;
  int error_number = 0;
  if (!read_remote_file(remote.path.c_str(), header, error_number)) {
    report_error(remote.shown, std::string("cannot read: ") + std::strerror(error_number));
    return kExitFailed;
  }
  const int index = find_button(utf8_to_cp1251(options.button_name));
  if (index < 0) {
    report_no_button(remote, options);
    return kExitFailed;
  }
  char code[kShownCodeSize];  // as the window shows, and so plays, a code
  char bits[kCodeTextSize];
  get_button_code(index, code, sizeof code);
  expand_code_with(remote_header_value(header, "Prefix"), code, remote_header_value(header, "Suffix"), bits);
  auto number = [&](const char* key) {
    const std::uint32_t value = parse_dialog_number(remote_header_value(header, key));
    return value > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(value);
  };
  const CodeSources code_sources{bits, number("Filler"), number("DataClock"), kOpeningSamplesPerSecond};
  PictureSources sources;
  sources.code = &code_sources;
  static SignalPictureModel picture;
  build_picture(sources, picture);
  if (picture.lane_count() == 0) {
    report_error(remote.shown, "button \"" + options.button_name +
                                   "\" sends nothing to plot: its code holds no 1, or DataClock is 0");
    return kExitFailed;
  }
  return write_plot(picture, picture.extent(), remote.shown + ": " + options.button_name, options.plot_path,
                    options.plot_path)
             ? kExitDone
             : kExitFailed;
}

}  // namespace

int run_command(const CliOptions& options) {
  if (!prepare_adapter(options)) return kExitFailed;
  switch (options.command) {
    case Command::Learn:
      return learn(options);
    case Command::Play:
      return play(options);
    case Command::Optimise:
      return optimise(options);
    case Command::Show:
      return show(options);
    case Command::Plot:
      return plot(options);
    case Command::None:
      break;
  }
  return kExitUsage;
}
