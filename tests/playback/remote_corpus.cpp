#include "remote_corpus.h"

#include <cmath>

namespace corpus {

namespace {

constexpr double kLowestCarrierHz = 30000;
constexpr double kHighestCarrierHz = 60000;
constexpr double kLeastDuty = 0.25;
constexpr double kMostDuty = 0.50;

double uniform(std::mt19937& random, double low, double high) {
  return std::uniform_real_distribution<double>(low, high)(random);
}

int pick(std::mt19937& random, std::initializer_list<int> choices) {
  const auto index = std::uniform_int_distribution<std::size_t>(0, choices.size() - 1)(random);
  return *(choices.begin() + index);
}

bool coin(std::mt19937& random) { return std::uniform_int_distribution<int>(0, 1)(random) == 1; }

void add(TimingSequence& frame, bool mark, double us) {
  timing_append(frame, mark, static_cast<std::uint32_t>(std::lround(us)));
}

// Pulse-distance and pulse-width frames: a header, a mark and a space per
// bit chosen by the bit, and a closing mark where the family has one.
struct BitTimings {
  double header_mark, header_space;
  double zero_mark, zero_space;
  double one_mark, one_space;
  double stop_mark;  // 0: none, the last bit's space is the frame's end
};

void add_bits(TimingSequence& frame, const BitTimings& t, int bits, std::mt19937& random) {
  add(frame, true, t.header_mark);
  add(frame, false, t.header_space);
  for (int i = 0; i < bits; ++i) {
    const bool one = coin(random);
    add(frame, true, one ? t.one_mark : t.zero_mark);
    // Without a stop mark the last space is the pause before the next frame.
    if (i + 1 < bits || t.stop_mark > 0) add(frame, false, one ? t.one_space : t.zero_space);
  }
  if (t.stop_mark > 0) add(frame, true, t.stop_mark);
}

// Bi-phase frames: half-bit levels, each unit_us long, joined into marks and spaces.
void add_levels(TimingSequence& frame, const std::vector<bool>& levels, double unit_us) {
  for (bool light : levels) add(frame, light, unit_us);
}

void add_biphase_bit(std::vector<bool>& levels, bool one, bool one_is_mark_first, int width) {
  const bool first = one == one_is_mark_first;
  for (int k = 0; k < width; ++k) levels.push_back(first);
  for (int k = 0; k < width; ++k) levels.push_back(!first);
}

void finish(SampleButton& button, std::uint32_t period_us) {
  const auto frame_us = static_cast<std::uint32_t>(timing_total_us(button.frame));
  // Every frame ends with a pause of at least a few milliseconds.
  button.frame_period_us = std::max(period_us, frame_us + 8000);
}

void add_pause(TimingSequence& frame, double us) { add(frame, false, us); }

// Appends what part holds; the two join as timings (a space after a space lengthens it).
void add_sequence(TimingSequence& frame, const TimingSequence& part) {
  for (std::uint32_t i = 0; i < part.count(); ++i) timing_append(frame, timing_is_mark(i), part.durations_us[i]);
}

// A press that is sent once: the frame as it is, and the silence after it.
void finish_once(SampleButton& button) {
  button.frame_period_us = static_cast<std::uint32_t>(timing_total_us(button.frame)) + 200000;
}

int between(std::mt19937& random, int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

}  // namespace

bool sends_once(Family family) {
  return family == Family::AcOnePart || family == Family::AcTwoParts || family == Family::AcThreeParts;
}

const char* family_name(Family family) {
  switch (family) {
    case Family::PulseDistance: return "pulse distance";
    case Family::BiPhaseRc5: return "RC-5";
    case Family::BiPhaseRc6: return "RC-6";
    case Family::PulseWidth: return "pulse width";
    case Family::ShortSpaceA: return "short spaces 625/375/1625";
    case Family::ShortSpaceB: return "short spaces 663/497/1503";
    case Family::VeryShortMark: return "very short marks";
    case Family::AirConditioner: return "air conditioner";
    case Family::AcOnePart: return "AC, one part";
    case Family::AcTwoParts: return "AC, two parts";
    case Family::AcThreeParts: return "AC, three parts";
    case Family::Nec48: return "48-bit NEC-like";
    case Family::Rca58: return "RCA-like at 58 kHz";
    case Family::LeadIn38: return "lead-in once, 38 kHz";
    case Family::LeadIn576: return "lead-in once, 57.6 kHz";
    case Family::Lead9ms: return "9 ms lead, short spaces";
    case Family::Flashes: return "unmodulated flashes";
  }
  return "";
}

SampleButton make_button(Family family, std::mt19937& random) {
  SampleButton button{};
  button.name = family_name(family);
  button.protocol = family_name(family);
  button.carrier_hz = uniform(random, kLowestCarrierHz, kHighestCarrierHz);
  button.duty = uniform(random, kLeastDuty, kMostDuty);
  const double scale = uniform(random, 0.95, 1.05);
  switch (family) {
    case Family::PulseDistance: {
      const double u = uniform(random, 540, 600);
      add_bits(button.frame, {16 * u, 8 * u, u, u, u, 3 * u, u}, pick(random, {16, 24, 32, 48}), random);
      if (coin(random)) {  // a short repeat frame while held, as NEC sends
        add(button.repeat, true, 16 * u);
        add(button.repeat, false, 4 * u);
        add(button.repeat, true, u);
      }
      // NEC frames start every 108 ms; longer frames leave a pause of their own.
      finish(button, std::max<std::uint32_t>(108000, static_cast<std::uint32_t>(timing_total_us(button.frame)) + 25000));
      break;
    }
    case Family::BiPhaseRc5: {
      const double u = uniform(random, 860, 920);
      std::vector<bool> levels;
      // Start bit, field bit, toggle, 5 address and 6 command bits; a 1 is space then mark.
      add_biphase_bit(levels, true, false, 1);
      for (int i = 0; i < 13; ++i) add_biphase_bit(levels, i == 0 ? true : coin(random), false, 1);
      add_levels(button.frame, levels, u);
      finish(button, 114000);
      break;
    }
    case Family::BiPhaseRc6: {
      const double u = uniform(random, 430, 460);
      std::vector<bool> levels(6, true);
      levels.push_back(false);
      levels.push_back(false);
      // Start bit 1, mode 000, the toggle at double width, then 16 bits; a 1 is mark then space.
      add_biphase_bit(levels, true, true, 1);
      for (int i = 0; i < 3; ++i) add_biphase_bit(levels, false, true, 1);
      add_biphase_bit(levels, coin(random), true, 2);
      for (int i = 0; i < 16; ++i) add_biphase_bit(levels, coin(random), true, 1);
      add_levels(button.frame, levels, u);
      finish(button, 107000);
      break;
    }
    case Family::PulseWidth: {
      const double u = uniform(random, 580, 620);
      add_bits(button.frame, {4 * u, u, u, u, 2 * u, u, 0}, pick(random, {12, 15, 20}), random);
      finish(button, 45000);
      break;
    }
    case Family::ShortSpaceA: {
      const double s = scale;
      add_bits(button.frame, {5000 * s, 2500 * s, 625 * s, 375 * s, 625 * s, 1625 * s, 625 * s},
               pick(random, {24, 32}), random);
      finish(button, 100000);
      break;
    }
    case Family::ShortSpaceB: {
      const double s = scale;
      add_bits(button.frame, {3315 * s, 3006 * s, 663 * s, 497 * s, 663 * s, 1503 * s, 663 * s}, 32, random);
      finish(button, 100000);
      break;
    }
    case Family::VeryShortMark: {
      const double s = scale;
      add_bits(button.frame, {141 * s, 7590 * s, 141 * s, 5090 * s, 141 * s, 7590 * s, 141 * s}, 10, random);
      finish(button, static_cast<std::uint32_t>(timing_total_us(button.frame)) + 50000);
      break;
    }
    case Family::AirConditioner: {
      const double u = uniform(random, 430, 560);
      add_bits(button.frame, {8 * u, 4 * u, u, u, u, 3 * u, u}, std::uniform_int_distribution<int>(100, 140)(random),
               random);
      finish(button, static_cast<std::uint32_t>(timing_total_us(button.frame)) +
                         static_cast<std::uint32_t>(uniform(random, 40000, 60000)));
      break;
    }
    case Family::AcOnePart: {
      // 50 to 396 bits: 100 to 800 marks and spaces; a third of the remotes send
      // it twice, a press of at most 1,000 marks and spaces.
      const double u = uniform(random, 430, 560);
      const bool twice = between(random, 0, 2) == 0;
      TimingSequence part{};
      add_bits(part, {16 * u, 8 * u, u, u, u, 3 * u, u}, between(random, 50, twice ? 240 : 396), random);
      add_sequence(button.frame, part);
      if (twice) {
        add_pause(button.frame, uniform(random, 10000, 40000));
        add_sequence(button.frame, part);
      }
      finish_once(button);
      break;
    }
    case Family::AcTwoParts: {
      const double u = uniform(random, 540, 620);
      add_bits(button.frame, {9000 * scale, 4500 * scale, u, u, u, 3 * u, u}, 35, random);
      add_pause(button.frame, uniform(random, 10000, 40000));
      TimingSequence second{};
      add_bits(second, {u, u, u, u, u, 3 * u, u}, between(random, 32, 120), random);
      // The second part has no lead of its own: its first mark and space are a bit.
      add_sequence(button.frame, second);
      finish_once(button);
      break;
    }
    case Family::AcThreeParts: {
      const double u = uniform(random, 400, 470);
      for (int part = 0; part < 3; ++part) {
        if (part > 0) add_pause(button.frame, uniform(random, 25000, 35000));
        TimingSequence bits{};
        add_bits(bits, {3500 * scale, 1700 * scale, u, u, u, 3 * u, u}, between(random, 40, 120), random);
        add_sequence(button.frame, bits);
      }
      finish_once(button);
      break;
    }
    case Family::Nec48: {
      const double s = scale;
      add_bits(button.frame, {4400 * s, 4400 * s, 580 * s, 500 * s, 580 * s, 1580 * s, 580 * s}, 48, random);
      finish(button, static_cast<std::uint32_t>(timing_total_us(button.frame)) + 40000);
      break;
    }
    case Family::Rca58: {
      const double s = scale;
      button.carrier_hz = uniform(random, 56000, 58000);
      add_bits(button.frame, {4000 * s, 4000 * s, 500 * s, 1000 * s, 500 * s, 2000 * s, 500 * s}, 24, random);
      finish(button, static_cast<std::uint32_t>(timing_total_us(button.frame)) + 8000);
      break;
    }
    case Family::LeadIn38:
    case Family::LeadIn576: {
      const bool fast = family == Family::LeadIn576;
      const double u = (fast ? 400 : 535) * scale;
      button.carrier_hz = fast ? 57600 : 38000;
      // Bits of a mark and a space of 7 or 4.25 units, then the frame's own closing mark.
      add_bits(button.repeat, {u, 7 * u, u, 4.25 * u, u, 7 * u, u}, 16, random);
      add(button.frame, true, u);
      add(button.frame, false, 15 * u);
      add_sequence(button.frame, button.repeat);
      const double pause = uniform(random, 15000, 25000);
      button.frame_period_us = static_cast<std::uint32_t>(static_cast<double>(timing_total_us(button.frame)) + pause);
      break;
    }
    case Family::Lead9ms: {
      const double s = scale;
      add_bits(button.frame, {9000 * s, 4500 * s, 625 * s, 375 * s, 625 * s, 1625 * s, 625 * s}, 32, random);
      finish(button, 108000);
      break;
    }
    case Family::Flashes: {
      button.carrier_hz = 0;
      button.duty = 0;
      // 6 to 10 flashes between spaces of 8, 12, 16, 20 or 24 ms.
      const int flashes = between(random, 6, 10);
      for (int i = 0; i < flashes; ++i) {
        add(button.frame, true, 26);
        if (i + 1 < flashes) add_pause(button.frame, 8000 + 4000 * between(random, 0, 4));
      }
      finish(button, static_cast<std::uint32_t>(timing_total_us(button.frame)) + 60000);
      break;
    }
  }
  return button;
}

}  // namespace corpus
