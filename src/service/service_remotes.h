// The remotes a service answers for: every button as the Signal it sends and
// what the protocol engine says it is, loaded once at start and read-only after.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "irp/protocol_engine.h"
#include "signal/signal.h"

// The rate a remote file's codes are laid out at when they are sent: the
// simulated adapter's sampling rate.
inline constexpr double kServiceSamplesPerSecond = 700000;

// Where a button came from, as the web page shows it: a remote file's buttons
// were learned, another tool's file's imported, an air conditioner's state built.
enum class ButtonOrigin { Learned, Built, Imported };
const char* origin_name(ButtonOrigin origin);

struct ServiceButton {
  std::string name;  // UTF-8
  ButtonOrigin origin = ButtonOrigin::Imported;
  std::unique_ptr<Signal> signal;
  ProtocolDecoding decoding;  // protocol nullptr: none fits; matched by its timings
  // The code the socket names it by: a lircd.conf button's own, else one made of its parameters.
  std::uint64_t code = 0;
};

struct ServiceRemote {
  std::string name;  // UTF-8: the Model, else the file name without its suffix
  std::vector<ServiceButton> buttons;
  int min_repeat = 0;  // repeat frames every send adds, as the file asks (lircd.conf's min_repeat)
  std::string path;     // the file it was loaded from
  bool remote_file = false;  // ... a remote file (.ir), which the service may change
};

// A remote file (.ir) or any file the import reads (its first remote). The
// error names the file.
Result<ServiceRemote> load_service_remote(const std::string& path);

// The button called name in remote (exact match first, then ignoring case);
// nullptr when there is none.
const ServiceButton* find_service_button(const ServiceRemote& remote, std::string_view name);
const ServiceRemote* find_service_remote(const std::vector<ServiceRemote>& remotes, std::string_view name);
