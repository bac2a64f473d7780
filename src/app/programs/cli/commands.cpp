#include "commands.h"

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "adapter_setup.h"
#include "app/ac_buttons.h"
#include "app/button_protocol.h"
#include "app/english_texts.h"
#include "app/learn_apply.h"
#include "app/main_window.h"
#include "app/protocol_button.h"
#include "app/remote_window.h"
#include "app/signal_window.h"
#include "app/capture_worker.h"
#include "formats/interchange_convert.h"
#include "formats/remote_table.h"
#include "irp/generic_decode.h"
#include "irp/protocol_engine.h"
#include "app/button_list.h"
#include "model/button_table.h"
#include "app/main_window_controls.h"
#include "model/sample_store.h"
#include "notation/code_notation.h"
#include "notation/long_code.h"
#include "remote_paths.h"
#include "signal/compare.h"
#include "signal/mode2.h"
#include "signal/signal.h"
#include "signal/time_unit.h"
#include "storage/change_lock.h"
#include "storage/remote_file.h"
#include "storage/settings_file.h"
#include "storage/text_file.h"
#include "view/signal_picture.h"
#include "view/svg_plot.h"
#include "window_session.h"
#include "text/cp1251.h"
#include "app/window_codes.h"

namespace {

void print_field(const char* label, const std::string& cp1251_value) {
  if (cp1251_value.empty())
    std::printf("%s\n", label);
  else
    std::printf("%-13s %s\n", label, printable(cp1251_to_utf8(cp1251_value)).c_str());
}

// learn, play and optimise read vantrel.ini from the current folder, or else
// from the user's configuration folder; show needs no settings.
SettingsPlace settings_place_warned() {
  SettingsPlace place = find_settings_place_here();
  if (is_missing(check_readable(place.folder + "/vantrel.ini")))
    std::fprintf(stderr,
                 "vantrel-cli: warning: no vantrel.ini in %s, so every setting is 0; copy config/vantrel.ini "
                 "there\n",
                 place.note.empty() ? "the current folder" : printable(place.folder).c_str());
  return place;
}

// After the window loaded the settings: a vantrel.ini it could not read (its
// log line said why) would leave every setting 0, so nothing is done on it.
bool settings_readable(const SettingsPlace& place) {
  if (!settings_file_refused()) return true;
  report_error(place.folder + "/vantrel.ini", "cannot be read as settings, so nothing was done (the log above tells why)");
  return false;
}

// A remote that must be there: named, and readable before the window tries it,
// since the window's load reports a failure only in the log.
bool name_existing_remote(const CliOptions& options, NamedFile& remote) {
  Result<NamedFile> named = name_file(options.remote_path, false);
  if (!named) {
    report_error(options.remote_path, named.message());
    return false;
  }
  remote = std::move(named.value());
  if (const Status readable = check_readable(remote.path); !readable) {
    report_error(remote.shown, "cannot read: " + readable.message());
    return false;
  }
  return true;
}

// An Error's message without the path it starts with, which report_error puts as the user gave it.
std::string reason_of(const Error& error, const std::string& path) {
  const std::string& message = error.message;
  return message.rfind(path + ": ", 0) == 0 ? message.substr(path.size() + 2) : message;
}

// The lock over changing a remote, taken before it is read, so that runs at
// once read each other's changes; false with the error reported.
bool lock_for_change(const NamedFile& remote, std::optional<ChangeLock>& lock) {
  Result<ChangeLock> taken = ChangeLock::take(remote.path);
  if (!taken) {
    report_error(remote.shown, reason_of(taken.error(), remote.path));
    return false;
  }
  lock.emplace(std::move(taken.value()));
  return true;
}

// A remote that the command changes, read whole: one that cannot be (no remote
// file, a line too long, more buttons than a remote holds) must not be saved
// over with what little could be read. False with the error reported.
bool read_to_change(const NamedFile& remote, Remote* out) {
  Result<RemoteRead> read = read_whole_remote_file(remote.path.c_str());
  if (!read) {
    report_error(remote.shown, reason_of(read.error(), remote.path));
    return false;
  }
  if (out != nullptr) *out = std::move(read->remote);
  return true;
}

// A remote that the command saves: named with ".ir", and writable before any work is done.
bool name_target(const std::string& given, NamedFile& target) {
  Result<NamedFile> named = name_file(given, true);
  if (!named) {
    report_error(given, named.message());
    return false;
  }
  target = std::move(named.value());
  if (const std::string why = write_problem(target.path); !why.empty()) {
    report_error(target.shown, "cannot be saved" + why);
    return false;
  }
  return true;
}

void print_notes(const std::vector<std::string>& notes) {
  for (const std::string& note : notes) std::printf("%s\n", printable(cp1251_to_utf8(note)).c_str());
}

// The remote of another tool's file that --remote names, or its only one.
// An Error lists the remotes where the file holds several and none is named.
Result<std::size_t> choose_remote(const SignalFile& file, const std::string& wanted) {
  const std::vector<std::string> names = remote_names(file);
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
  if (wanted.empty()) {
    if (names.size() == 1) return std::size_t{0};
    return fail(ErrorKind::Usage, "holds " + std::to_string(names.size()) + " remotes (" + list +
                                      "): choose one with --remote NAME");
  }
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == wanted) return i;
  return fail(ErrorKind::NotFound, "has no remote called \"" + wanted + "\" (it has " + list + ")");
}

