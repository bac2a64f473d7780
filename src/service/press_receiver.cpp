#include "service/press_receiver.h"

#include <cstdio>
#include <cstring>

#include "irp/generic_decode.h"
#include "signal/compare.h"
#include "signal/timing.h"

void PressReceiver::entry(bool mark, std::uint32_t duration_us) {
  Press press{};
  if (splitter_.add(mark && !deaf_, duration_us, press)) report(press);
}

void PressReceiver::idle(std::uint32_t silent_us) {
  Press press{};
  if (splitter_.idle(silent_us, press)) report(press);
}

void PressReceiver::report(const Press& press) {
  const PressMatch match = match_press(press.durations_us, remotes_);
  on_press_(press, holds_.note(press, match));
}

std::string describe_press(const Press& press, const ProtocolDecoding& decoding) {
  char text[256];
  if (decoding.protocol != nullptr) {
    format_decoding(decoding, text, sizeof text);
    return text;
  }
  // The generic line, as the window says it beside a code no protocol explains.
  GenericDecoding generic;
  if (analyse_generic(without_final_gap(press.durations_us), 0, generic))
    return "unknown: " + format_generic_briefly(generic);
  return "unknown";
}

const ProtocolDecoding& reported_decoding(const PressReport& report, const std::vector<ServiceRemote>& remotes) {
  const ProtocolDecoding& decoding = report.match.decoding;
  if (!report.button.found()) return decoding;
  const ProtocolDecoding& own = button_of(remotes, report.button).decoding;
  if (own.protocol == nullptr) return decoding;
  // A repeat frame that says nothing of its own stands for the button held.
  if (decoding.protocol == nullptr) return report.repeat > 0 ? own : decoding;
  // Matched by its timings as a sibling protocol, it is the button's.
  if (report.match.button.found() && std::strcmp(own.protocol, decoding.protocol) != 0) return own;
  return decoding;
}

std::string format_listen_line(const Press& press, const PressReport& report,
                               const std::vector<ServiceRemote>& remotes) {
  char time[32];
  std::snprintf(time, sizeof time, "%.3f ", static_cast<double>(press.end_us) / 1e6);
  std::string line = time + describe_press(press, reported_decoding(report, remotes));
  if (report.button.found()) {
    line += " = " + remote_of(remotes, report.button).name + " " + button_of(remotes, report.button).name;
    if (report.repeat > 0) line += " (repeat " + std::to_string(report.repeat) + ")";
  }
  return line;
}
