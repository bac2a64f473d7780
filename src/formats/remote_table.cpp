#include "formats/remote_table.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>

#include "model/remote.h"
#include "model/text.h"
#include "text/cp1251.h"

namespace {

constexpr const char kDefaultPacketCount[] = "5";  // as a capture leaves an empty count

}  // namespace

RemoteRead imported_remote(const Remote& coded, std::vector<std::string>& notes) {
  RemoteRead out;
  auto set = [&out](int field, const std::string& value) {
    out.remote.*kRemoteFields[field].value = value.substr(0, bounded_length(value.c_str(), kCodeSize - 1));
    out.present[field] = true;
  };
  set(kFieldFiller, coded.filler);
  set(kFieldDataClock, coded.data_clock);
  set(kFieldPacketCount, coded.packet_count.empty() ? kDefaultPacketCount : coded.packet_count);
  set(kFieldPrefix, "");
  set(kFieldSuffix, "");
  set(kFieldRepeatCode, coded.repeat_code);
  if (!coded.model.empty()) set(kFieldModel, coded.model);
  const std::size_t kept = std::min(coded.buttons.size(), static_cast<std::size_t>(kButtonCapacity));
  out.remote.buttons.assign(coded.buttons.begin(), coded.buttons.begin() + static_cast<std::ptrdiff_t>(kept));
  if (coded.buttons.size() > kept)
    notes.push_back("only the first 256 buttons are kept; " + std::to_string(coded.buttons.size() - kButtonCapacity) +
                    " left out");
  return out;
}

Result<ReadInterchange> read_interchange(const char* path) {
  ReadInterchange out;
  Result<std::string> read = read_whole_file(path);
  if (!read) return fail(ErrorKind::Io, read.message());
  const std::string text = std::move(read).value();
  std::string error;
  out.codec = sniff_codec(text);
  if (out.codec != nullptr) {
    if (!out.codec->read(text, out.file, error)) return fail(ErrorKind::BadInput, error);
    return out;
  }
  out.remote_file = is_remote_file_text(text.data(), text.size());
  if (!out.remote_file)
    return fail(ErrorKind::Unsupported,
                "neither a remote file (.ir) nor another tool's file in a format this program reads (lircd.conf, "
                "Flipper, Pronto Hex, mode2, Broadlink, SmartIR, Global Cache, C arrays, ESPHome, Tasmota, Girr, IRDB)");
  return out;
}

std::vector<std::string> remote_names(const SignalFile& file) {
  std::vector<std::string> names;
  for (const SignalRemote& remote : file.remotes)
    names.push_back(remote.name.empty() ? "remote " + std::to_string(names.size() + 1) : remote.name);
  return names;
}

Result<Remote> code_imported(const SignalRemote& remote, const char* shown_path, const FormatCodec& codec,
                             std::vector<std::string>& notes) {
  for (const std::string& note : remote.notes) notes.push_back(utf8_to_cp1251(note));
  Result<Remote> coded = code_remote(remote, notes);
  if (!coded) return coded;
  const Remote& out = coded.value();
  const std::size_t left_out = remote.left_out + remote.buttons.size() - out.buttons.size();
  char summary[512];
  std::snprintf(summary, sizeof summary,
                "imported %zu buttons from %s (%s%s%s), %zu left out: Filler=%s, DataClock=%s", out.buttons.size(),
                shown_path, codec.description, remote.name.empty() ? "" : ", remote ",
                utf8_to_cp1251(remote.name).c_str(), left_out, out.filler.c_str(), out.data_clock.c_str());
  notes.push_back(summary);
  return coded;
}

Status export_coded(const Remote& remote, double samples_per_second, const FormatCodec& codec, const char* path,
                    std::vector<std::string>& notes, bool long_codes) {
  const Result<SignalRemote> signals = signal_remote_from_codes(remote, samples_per_second, notes, long_codes);
  if (!signals) return signals.error();
  std::string text;
  std::string error;
  if (!codec.write(signals.value(), text, error)) return fail(ErrorKind::Unsupported, error);
  if (const Status written = write_whole_file(path, text); !written) return written;
  // What the format cannot say is named, and not counted as exported.
  const std::vector<std::string> left_out =
      codec.left_out != nullptr ? codec.left_out(signals.value()) : std::vector<std::string>{};
  for (const std::string& line : left_out) notes.push_back(utf8_to_cp1251("left out " + line));
  notes.push_back("exported " + std::to_string(signals->buttons.size() - left_out.size()) + " buttons to " + path +
                  " (" + codec.description + ")");
  return {};
}