// What a command reads as its remote: a remote file as it stands, or another
// tool's file imported as the window imports it (the import's notes printed).
struct AnyRemote {
  RemoteRead read;
  const FormatCodec* codec = nullptr;  // null: a remote file
};

// The exit status for a remote that could not be read, the error reported.
int report_unread(const NamedFile& file, const Error& error) {
  report_error(file.shown, error.message);
  return error.kind == ErrorKind::Usage ? kExitUsage : kExitFailed;
}

Result<AnyRemote> read_any_remote(const NamedFile& file, const std::string& wanted) {
  Result<ReadInterchange> interchange = read_interchange(file.path.c_str());
  if (!interchange) return interchange.error();
  AnyRemote out;
  out.codec = interchange->codec;
  if (out.codec == nullptr) {
    Result<RemoteRead> read = read_remote_file(file.path.c_str());
    if (!read) return fail(ErrorKind::Io, "cannot read: " + reading_failure_text(errno));
    out.read = std::move(read.value());
    return out;
  }
  const Result<std::size_t> chosen = choose_remote(interchange->file, wanted);
  if (!chosen) return chosen.error();
  std::vector<std::string> notes;
  const Result<Remote> coded = code_imported(interchange->file.remotes[*chosen], file.shown.c_str(), *out.codec, notes);
  if (!coded) {
    print_notes(notes);
    return coded.error();
  }
  out.read = imported_remote(coded.value(), notes);
  print_notes(notes);
  return out;
}

// The remote into the window: a remote file loaded as the window loads it,
// another tool's file as its import leaves the window.
void put_into_window(const AnyRemote& any, const NamedFile& file, WindowSession& session) {
  if (any.codec == nullptr) {
    session.load(file.path);
    return;
  }
  remote_into_window(any.read, session.window());
  note_buttons_replaced();
  refresh_button_list(session.window());
}

// The refusal of a name the remote has already.
void report_taken_name(const NamedFile& remote, const std::string& name_utf8) {
  report_error(remote.shown, "has a button called \"" + name_utf8 +
                                 "\" already; give --replace to replace it, or another --name; the file was not changed");
}

void report_no_button(const NamedFile& remote, const CliOptions& options) {
  report_error(remote.shown, "has no button called \"" + options.button_name + "\" (vantrel-cli show lists them)");
}

bool write_plot(const SignalPicture& picture, TimeSpan span, const std::string& title, const std::string& path,
                const std::string& shown) {
  const Status saved = save_svg(picture, span, title.c_str(), path.c_str());
  if (saved) return true;
  report_error(shown, saved.message());
  return false;
}

// learn --plot: the capture, with the learned button over it (button -1: none was learned).
bool plot_capture(HeadlessDialog& window, int button, const std::string& path, const std::string& shown) {
  show_interface_in_chosen_language();  // the picture's texts, as the windows would show them
  static SignalPictureModel picture;
  picture_of_button(window, button, true, picture);
  char name[kNameSize];
  get_button_name(button, name);
  const std::string title = button >= 0 ? "learned: " + cp1251_to_utf8(name) : std::string("capture, nothing learned");
  return write_plot(picture, picture.opening_span(), title, path, shown);
}

// A remote that the command adds a button to: a target as above that, when it
// exists, can be read, since it must not be saved over with the new button alone.
bool name_remote_to_extend(const std::string& given, NamedFile& remote, bool& exists) {
  if (!name_target(given, remote)) return false;
  const Status readable = check_readable(remote.path);
  if (!readable && !is_missing(readable)) {
    report_error(remote.shown, "cannot read: " + readable.message());
    return false;
  }
  exists = readable.ok();
  return true;
}

// The description of the format of another tool's file at path; null for a
// remote file, a file that is not there, or one of no format known.
const FormatCodec* foreign_format(const std::string& path) {
  const Result<ReadInterchange> read = read_interchange(path.c_str());
  return read ? read->codec : nullptr;
}

