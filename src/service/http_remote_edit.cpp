/*
 * Changes remote files on disk for the web interface: saves, deletes and renames buttons, imports
 * uploads and lists a file's contents. Each change takes the file's ChangeLock, reads the file
 * whole, edits the copy in memory and writes it back, so a refusal before the write leaves the
 * file as it was. Names arrive as UTF-8 and are kept in code page 1251. Saving has to code all the
 * buttons again, while deleting and renaming leave the codes alone.
 */
#include "service/http_remote_edit.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "formats/format_codec.h"
#include "formats/remote_coding.h"
#include "formats/remote_table.h"
#include "model/remote.h"
#include "service/service_remotes.h"
#include "storage/change_lock.h"
#include "storage/remote_file.h"
#include "text/cp1251.h"

namespace {

// The file read whole under its lock, for a change.
struct Held {
  // Kept together with the data so that the lock is still held when the caller writes the file
  // back.
  ChangeLock lock;
  RemoteRead read;
};

Result<Held> take_for_change(const std::string& path) {
  // The lock comes before the read; the other way round, another change could be written in
  // between and then be lost.
  Result<ChangeLock> lock = ChangeLock::take(path);
  if (!lock) return lock.error();
  Result<RemoteRead> read = read_whole_remote_file(path.c_str());
  if (!read) return read.error();
  return Held{std::move(*lock), std::move(*read)};
}

std::string file_name(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace

Result<std::string> remote_file_button_name(std::string_view name_utf8, const char* field) {
  const std::string name = utf8_to_cp1251(name_utf8);
  if (name.empty()) return fail(ErrorKind::Usage, std::string(field) + ": empty");
  // Converting there and back shows whether anything was lost: a character outside code page 1251
  // does not return as itself, so the two texts differ.
  if (cp1251_to_utf8(name) != name_utf8)
    return fail(ErrorKind::Usage, std::string(field) + ": holds characters a remote file cannot keep (it keeps code page 1251)");
  // Measured after conversion, at one byte a character, so a Cyrillic letter counts once although
  // it takes two bytes in UTF-8.
  if (name.size() >= kNameSize) return fail(ErrorKind::Usage, std::string(field) + ": longer than 63 characters");
  for (char c : name)
    if (c == '=' || c == '\r' || c == '\n' || c == '\0')
      return fail(ErrorKind::Usage, std::string(field) + ": may not hold '=' or a line end");
  return name;
}

// Returns the code the button got in the file. The buttons share one filler, data clock and repeat
// code, so a new signal cannot simply be appended: all of them are turned into signals and coded
// together.
Result<std::string> save_button(const std::string& path, std::string_view name_utf8, const Signal& signal,
                                bool replace) {
  Result<std::string> name = remote_file_button_name(name_utf8, "Button");
  if (!name) return name.error();
  Result<Held> held = take_for_change(path);
  if (!held) return held.error();
  Remote& file = held->read.remote;
  const int existing = find_remote_button(file, *name);
  if (existing >= 0 && !replace)
    return fail(ErrorKind::Usage, "Button: " + file_name(path) + " has a button \"" + std::string(name_utf8) +
                                      "\" already (\"Replace\": true replaces it)");
  // Only a new button needs room; replacing one works in a full remote.
  if (existing < 0 && file.buttons.size() >= static_cast<std::size_t>(kButtonCapacity))
    return fail(ErrorKind::Capacity, file_name(path) + " holds 256 buttons already, the most a remote can have");
  // The remote's buttons as signals, the new one among them, coded again at one clock.
  std::vector<std::string> notes;
  SignalRemote signals;
  // A remote without buttons has nothing to decode, and signals starts out empty.
  if (!file.buttons.empty()) {
    Result<SignalRemote> coded = signal_remote_from_codes(file, kServiceSamplesPerSecond, notes);
    if (!coded) return coded.error();
    signals = std::move(*coded);
    // Equal counts also keep the positions in step: existing was found in file.buttons and is used
    // below as an index into signals.buttons.
    if (signals.buttons.size() != file.buttons.size())
      return fail(ErrorKind::Unsupported, file_name(path) + " has buttons that send nothing, which coding it again would lose");
  }
  SignalButton learned{std::string(name_utf8)};
  learned.signal = signal;
  if (existing >= 0) signals.buttons[static_cast<std::size_t>(existing)] = std::move(learned);
  else signals.buttons.push_back(std::move(learned));
  Result<Remote> coded = code_remote(signals, notes);
  if (!coded) return coded.error();
  // Coding may return fewer buttons than it was given. Checked before file is touched, because the
  // codes are about to replace the old ones wholesale.
  if (coded->buttons.size() != signals.buttons.size())
    return fail(ErrorKind::Unsupported, "the new button and the buttons of " + file_name(path) +
                                            " do not fit one DataClock; nothing was saved");
  // These values and the button codes come from the same coding and must change together. Fields
  // not assigned here keep what the file had.
  file.filler = coded->filler;
  file.data_clock = coded->data_clock;
  file.repeat_code = coded->repeat_code;
  file.prefix.clear();
  file.suffix.clear();
  // A packet count already in the file wins, then the one from coding, then "1".
  if (file.packet_count.empty()) file.packet_count = coded->packet_count.empty() ? "1" : coded->packet_count;
  file.buttons = coded->buttons;
  // A new button was pushed last: added to four others, it sits at index 4.
  const std::size_t at = existing >= 0 ? static_cast<std::size_t>(existing) : file.buttons.size() - 1;
  file.buttons[at].name = *name;  // coding makes names fit the table; this one fits already
  if (Status written = write_remote_file(path.c_str(), file); !written) return written.error();
  return file.buttons[at].code;
}

// The other buttons keep their codes and the remote its timing, so nothing is coded again.
Status delete_button(const std::string& path, std::string_view name_utf8) {
  Result<Held> held = take_for_change(path);
  if (!held) return held.error();
  Remote& file = held->read.remote;
  const int index = find_remote_button(file, utf8_to_cp1251(name_utf8));
  if (index < 0) return fail(ErrorKind::NotFound, file_name(path) + " has no button \"" + std::string(name_utf8) + "\"");
  // The service serves no remote without a button.
  if (file.buttons.size() == 1) return fail(ErrorKind::Usage, "the last button of " + file_name(path) + " is not deleted");
  file.buttons.erase(file.buttons.begin() + index);
  return write_remote_file(path.c_str(), file);
}

Status rename_button(const std::string& path, std::string_view from_utf8, std::string_view to_utf8) {
  Result<std::string> to = remote_file_button_name(to_utf8, "To");
  if (!to) return to.error();
  Result<Held> held = take_for_change(path);
  if (!held) return held.error();
  Remote& file = held->read.remote;
  const int index = find_remote_button(file, utf8_to_cp1251(from_utf8));
  if (index < 0) return fail(ErrorKind::NotFound, file_name(path) + " has no button \"" + std::string(from_utf8) + "\"");
  const int taken = find_remote_button(file, *to);
  // Finding the button itself is no clash, so renaming it to the name it has succeeds.
  if (taken >= 0 && taken != index)
    return fail(ErrorKind::Usage, "To: " + file_name(path) + " has a button \"" + std::string(to_utf8) + "\" already");
  file.buttons[static_cast<std::size_t>(index)].name = *to;
  return write_remote_file(path.c_str(), file);
}

// Returns the path of the new file. The name becomes part of that path, so it must have passed
// check_new_remote_name first.
Result<std::string> import_remote(const std::string& folder, const std::string& name, std::string_view body) {
  const std::string path = (std::filesystem::path(folder) / (name + ".ir")).string();
  // Taken before the test for an existing file, so that two imports of one name cannot both find
  // it free.
  Result<ChangeLock> lock = ChangeLock::take(path);
  if (!lock) return lock.error();
  std::error_code error;
  // When the file system cannot tell whether the file exists, the import is refused rather than
  // risking an overwrite.
  if (std::filesystem::exists(path, error) || error)
    return fail(ErrorKind::Usage, "name: " + name + ".ir is there already in " + folder);
  RemoteRead made;
  // Other tools' formats are tried first; the remote file test only sees what no codec recognised.
  if (const FormatCodec* codec = sniff_codec(body)) {
    SignalFile file;
    std::string why;
    if (!codec->read(body, file, why)) return fail(ErrorKind::BadInput, std::string(codec->description) + ": " + why);
    if (file.remotes.empty()) return fail(ErrorKind::BadInput, std::string(codec->description) + ": holds no remote");
    std::vector<std::string> notes;
    // Only the first remote of an upload is imported, even when the file holds several.
    Result<Remote> coded = code_imported(file.remotes.front(), "the upload", *codec, notes);
    if (!coded) return coded.error();
    made = imported_remote(*coded, notes);
  } else if (is_remote_file_text(body.data(), body.size())) {
    // A remote file is taken as it is: written, then read back whole as one.
    const std::string trial = path + ".upload";
    if (Status written = write_whole_file(trial.c_str(), body); !written) return written.error();
    Result<RemoteRead> read = read_whole_remote_file(trial.c_str());
    // Removed before the result is looked at, so that a failed read leaves no trial file behind.
    std::filesystem::remove(trial, error);
    // Keeps what follows the first ':' of the message. Without one, npos + 1 wraps to 0 and the
    // whole message stays.
    if (!read) return fail(read.error().kind, "the remote file " + read.message().substr(read.message().find(':') + 1));
    made = std::move(*read);
  } else {
    return fail(ErrorKind::BadInput, "the file is neither a remote file (.ir) nor another tool's file this program reads");
  }
  if (made.remote.buttons.empty()) return fail(ErrorKind::BadInput, "the file holds no button");
  // The model follows the name chosen for the import, replacing whatever the upload called itself.
  made.remote.model = utf8_to_cp1251(name);
  if (Status written = write_remote_file(path.c_str(), made.remote); !written) return written.error();
  return path;
}

// Takes no lock, since it writes nothing. Field values and button names are converted to UTF-8 for
// the answer, while the codes are passed on as they stand.
Result<RemoteFileView> view_remote_file(const std::string& path) {
  Result<RemoteRead> read = read_remote_file(path.c_str());
  if (!read) return read.error();
  RemoteFileView view;
  for (const RemoteField& field : kRemoteFields)
    view.fields.emplace_back(field.key, cp1251_to_utf8(read->remote.*field.value));
  for (const RemoteButton& button : read->remote.buttons)
    view.codes.emplace_back(cp1251_to_utf8(button.name), button.code);
  return view;
}
