#include "app/virtual_remote.h"

#include "app/dialog_templates.h"
#include "app/main_window.h"
#include "app/signal_window.h"
#include "irp/protocol_engine.h"
#include "model/settings.h"
#include "model/text.h"
#include "sim/sample_remotes.h"
#include "text/cp1251.h"

namespace rc = remote_control;

namespace {

// The remote starts sending this long after it is picked, so that a capture
// begins in silence as with a hand on a real remote.
constexpr std::uint32_t kStartDelayUs = 20000;

// What the LED sent last, and at what carrier, kept after the window has shown it.
TimingSequence g_last_sending;
double g_last_carrier_hz = 0;
std::uint64_t g_sendings_taken = 0;  // so that a window sees a sending another one took first

// Takes a new sending of the LED, if there is one, as the last one.
void take_new_sending() {
  static TimingSequence sent;
  if (capture_running() || !sim_led_timings(sent) || sent.count() == 0) return;
  g_last_sending = sent;
  g_last_carrier_hz = sim_led_carrier_hz();
  ++g_sendings_taken;
  sim_led_clear();
}

// The signal window's replay lane.
bool last_sending(TimingSequence& out) {
  take_new_sending();
  out = g_last_sending;
  return out.count() > 0;
}

}  // namespace

VirtualRemoteHandler::VirtualRemoteHandler(const SimConfig& base, const RecordedSignal* recorded)
    : config_(base), recorded_(recorded) {}

// Entry 0 is silence, then the recorded press when there is one, then the built-in buttons.
void VirtualRemoteHandler::on_open(Window& window) {
  window.list_add(rc::kButtons, "Ничего не нажато"_cp1251);
  if (recorded_ != nullptr) {
    char entry[128];
    format_text(entry, sizeof entry, "Файл: %s"_cp1251, recorded_->name);
    window.list_add(rc::kButtons, entry);
  }
  for (int i = 0; i < sample_button_count(); ++i)
    window.list_add(rc::kButtons, sample_button(i).name);
  wire_receiver();
  window.list_select(rc::kButtons, 1);
  hold(window.list_selection(rc::kButtons));
  window.set_text(rc::kLedMarks, "Светодиод ещё не светил"_cp1251);
  g_last_sending.clear();
  sendings_shown_ = g_sendings_taken;
  set_replay_source(last_sending);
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
  take_new_sending();
  if (g_sendings_taken == sendings_shown_) return;  // the last sending stays shown
  sendings_shown_ = g_sendings_taken;
  const TimingSequence& sent = g_last_sending;
  char line[128];
  format_text(line, sizeof line, "Меток: %u"_cp1251, (sent.count() + 1) / 2);
  window.set_text(rc::kLedMarks, line);
  format_text(line, sizeof line, "Длина: %llu мкс, %.1f кГц"_cp1251,
              static_cast<unsigned long long>(timing_total_us(sent)), g_last_carrier_hz / 1000.0);
  window.set_text(rc::kLedLength, line);
  if (settings.Protocols != 0) {
    ProtocolDecoding decoding;
    decode_timings(timing_entries(sent), g_last_carrier_hz, decoding);
    char protocol[160];
    format_decoding(decoding, protocol, sizeof protocol);
    format_text(line, sizeof line, "Протокол: %s"_cp1251, protocol);
    window.set_text(rc::kLedProtocol, line);
  }
}