// The line in which the device backend said that the lines read as silent and
// nothing went out (the device could not be opened, is no device it knows, or
// failed midway), from the log; empty when it said nothing of the kind.
std::string device_failure(const std::string& added) {
  const std::size_t at = added.find("nothing is sent");
  if (at == std::string::npos) return {};
  // The line begins after the last line end, or after what the capture left
  // open before it ("sampling...").
  const std::size_t start = added.rfind('\n', at);
  const std::size_t open = added.rfind("...", at);
  std::size_t from = start == std::string::npos ? 0 : start + 1;
  if (open != std::string::npos && open + 3 > from) from = open + 3;
  return cp1251_to_utf8(added.substr(from, added.find('\r', at) - from));
}

// After a capture into a remote with buttons: the capture set the window's
// clocks to its own, which would make every other button play wrong. The
// remote's clocks stay when the learned button (and repeat code) can be
// written at them; otherwise the learn is refused with both named.
bool keep_remote_clocks(HeadlessDialog& window, const Remote& held, int learned, const NamedFile& remote) {
  if (held.buttons.empty()) return true;
  const Remote now = remote_header_from_window(window);
  if (!clocks_differ(held, now)) return true;
  char code[kCodeSize];
  get_button_code(learned, code, sizeof code);
  const Result<CodesAtRemoteClocks> codes = codes_at_remote_clocks(held, now, code);
  if (!codes) {
    report_error(remote.shown, codes.message() + "; the file was not changed");
    return false;
  }
  keep_remote_clocks(window, held, learned, *codes);
  window.choose(control::kButtonList, learned);
  std::printf("%s; it is kept at the remote's clocks\n", printable(both_clocks(held, now)).c_str());
  return true;
}

int learn(const CliOptions& options) {
  // Saving the learned button into another tool's file would replace it with a remote file.
  if (const FormatCodec* codec = foreign_format(options.remote_path)) {
    report_error(options.remote_path, std::string("is a ") + codec->description +
                                          " file, not a remote file: learn into a .ir file (vantrel-cli import " +
                                          options.remote_path + " REMOTE.ir makes one of it), then export it");
    return kExitUsage;
  }
  NamedFile remote;
  bool exists = false;
  if (!name_remote_to_extend(options.remote_path, remote, exists)) return kExitFailed;
  // Absolute now: the window's file dialogs move the process to the remote's folder.
  const std::string plot_path =
      options.plot_path.empty() ? std::string() : std::filesystem::absolute(options.plot_path).string();
  // Checked before the capture: a plot that fails after the button was saved would make a retry add it twice.
  if (!plot_path.empty()) {
    if (const std::string why = write_problem(plot_path); !why.empty()) {
      report_error(options.plot_path, "cannot be written" + why + "; nothing was learned");
      return kExitFailed;
    }
  }
  std::optional<ChangeLock> lock;
  if (!lock_for_change(remote, lock)) return kExitFailed;
  exists = check_readable(remote.path).ok();  // again under the lock: another run may have made it meanwhile
  Remote held;
  if (exists && !read_to_change(remote, &held)) return kExitFailed;
  // A given name that is taken is refused before the capture, not after it.
  if (!options.button_name.empty() && !options.replace &&
      find_remote_button(held, utf8_to_cp1251(options.button_name)) >= 0) {
    report_taken_name(remote, options.button_name);
    return kExitFailed;
  }
  const SettingsPlace place = settings_place_warned();

  WindowSession session(stdout, &place);
  if (!settings_readable(place)) return kExitFailed;
  if (options.sim.enabled) configure_simulation(options.sim);
  if (exists) session.load(remote.path);
  const std::int32_t before = button_count();
  if (before == kButtonCapacity) {
    report_error(remote.shown, "holds 256 buttons already, the most a remote can have");
    return kExitFailed;
  }
  // True, having said so, when the log tells of a device that cannot be used.
  const auto device_failed = [&] {
    const std::string failure = device_failure(session.window().text(control::kLog));
    if (!failure.empty()) report_error(remote.shown, "no button learned: " + failure + "; the file was not changed");
    return !failure.empty();
  };
  // A device that cannot be used said so as the window opened; a capture would read silence.
  if (device_failed()) return kExitFailed;
  if (options.sim.enabled) start_virtual_remote(options.sim);
  session.read_from_remote(remote.shown);
  // One that failed midway leaves a capture of which only a part was read: nothing to keep.
  if (device_failed()) return kExitFailed;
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
  if (options.strict && last_capture.report.self_check_failed) {
    report_error(remote.shown,
                 "not changed: the self-check warns that the learned button will probably not work "
                 "(the log above tells why)");
    return kExitFailed;
  }
  if (!options.button_name.empty()) {
    window.type(control::kButtonName, utf8_to_cp1251(options.button_name));
    window.click(control::kRename);
  }
  if (!keep_remote_clocks(window, held, learned, remote)) return kExitFailed;
  // The learned button is the last; any other of its name is replaced or refused.
  char name[kNameSize];
  get_button_name(button_count() - 1, name);
  for (int i = button_count() - 2; i >= 0; --i) {
    char other[kNameSize];
    get_button_name(i, other);
    if (std::strcmp(other, name) != 0) continue;
    if (!options.replace) {
      report_taken_name(remote, cp1251_to_utf8(name));
      return kExitFailed;
    }
    window.choose(control::kButtonList, i);
    window.click(control::kDelete);
  }
  const int saved_index = button_count() - 1;
  if (window.list_selection(control::kButtonList) != saved_index) window.choose(control::kButtonList, saved_index);
  if (!session.save_as(remote.path)) return kExitFailed;
  if (!plot_path.empty() && !plot_capture(window, saved_index, plot_path, options.plot_path)) return kExitFailed;
  return kExitDone;
}

