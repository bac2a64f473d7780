// Decoding any marks and spaces: the first byte picks a carrier and where the
// intro ends, every further two bytes are a duration of 1 to 131071 us. What
// decodes is a protocol of the table with every parameter in its range, its
// groups lie inside the recording one after the other, its text fits the
// buffer it is written to, and its parameters send a signal that decodes
// back to them (or that another, more specific protocol describes alike, or
// that a row the table ranks above it names with the same shared parameters).
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "irp/protocol_engine.h"

namespace {

constexpr double kCarriers[] = {0, 36000, 38000, 40000, 57600};

void check_decoding(const ProtocolDecoding& decoding, double carrier_hz) {
  char text[24];  // shorter than many decodings, so that cutting them is tried too
  std::memset(text, 'x', sizeof text);
  format_decoding(decoding, text, sizeof text);
  FUZZ_CHECK(fuzz::terminated_within(text, sizeof text));
  if (decoding.protocol == nullptr) {
    FUZZ_CHECK(std::strcmp(text, "unknown") == 0);
    return;
  }
  ProtocolParameterInfo info[kMaxProtocolParameters];
  const int count = protocol_parameters(decoding.protocol, info, kMaxProtocolParameters);
  FUZZ_CHECK(count == decoding.parameters.count);
  for (int i = 0; i < count; ++i) {
    FUZZ_CHECK(std::strcmp(info[i].name, decoding.parameters.items[i].name) == 0);
    FUZZ_CHECK(decoding.parameters.items[i].value >= info[i].min && decoding.parameters.items[i].value <= info[i].max);
  }

  static Signal signal;
  static Signal again;
  FUZZ_CHECK(encode_protocol(decoding.protocol, decoding.parameters, signal).ok());
  signal.carrier_hz = carrier_hz > 0 ? carrier_hz : signal.carrier_hz;
  ProtocolDecoding back;
  FUZZ_CHECK(decode_signal(signal, back));
  bool same = std::strcmp(back.protocol, decoding.protocol) == 0 && back.parameters.count == count;
  for (int i = 0; same && i < count; ++i) same = back.parameters.items[i].value == decoding.parameters.items[i].value;
  // A row the table ranks above the one decoded, with the parameters they share
  // alike, may name the signal instead (Sharp for the frames of Sharp{2}).
  if (!same && protocol_prefers(back, decoding.protocol)) {
    bool shared_alike = true;
    for (int i = 0; i < back.parameters.count; ++i)
      for (int j = 0; j < count; ++j)
        if (std::strcmp(back.parameters.items[i].name, decoding.parameters.items[j].name) == 0)
          shared_alike = shared_alike && back.parameters.items[i].value == decoding.parameters.items[j].value;
    same = shared_alike;
  }
  if (!same) {
    FUZZ_CHECK(encode_protocol(back.protocol, back.parameters, again).ok());
    for (const auto* pair : {&signal, &again}) FUZZ_CHECK(pair->intro.count() + pair->repeat.count() > 0);
    std::vector<std::uint32_t> a;
    std::vector<std::uint32_t> b;
    for (const TimingSequence* s : {&signal.intro, &signal.repeat, &signal.ending})
      a.insert(a.end(), s->durations_us.begin(), s->durations_us.end());
    for (const TimingSequence* s : {&again.intro, &again.repeat, &again.ending})
      b.insert(b.end(), s->durations_us.begin(), s->durations_us.end());
    FUZZ_CHECK(a == b);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const double carrier_hz = kCarriers[data[0] % (sizeof kCarriers / sizeof kCarriers[0])];
  static std::uint32_t durations[kMaxTimings];
  std::size_t count = 0;
  for (std::size_t i = 1; i + 1 < size && count < kMaxTimings; i += 2)
    durations[count++] = (static_cast<std::uint32_t>(data[i]) | static_cast<std::uint32_t>(data[i + 1]) << 8) * 2 + 1;
  const std::span<const std::uint32_t> recording(durations, count);

  std::size_t at = 0;
  DecodedGroup group;
  while (at < count && decode_next_group(recording, at, carrier_hz, group)) {
    FUZZ_CHECK(group.first >= at && group.first % 2 == 0 && group.end > group.first && group.end <= count);
    FUZZ_CHECK(group.frames > 0);
    check_decoding(group.decoding, carrier_hz);
    at = group.end;
  }

  // The same timings as a button's signal, cut into intro and repeat where the first byte says.
  static Signal signal;
  signal_clear(signal);
  const std::size_t intro = count == 0 ? 0 : ((data[0] / 5u) % (count + 1)) & ~std::size_t{1};  // the repeat starts with a mark
  for (std::size_t i = 0; i < count; ++i) {
    TimingSequence& part = i < intro ? signal.intro : signal.repeat;
    part.durations_us.push_back(durations[i]);
  }
  signal.carrier_hz = carrier_hz;
  ProtocolDecoding decoding;
  const bool decoded = decode_signal(signal, decoding);
  FUZZ_CHECK(decoded == (decoding.protocol != nullptr));
  check_decoding(decoding, carrier_hz);
  return 0;
}
