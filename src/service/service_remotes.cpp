#include "service/service_remotes.h"

#include <strings.h>

#include <algorithm>
#include <filesystem>

#include "formats/remote_coding.h"
#include "formats/remote_table.h"
#include "service/press_match.h"
#include "storage/remote_file.h"
#include "text/cp1251.h"

namespace {

bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

ServiceRemote from_signals(SignalRemote& signals, const std::string& fallback_name, ButtonOrigin origin) {
  ServiceRemote remote;
  remote.name = signals.name.empty() ? fallback_name : signals.name;
  remote.min_repeat = static_cast<int>(std::min<std::uint32_t>(signals.min_repeat, 16));
  for (SignalButton& source : signals.buttons) {
    ServiceButton button;
    button.name = source.name;
    button.origin = origin;
    button.signal = std::make_unique<Signal>(source.signal);
    if (!decode_signal(*button.signal, button.decoding)) button.decoding.protocol = nullptr;
    button.code = source.lirc_code != 0 ? source.lirc_code : decoding_code(button.decoding);
    remote.buttons.push_back(std::move(button));
  }
  return remote;
}

}  // namespace

Result<ServiceRemote> load_service_remote(const std::string& path) {
  const std::string stem = std::filesystem::path(path).stem().string();
  Result<ReadInterchange> read = read_interchange(path.c_str());
  if (!read) return fail(read.error().kind, path + ": " + read.message());
  SignalRemote signals;
  if (read->remote_file) {
    Result<RemoteRead> file = read_remote_file(path.c_str());
    if (!file) return fail(file.error().kind, path + ": " + file.message());
    std::vector<std::string> notes;
    Result<SignalRemote> coded = signal_remote_from_codes(file->remote, kServiceSamplesPerSecond, notes);
    if (!coded) return fail(coded.error().kind, path + ": " + coded.message());
    signals = std::move(*coded);
    signals.name = cp1251_to_utf8(file->remote.model);
  } else {
    if (read->file.remotes.empty()) return fail(ErrorKind::BadInput, path + ": holds no remote");
    signals = std::move(read->file.remotes.front());
  }
  if (signals.buttons.empty()) return fail(ErrorKind::BadInput, path + ": holds no button that sends anything");
  ServiceRemote remote = from_signals(signals, stem, read->remote_file ? ButtonOrigin::Learned : ButtonOrigin::Imported);
  remote.path = path;
  remote.remote_file = read->remote_file;
  return remote;
}

const char* origin_name(ButtonOrigin origin) {
  switch (origin) {
    case ButtonOrigin::Learned: return "learned";
    case ButtonOrigin::Built: return "built";
    case ButtonOrigin::Imported: return "imported";
  }
  return "imported";
}

const ServiceButton* find_service_button(const ServiceRemote& remote, std::string_view name) {
  for (const ServiceButton& button : remote.buttons)
    if (button.name == name) return &button;
  for (const ServiceButton& button : remote.buttons)
    if (same_name(button.name, name)) return &button;
  return nullptr;
}

const ServiceRemote* find_service_remote(const std::vector<ServiceRemote>& remotes, std::string_view name) {
  for (const ServiceRemote& remote : remotes)
    if (remote.name == name) return &remote;
  for (const ServiceRemote& remote : remotes)
    if (same_name(remote.name, name)) return &remote;
  return nullptr;
}