// The most copies one play sends, as --count allows.
constexpr std::uint32_t kMostCopies = 1000;

int play(const CliOptions& options) {
  NamedFile remote;
  if (!name_existing_remote(options, remote)) return kExitFailed;
  const SettingsPlace place = settings_place_warned();

  const Result<AnyRemote> read = read_any_remote(remote, options.source_remote);
  if (!read) return report_unread(remote, read.error());
  WindowSession session(stdout, &place);
  if (!settings_readable(place)) return kExitFailed;
  if (options.sim.enabled) configure_simulation(options.sim);
  put_into_window(*read, remote, session);
  const int index = find_button(utf8_to_cp1251(options.button_name));
  if (index < 0) {
    report_no_button(remote, options);
    return kExitFailed;
  }
  HeadlessDialog& window = session.window();
  window.choose(control::kButtonList, index);
  const std::uint32_t copies = options.count ? *options.count : window.get_number(control::kPacketCount);
  // The window would send nothing and say nothing; a script should know.
  if (copies == 0 || copies > kMostCopies) {
    report_error(remote.shown, "the packet count (Repeat) is " + std::to_string(copies) +
                                   (copies == 0 ? ", so nothing would be sent" : ", more than the " +
                                                  std::to_string(kMostCopies) + " copies a play sends") +
                                   "; give --count N");
    return kExitFailed;
  }
  if (window.get_number(control::kDataClock) == 0) {
    report_error(remote.shown, "DataClock is 0, so the code would be one long mark; nothing was sent");
    return kExitFailed;
  }
  // The sample buffer holds only so many copies: the rest go in further buffers,
  // each as many as fit, once the first copy shows how long one is.
  std::uint32_t sent = 0;
  std::uint32_t per_buffer = 1;
  while (sent < copies) {
    const std::uint32_t now = std::min(copies - sent, per_buffer);
    window.type(control::kPacketCount, std::to_string(now));
    window.click(control::kPlay);
    // The whole log: the device may have been tried, and given up, when the window opened.
    if (const std::string failure = device_failure(window.text(control::kLog)); !failure.empty()) {
      report_error(remote.shown, "nothing was sent: " + failure);
      return kExitFailed;
    }
    if (sent == 0 && sample_count > 0) per_buffer = std::max<std::uint32_t>(1, kSampleCapacity / sample_count);
    sent += now;
  }
  if (options.sim.enabled && !write_led_output(options.sim)) return kExitFailed;
  return kExitDone;
}

int optimise(const CliOptions& options) {
  NamedFile remote;
  if (!name_existing_remote(options, remote)) return kExitFailed;
  NamedFile target = remote;
  if (!name_target(options.output_path.empty() ? remote.shown : options.output_path, target))
    return kExitFailed;
  std::optional<ChangeLock> lock;
  if (!lock_for_change(target, lock)) return kExitFailed;
  if (!read_to_change(remote, nullptr)) return kExitFailed;
  const SettingsPlace place = settings_place_warned();

  WindowSession session(stdout, &place);
  if (!settings_readable(place)) return kExitFailed;
  session.load(remote.path);
  session.window().click(control::kOptimize);
  return session.save_as(target.path) ? kExitDone : kExitFailed;
}

int show(const CliOptions& options) {
  NamedFile remote;
  if (!name_existing_remote(options, remote)) return kExitFailed;

  // Loaded as the window loads it, so another tool's file shows as its import.
  const Result<AnyRemote> read = read_any_remote(remote, options.source_remote);
  if (!read) return report_unread(remote, read.error());
  WindowSession session(stdout);
  put_into_window(*read, remote, session);
  const Remote values = remote_from_window(session.window());
  for (const RemoteField& field : kRemoteFields)
    print_field((std::string(field.key) + ":").c_str(), values.*field.value);
  std::printf("Buttons:      %d\n", static_cast<int>(values.buttons.size()));
  static char bits[kLongCodeSize];
  for (std::size_t i = 0; i < values.buttons.size(); ++i) {
    const RemoteButton& button = values.buttons[i];
    expand_code_as_played(button.code.c_str(), values.prefix.c_str(), values.suffix.c_str(), true, bits);
    std::printf("\n");
    print_field(("Button " + std::to_string(i + 1) + ":").c_str(), button.name);
    print_field("  Code:", button.code);
    print_field("  Bits:", bits);
    char protocol[kProtocolTextSize];
    describe_button_code(values, button.code.c_str(), protocol, sizeof protocol);
    print_field("  Protocol:", protocol);
    if (const auto reading = read_ac_button(values, button.code.c_str()))
      print_field("  ac:", ac::ac_line(*reading).substr(4));  // "ac: " is the label
  }
  return kExitDone;
}

