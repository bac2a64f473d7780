#include "sim/sample_remotes.h"

#include <cstring>
#include <string>

#include "irp/protocol_engine.h"

namespace {

// NEC: a 9 ms / 4.5 ms header, then address, inverted address, command and
// inverted command, each 8 bits least significant first; a bit is a 560 us
// mark and a space of one unit ("0") or three ("1"); a final mark ends it.
// Encoded here rather than from the table's NEC1 row, whose unit is 564 us at
// 38.4 kHz: the samples send the nominal 560 us at 38 kHz that the learning
// results of these buttons have always been measured on.
constexpr std::uint32_t kNecUnitUs = 560;
constexpr std::uint32_t kNecHeaderMarkUs = 9000;
constexpr std::uint32_t kNecHeaderSpaceUs = 4500;
constexpr std::uint32_t kNecRepeatSpaceUs = 2250;
constexpr std::uint32_t kNecPeriodUs = 108000;

// RC-5 and Sony SIRC-12 frames are the protocol table's RC5 and Sony12 rows
// rendered by the engine. RC-5 sends 14 Manchester bits of two 889 us halves;
// SIRC-12 a 2.4 ms header mark, then 12 bits of a 600 us space and a mark of
// one unit or two.
constexpr std::uint32_t kRc5HalfBitUs = 889;
constexpr std::uint32_t kRc5PeriodUs = 113778;  // 128 bit times of 64 carrier periods
constexpr std::uint32_t kSonyUnitUs = 600;
constexpr std::uint32_t kSonyPeriodUs = 45000;

void mark(TimingSequence& sequence, std::uint32_t duration_us) { timing_append(sequence, true, duration_us); }
void space(TimingSequence& sequence, std::uint32_t duration_us) { timing_append(sequence, false, duration_us); }

// Frames end with their last mark: what follows belongs to the gap.
void drop_trailing_space(TimingSequence& sequence) {
  if (sequence.count() > 0 && !timing_is_mark(sequence.count() - 1)) sequence.durations_us.pop_back();
}

// The first frame of a button of a protocol of the table (its intro, or the
// frame it repeats where it has none), ending with its last mark.
void table_frame(const char* protocol, std::uint32_t address, std::uint32_t command, TimingSequence& frame) {
  const ProtocolParameters given{2, {{"D", address}, {"F", command}}};
  Signal signal;
  signal_clear(signal);
  static_cast<void>(encode_protocol(protocol, given, signal));  // the values lie in the protocols' ranges
  frame = signal.intro.count() > 0 ? signal.intro : signal.repeat;
  drop_trailing_space(frame);
}

void nec_byte(TimingSequence& frame, std::uint32_t value) {
  for (int bit = 0; bit < 8; ++bit) {
    mark(frame, kNecUnitUs);
    space(frame, ((value >> bit) & 1) != 0 ? 3 * kNecUnitUs : kNecUnitUs);
  }
}

void nec_button(SampleButton& button, const char* name, std::uint32_t address, std::uint32_t command) {
  button.name = name;
  button.protocol = "NEC";
  button.carrier_hz = 38000;
  button.duty = 1.0 / 3;
  mark(button.frame, kNecHeaderMarkUs);
  space(button.frame, kNecHeaderSpaceUs);
  nec_byte(button.frame, address);
  nec_byte(button.frame, ~address & 0xFF);
  nec_byte(button.frame, command);
  nec_byte(button.frame, ~command & 0xFF);
  mark(button.frame, kNecUnitUs);
  mark(button.repeat, kNecHeaderMarkUs);
  space(button.repeat, kNecRepeatSpaceUs);
  mark(button.repeat, kNecUnitUs);
  button.frame_period_us = kNecPeriodUs;
  button.unit_us = kNecUnitUs;
  button.address = address;
  button.command = command;
}

void rc5_button(SampleButton& button, const char* name, std::uint32_t address, std::uint32_t command) {
  button.name = name;
  button.protocol = "RC-5";
  button.carrier_hz = 36000;
  button.duty = 0.25;
  table_frame("RC5", address, command, button.frame);  // toggle 0
  button.frame_period_us = kRc5PeriodUs;
  button.unit_us = kRc5HalfBitUs;
  button.address = address;
  button.command = command;
}

void sony_button(SampleButton& button, const char* name, std::uint32_t address, std::uint32_t command) {
  button.name = name;
  button.protocol = "SIRC-12";
  button.carrier_hz = 40000;
  button.duty = 1.0 / 3;
  table_frame("Sony12", address, command, button.frame);
  button.frame_period_us = kSonyPeriodUs;
  button.unit_us = kSonyUnitUs;
  button.address = address;
  button.command = command;
}

constexpr int kButtonCount = 12;

// Built in place, once: a button is two timing sequences, too large to pass around by value.
SampleButton buttons[kButtonCount];

bool build_sample_remotes() {
  int next = 0;
  nec_button(buttons[next++], "nec-power", 0x04, 0x08);
  nec_button(buttons[next++], "nec-volume-up", 0x04, 0x02);
  nec_button(buttons[next++], "nec-volume-down", 0x04, 0x03);
  nec_button(buttons[next++], "nec-channel-up", 0x04, 0x00);
  rc5_button(buttons[next++], "rc5-power", 0x00, 12);
  rc5_button(buttons[next++], "rc5-volume-up", 0x00, 16);
  rc5_button(buttons[next++], "rc5-volume-down", 0x00, 17);
  rc5_button(buttons[next++], "rc5-mute", 0x00, 13);
  sony_button(buttons[next++], "sony-power", 0x01, 21);
  sony_button(buttons[next++], "sony-volume-up", 0x01, 18);
  sony_button(buttons[next++], "sony-volume-down", 0x01, 19);
  sony_button(buttons[next++], "sony-mute", 0x01, 20);
  for (SampleButton& button : buttons) button.bit_rate_hz = 1e6 / button.unit_us;
  return true;
}

const SampleButton* sample_remotes() {
  static const bool built = build_sample_remotes();
  (void)built;
  return buttons;
}

}  // namespace

int sample_button_count() { return kButtonCount; }

const SampleButton& sample_button(int index) {
  return sample_remotes()[index >= 0 && index < kButtonCount ? index : 0];
}

const SampleButton* find_sample_button(const char* name) {
  if (name == nullptr) return nullptr;
  const SampleButton* all = sample_remotes();
  for (int i = 0; i < kButtonCount; ++i) {
    if (std::strcmp(all[i].name, name) == 0) return &all[i];
  }
  return nullptr;
}
