#include "app/virtual_remote.h"

#include "app/dialog_templates.h"
#include "app/main_window.h"
#include "irp/protocol_engine.h"
#include "model/settings.h"
#include "model/text.h"
#include "sim/sample_remotes.h"
#include "windowing/cp1251.h"

namespace rc = remote_control;

namespace {

// The remote starts sending this long after it is picked, so that a capture
// begins in silence as with a hand on a real remote.
constexpr std::uint32_t kStartDelayUs = 20000;

}  // namespace

VirtualRemoteHandler::VirtualRemoteHandler(const SimConfig& base, const RecordedSignal* recorded)
    : config_(base), recorded_(recorded) {}

// Entry 0 is silence, then the recorded press when there is one, then the built-in buttons.
void VirtualRemoteHandler::on_open(Window& window) {
  window.list_add(rc::kButtons, "Ничего не нажато"_cp1251);
  if (recorded_ != nullptr) {
    char entry[128];
    format_text(entry, sizeof entry, "%s %s", "Файл:"_cp1251, recorded_->name);
    window.list_add(rc::kButtons, entry);
  }
  for (int i = 0; i < sample_button_count(); ++i)
    window.list_add(rc::kButtons, sample_button(i).name);
  wire_receiver();
  window.list_select(rc::kButtons, 1);
  hold(window.list_selection(rc::kButtons));
  window.set_text(rc::kLedMarks, "Светодиод ещё не светил"_cp1251);
}

void VirtualRemoteHandler::on_command(Window& window, int id, Notification notification) {
  if (id == 2) {  // the close box hides it; the remote keeps what it holds
    window.close(2);
    return;
  }
  if (capture_running()) return;
  if (id == rc::kButtons && notification == Notification::SelectionChanged) {
    wire_receiver();
    hold(window.list_selection(rc::kButtons));
  }
  if (id == rc::kRefresh) tick(window);
}

void VirtualRemoteHandler::tick(Window& window) {
  if (capture_running()) return;
  if (settings.RX != config_.line || (settings.NoFill != 0) != config_.demodulating) {
    wire_receiver();
    hold(held_entry_);
  }
  show_led(window);
}

void VirtualRemoteHandler::wire_receiver() {
  config_.line = settings.RX;
  config_.demodulating = settings.NoFill != 0;
  sim_configure(config_);
}

void VirtualRemoteHandler::hold(int entry) {
  held_entry_ = entry;
  int sample = entry - 1;
  if (recorded_ != nullptr) {
    if (entry == 1) {
      sim_send(*recorded_->timings, recorded_->carrier_hz, recorded_->duty, kStartDelayUs, true);
      return;
    }
    --sample;
  }
  if (sample >= 0 && sample < sample_button_count())
    sim_hold(sample_button(sample), kStartDelayUs);
  else
    sim_release();
}

void VirtualRemoteHandler::show_led(Window& window) {
  static TimingSequence sent;
  if (!sim_led_timings(sent) || sent.count == 0) return;  // the last sending stays shown
  char line[128];
  format_text(line, sizeof line, "%s %u", "Меток:"_cp1251, (sent.count + 1) / 2);
  window.set_text(rc::kLedMarks, line);
  format_text(line, sizeof line, "%s %llu %s, %.1f %s", "Длина:"_cp1251,
              static_cast<unsigned long long>(timing_total_us(sent)), "мкс"_cp1251, sim_led_carrier_hz() / 1000.0,
              "кГц"_cp1251);
  window.set_text(rc::kLedLength, line);
  if (settings.Protocols != 0) {
    ProtocolDecoding decoding;
    decode_timings(timing_entries(sent), sim_led_carrier_hz(), decoding);
    char protocol[160];
    format_decoding(decoding, protocol, sizeof protocol);
    format_text(line, sizeof line, "%s %s", "Протокол:"_cp1251, protocol);
    window.set_text(rc::kLedProtocol, line);
  }
  sim_led_clear();
}