// The remote of SOURCE (the first, or the one --remote names) into REMOTE.ir.
int import_remote(const CliOptions& options) {
  NamedFile remote;
  if (!name_target(options.remote_path, remote)) return kExitFailed;
  std::optional<ChangeLock> lock;
  if (!lock_for_change(remote, lock)) return kExitFailed;
  const Result<ReadInterchange> interchange = read_interchange(options.other_path.c_str());
  if (!interchange) {
    report_error(options.other_path, interchange.message());
    return kExitFailed;
  }
  const ReadInterchange& read = interchange.value();
  if (read.codec == nullptr) {
    report_error(options.other_path, "is a remote file already, not another tool's file");
    return kExitFailed;
  }
  const Result<std::size_t> chosen = choose_remote(read.file, options.source_remote);
  if (!chosen) {
    report_error(options.other_path, chosen.message());
    return chosen.error().kind == ErrorKind::Usage ? kExitUsage : kExitFailed;
  }
  std::vector<std::string> notes;
  const Result<Remote> coded = code_imported(read.file.remotes[*chosen], options.other_path.c_str(), *read.codec, notes);
  if (!coded) {
    print_notes(notes);
    report_error(options.other_path, coded.message());
    return kExitFailed;
  }
  const RemoteRead imported = imported_remote(coded.value(), notes);
  print_notes(notes);
  // A DataClock of 0 plays every code as one long mark; such a remote is no import.
  if (!imported.remote.buttons.empty() && parse_dialog_number(imported.remote.data_clock.c_str()) == 0) {
    report_error(options.other_path, "gives DataClock " + imported.remote.data_clock +
                                         ", on which no button can be played; " + remote.shown + " was not written");
    return kExitFailed;
  }
  if (const Status written = write_remote_file(remote.path.c_str(), imported.remote); !written) {
    report_error(remote.shown, reason_of(written.error(), remote.path));
    return kExitFailed;
  }
  return kExitDone;
}

// A remote file as the load command tells one; anything else is taken for a recording.
bool looks_like_remote(const std::string& path) {
  const Result<std::string> text = read_whole_file(path.c_str());
  return text && is_remote_file_text(text->data(), text->size());
}

// "unknown", and with --generic what the timings are.
void print_unknown(std::span<const std::uint32_t> timings, double carrier_hz, bool generic) {
  GenericDecoding decoding;
  if (generic && analyse_generic(timings, carrier_hz, decoding))
    std::printf("unknown: %s\n", format_generic(decoding).c_str());
  else
    std::printf("unknown\n");
}

// A button's intro and repeat one after the other, as a held press begins.
std::vector<std::uint32_t> press_timings(const Signal& signal) {
  std::vector<std::uint32_t> timings;
  for (const TimingSequence* sequence : {&signal.intro, &signal.repeat}) {
    const auto entries = timing_entries(*sequence);
    timings.insert(timings.end(), entries.begin(), entries.end());
  }
  return timings;
}

// One line per group of frames that one protocol explains; "unknown" for
// whatever lies between them that none does.
int decode_recording(const NamedFile& file, bool generic) {
  Result<TimingSequence> read = load_mode2(file.shown, kMostTimings);
  if (!read) {
    std::fprintf(stderr, "vantrel-cli: %s (neither a remote file nor a mode2 recording)\n",
                 printable(read.message()).c_str());
    return kExitFailed;
  }
  const TimingSequence recording = std::move(read).value();
  const auto timings = timing_entries(recording);
  std::size_t at = 0;
  DecodedGroup group;
  char text[kProtocolTextSize];
  while (at < timings.size() && decode_next_group(timings, at, 0, group)) {
    if (group.first > at) print_unknown(timings.subspan(at, group.first - at), 0, generic);
    format_decoding(group.decoding, text, sizeof text);
    std::printf("%s\n", text);
    at = group.end;
  }
  if (at < timings.size()) print_unknown(timings.subspan(at), 0, generic);
  // The whole recording may be one air conditioner's press.
  Signal press;
  signal_clear(press);
  press.intro = recording;
  if (const auto reading = ac::read_press(press)) std::printf("%s\n", ac::ac_line(*reading).c_str());
  return kExitDone;
}

// A remote for a command that needs no window, read from a remote file or
// another tool's; the exit status when it cannot be read, the error reported.
std::optional<int> read_remote(const NamedFile& file, const std::string& wanted, Remote& out) {
  Result<AnyRemote> read = read_any_remote(file, wanted);
  if (!read) return report_unread(file, read.error());
  out = std::move(read->read.remote);
  return std::nullopt;
}

// One line per button: its name and what it sends.
int decode_remote(const NamedFile& file, const std::string& wanted, bool generic) {
  samples_per_second = kOpeningSamplesPerSecond;  // what the window plays at until a capture measures
  Remote remote;
  if (const std::optional<int> failed = read_remote(file, wanted, remote)) return *failed;
  char text[kProtocolTextSize];
  static Signal signal;
  for (const RemoteButton& button : remote.buttons) {
    ProtocolDecoding decoding;
    std::printf("%s: ", printable(cp1251_to_utf8(button.name)).c_str());
    if (!decode_button_code(remote, button.code.c_str(), decoding) && generic &&
        button_code_signal(remote, button.code.c_str(), signal)) {
      print_unknown(press_timings(signal), signal.carrier_hz, true);
    } else {
      format_decoding(decoding, text, sizeof text);
      std::printf("%s\n", text);
    }
    if (const auto reading = read_ac_button(remote, button.code.c_str()))
      std::printf("%s\n", ac::ac_line(*reading).c_str());
  }
  return kExitDone;
}

// For the buttons of a remote that share a layout (each part's class and bit
// count), one line: the layout, the buttons, and the bit positions where they differ.
int decode_diff(const NamedFile& file, const std::string& wanted) {
  samples_per_second = kOpeningSamplesPerSecond;
  Remote remote;
  if (const std::optional<int> failed = read_remote(file, wanted, remote)) return *failed;
  std::vector<GenericDecoding> decodings(remote.buttons.size());
  static Signal signal;
  for (std::size_t b = 0; b < remote.buttons.size(); ++b)
    if (button_code_signal(remote, remote.buttons[b].code.c_str(), signal))
      analyse_generic(press_timings(signal), signal.carrier_hz, decodings[b]);
  std::vector<bool> shown(remote.buttons.size(), false);
  int layouts = 0;
  for (std::size_t b = 0; b < remote.buttons.size(); ++b) {
    if (shown[b] || decodings[b].parts.empty()) continue;
    const std::string layout = generic_layout(decodings[b]);
    std::vector<const GenericDecoding*> alike;
    std::string names;
    for (std::size_t o = b; o < remote.buttons.size(); ++o) {
      if (shown[o] || decodings[o].parts.empty() || generic_layout(decodings[o]) != layout) continue;
      shown[o] = true;
      alike.push_back(&decodings[o]);
      names += (names.empty() ? "" : ", ") + cp1251_to_utf8(remote.buttons[o].name);
    }
    if (alike.size() < 2) continue;
    ++layouts;
    const std::string differ = differing_bits(alike);
    std::printf("%s (%s): %s\n", layout.c_str(), names.c_str(), differ.empty() ? "no bit differs" : differ.c_str());
  }
  if (layouts == 0) std::printf("no two buttons share a layout\n");
  return kExitDone;
}

// REMOTE.ir as OUT in the format --format or OUT's suffix names.
int export_remote(const CliOptions& options) {
  NamedFile remote;
  if (!name_existing_remote(options, remote)) return kExitFailed;
  Remote values;
  if (const std::optional<int> failed = read_remote(remote, options.source_remote, values)) return *failed;
  std::vector<std::string> notes;
  const Status done =
      export_coded(values, kOpeningSamplesPerSecond, *find_codec(options.format), options.other_path.c_str(), notes);
  print_notes(notes);
  if (!done) report_error(options.other_path, done.message());
  return done ? kExitDone : kExitFailed;
}

// The button's waveform as the play command would send one copy, straight from the file.
int plot(const CliOptions& options) {
  NamedFile remote;
  if (!name_existing_remote(options, remote)) return kExitFailed;
  Remote values;
  if (const std::optional<int> failed = read_remote(remote, options.source_remote, values)) return *failed;
  const int index = find_remote_button(values, utf8_to_cp1251(options.button_name));
  if (index < 0) {
    report_no_button(remote, options);
    return kExitFailed;
  }
  char bits[kCodeTextSize];
  expand_code(values.buttons[static_cast<std::size_t>(index)].code.c_str(), bits, values.prefix.c_str(),
              values.suffix.c_str());
  auto number = [](const std::string& text) {
    const std::uint32_t value = parse_dialog_number(text.c_str());
    return value > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(value);
  };
  const CodeSources code_sources{bits, number(values.filler), number(values.data_clock), kOpeningSamplesPerSecond};
  show_interface_in_chosen_language();  // the picture's texts, as the windows would show them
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

// A mode2 file is a recording to decode group by group; a remote file or
// another tool's file, button by button.
int decode(const CliOptions& options) {
  NamedFile file;
  if (!name_existing_remote(options, file)) return kExitFailed;
  const bool remote = looks_like_remote(file.path);
  const FormatCodec* codec = remote ? nullptr : foreign_format(file.path);
  const bool buttons = remote || (codec != nullptr && std::strcmp(codec->name, "mode2") != 0);
  if (options.diff) {
    if (buttons) return decode_diff(file, options.source_remote);
    report_error(file.shown, "decode --diff compares the buttons of a remote file, and this is none");
    return kExitFailed;
  }
  return buttons ? decode_remote(file, options.source_remote, options.generic) : decode_recording(file, options.generic);
}

// add --ac-list: one line per air conditioner, its fields and their values.
int list_air_conditioners() {
  for (const ac::Row& row : ac::ac_rows()) std::printf("%s\n", ac::ac_list_line(row).c_str());
  return kExitDone;
}

// The button that add makes: a protocol's, or an air conditioner's press.
Status add_button_to(Remote& values, const std::string& name, const CliOptions& options) {
  if (!options.irp_text.empty()) return add_irp_button(values, name.c_str(), options.irp_text);
  if (options.ac_protocol.empty())
    return add_protocol_button(values, name.c_str(), options.protocol, options.protocol_parameters);
  ac::Settings settings;
  for (const std::string& text : options.ac_settings) settings.push_back(*ac::parse_setting(text));
  const ac::Row& row = *ac::find_row(options.ac_protocol);  // checked as the line was read
  // Fields not given keep what the remote's last press of this air conditioner set.
  std::optional<ac::State> last;
  for (auto button = values.buttons.rbegin(); button != values.buttons.rend() && !last; ++button) {
    const auto reading = read_ac_button(values, button->code.c_str());
    if (reading && reading->state.row == &row && !reading->state.off) last = reading->state;
  }
  auto state = ac::make_state(row, settings, last ? &*last : nullptr);
  if (!state) return state.error();
  return add_ac_button(values, name.c_str(), *state);
}

// What add prints for the button at index: its protocol, or its settings.
std::string added_text(const Remote& values, std::size_t index) {
  const char* code = values.buttons[index].code.c_str();
  if (const auto reading = read_ac_button(values, code)) return ac::ac_line(*reading);
  char text[kProtocolTextSize];
  describe_button_code(values, code, text, sizeof text);
  return text;
}

// Adding to another tool's file adds to a copy: the remote file beside it
// with ".ir" after its name, which must not be there yet; the file stays as it was.
int add(const CliOptions& options) {
  if (options.ac_list) return list_air_conditioners();
  NamedFile remote;
  bool exists = false;
  Remote values;
  const FormatCodec* foreign = foreign_format(options.remote_path);
  NamedFile source;
  if (foreign != nullptr) {
    if (!name_existing_remote(options, source)) return kExitFailed;
    if (!name_target(options.remote_path + ".ir", remote)) return kExitFailed;
  } else if (!name_remote_to_extend(options.remote_path, remote, exists)) {
    return kExitFailed;
  }
  samples_per_second = kOpeningSamplesPerSecond;  // what the window plays at until a capture measures
  std::optional<ChangeLock> lock;
  if (!lock_for_change(remote, lock)) return kExitFailed;
  if (foreign != nullptr) {
    // Under the lock, so that two runs do not both make the copy.
    if (!is_missing(check_readable(remote.path))) {
      report_error(options.remote_path, "is a " + std::string(foreign->description) + " file, and its copy " +
                                            remote.shown + " is there already: add to the copy instead");
      return kExitUsage;
    }
    if (const std::optional<int> failed = read_remote(source, options.source_remote, values)) return *failed;
  } else {
    exists = check_readable(remote.path).ok();  // again under the lock: another run may have made it meanwhile
    if (exists && !read_to_change(remote, &values)) return kExitFailed;
  }
  const std::string name = utf8_to_cp1251(options.button_name);
  const int taken = find_remote_button(values, name);
  if (taken >= 0 && !options.replace) {
    report_taken_name(remote, options.button_name);
    return kExitFailed;
  }
  // Replaced in its place: the old one goes, the new one takes its position.
  if (taken >= 0) std::erase_if(values.buttons, [&](const RemoteButton& button) { return button.name == name; });
  const Status added = add_button_to(values, name, options);
  if (!added) {
    report_error(remote.shown, added.message() + "; the file was not changed");
    return kExitFailed;
  }
  if (taken >= 0)
    std::rotate(values.buttons.begin() + taken, values.buttons.end() - 1, values.buttons.end());
  if (const Status written = write_remote_file(remote.path.c_str(), values); !written) {
    report_error(remote.shown, reason_of(written.error(), remote.path));
    return kExitFailed;
  }
  const std::size_t index = taken >= 0 ? static_cast<std::size_t>(taken) : values.buttons.size() - 1;
  std::printf("%s: %s\n", printable(options.button_name).c_str(), added_text(values, index).c_str());
  if (foreign != nullptr)
    std::printf("written to the copy %s; %s is not changed\n", remote.shown.c_str(), options.remote_path.c_str());
  return kExitDone;
}

// ac: BUTTON read as an air conditioner's press, and every combination of its
// settings written as a remote of its own.
int write_ac_code_set(const CliOptions& options) {
  NamedFile remote;
  if (!name_existing_remote(options, remote)) return kExitFailed;
  samples_per_second = kOpeningSamplesPerSecond;  // what the window plays at until a capture measures
  Remote values;
  if (const std::optional<int> failed = read_remote(remote, options.source_remote, values)) return *failed;
  const std::string wanted = utf8_to_cp1251(options.button_name);
  const auto button = std::find_if(values.buttons.begin(), values.buttons.end(),
                                   [&](const RemoteButton& b) { return b.name == wanted; });
  if (button == values.buttons.end()) {
    report_no_button(remote, options);
    return kExitFailed;
  }
  const auto reading = read_ac_button(values, button->code.c_str());
  if (!reading || !reading->checksum_ok) {
    const std::string why = reading ? "its check does not hold: " + reading->checksum_failure : reading.message();
    report_error(remote.shown, options.button_name + ": " + why);
    return kExitFailed;
  }
  AcChoice choice;
  choice.smartir_names = options.format == "smartir";
  const struct {
    const std::string& given;
    std::vector<std::string>& values;
    bool ranges;
  } lists[] = {{options.ac_modes, choice.modes, false}, {options.ac_fans, choice.fans, false},
               {options.ac_temps, choice.temps, true}};
  for (const auto& list : lists) {
    if (list.given.empty()) continue;
    auto named = ac_values(list.given, list.ranges);
    if (!named) {
      report_error(remote.shown, named.message());
      return kExitUsage;
    }
    list.values = *named;
  }
  const Result<Remote> set = ac_code_set(values, reading->state, choice);
  if (!set) {
    report_error(remote.shown, set.message());
    return set.error().kind == ErrorKind::Usage ? kExitUsage : kExitFailed;
  }
  if (options.format == "smartir") {
    // The code set as a climate file, each press as play sends its button, as export writes one.
    std::vector<std::string> notes;
    const Status done =
        export_coded(set.value(), kOpeningSamplesPerSecond, *find_codec("smartir"), options.ac_output.c_str(), notes);
    print_notes(notes);
    if (!done) {
      report_error(options.ac_output, done.message());
      return kExitFailed;
    }
  } else {
    NamedFile target;
    if (!name_target(options.ac_output, target)) return kExitFailed;
    std::optional<ChangeLock> lock;
    if (!lock_for_change(target, lock)) return kExitFailed;
    if (const Status written = write_remote_file(target.path.c_str(), set.value()); !written) {
      report_error(target.shown, reason_of(written.error(), target.path));
      return kExitFailed;
    }
  }
  std::printf("%s: %d buttons of %s\n", options.ac_output.c_str(), static_cast<int>(set->buttons.size()),
              std::string(reading->state.row->name).c_str());
  return kExitDone;
}

// Every SOURCE (files, or folders with their sub-folders) in another format,
// a progress line per file on standard error, the summary on standard output.
int convert(const CliOptions& options) {
  const FormatCodec& to = *find_codec(options.format);
  std::size_t seen = 0;
  const ConvertSummary summary = convert_files(options.sources, to, options.out_dir, [&](const std::string& path) {
    std::fprintf(stderr, "converting %zu: %s\n", ++seen, path.c_str());
  });
  std::printf("converted %zu of %zu files to %s (%zu files written in %s): %zu buttons; %zu buttons left out\n",
              summary.files_converted, summary.files_seen, to.description, summary.files_written,
              options.out_dir.c_str(), summary.buttons_converted, summary.left_out.size());
  for (const std::string& line : summary.left_out) std::printf("  %s\n", line.c_str());
  if (!summary.failed.empty()) std::printf("not converted: %zu\n", summary.failed.size());
  for (const std::string& line : summary.failed) std::printf("  %s\n", line.c_str());
  return summary.failed.empty() ? kExitDone : kExitFailed;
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
    case Command::Import:
      return import_remote(options);
    case Command::Export:
      return export_remote(options);
    case Command::Plot:
      return plot(options);
    case Command::Decode:
      return decode(options);
    case Command::Add:
      return add(options);
    case Command::Ac:
      return write_ac_code_set(options);
    case Command::Convert:
      return convert(options);
    case Command::None:
      break;
  }
  return kExitUsage;
}
