#include "protocol_samples.h"

#include <cstring>

namespace irp_test {


ProtocolParameters random_parameters(const char* protocol, std::mt19937_64& random) {
  ProtocolParameterInfo info[kMaxProtocolParameters];
  ProtocolParameters parameters{};
  parameters.count = protocol_parameters(protocol, info, kMaxProtocolParameters);
  for (int i = 0; i < parameters.count; ++i) {
    std::memcpy(parameters.items[i].name, info[i].name, sizeof info[i].name);
    parameters.items[i].value = std::uniform_int_distribution<std::int64_t>(info[i].min, info[i].max)(random);
  }
  return parameters;
}

std::string describe(const char* protocol, const ProtocolParameters& parameters) {
  std::string text = protocol;
  for (int i = 0; i < parameters.count; ++i)
    text += std::string(" ") + parameters.items[i].name + "=" + std::to_string(parameters.items[i].value);
  return text;
}

bool decodes_to(const ProtocolDecoding& decoding, const char* protocol, const ProtocolParameters& parameters) {
  if (decoding.protocol == nullptr || std::strcmp(decoding.protocol, protocol) != 0) return false;
  if (decoding.parameters.count != parameters.count) return false;
  for (int i = 0; i < parameters.count; ++i)
    if (std::strcmp(decoding.parameters.items[i].name, parameters.items[i].name) != 0 ||
        decoding.parameters.items[i].value != parameters.items[i].value)
      return false;
  return true;
}

std::vector<std::uint32_t> joined_timings(const Signal& signal) {
  std::vector<std::uint32_t> timings;
  for (const TimingSequence* sequence : {&signal.intro, &signal.repeat, &signal.ending}) {
    const auto entries = timing_entries(*sequence);
    timings.insert(timings.end(), entries.begin(), entries.end());
  }
  return timings;
}

bool sends_the_same(const ProtocolDecoding& decoding, const Signal& signal) {
  if (decoding.protocol == nullptr) return false;
  static Signal again;
  return encode_protocol(decoding.protocol, decoding.parameters, again) &&
         joined_timings(again) == joined_timings(signal);
}

// The first frame: up to its first gap of 20 ms or more, which ends every frame of a sequence.
std::vector<std::uint32_t> first_frame_of(const Signal& signal) {
  std::vector<std::uint32_t> frame;
  for (std::uint32_t duration : joined_timings(signal)) {
    if (frame.size() % 2 == 1 && duration >= 20000) break;
    frame.push_back(duration);
  }
  return frame;
}

bool decodes_as_preferred(const ProtocolDecoding& decoding, const char* protocol, const ProtocolParameters& parameters,
                          const Signal& signal) {
  if (!protocol_prefers(decoding, protocol)) return false;
  // Its parameters may be cut otherwise (Anthem's Unit and F are the F of
  // Anthem_relaxed) where it sends the very frame.
  static Signal again;
  if (encode_protocol(decoding.protocol, decoding.parameters, again).ok() &&
      first_frame_of(again) == first_frame_of(signal))
    return true;
  for (int i = 0; i < decoding.parameters.count; ++i)
    for (int j = 0; j < parameters.count; ++j)
      if (std::strcmp(decoding.parameters.items[i].name, parameters.items[j].name) == 0 &&
          decoding.parameters.items[i].value != parameters.items[j].value)
        return false;
  return true;
}

bool decodes_exactly(const ProtocolDecoding& decoding, const char* protocol, const ProtocolParameters& parameters,
                     const Signal& signal) {
  return decodes_to(decoding, protocol, parameters) || sends_the_same(decoding, signal) ||
         decodes_as_preferred(decoding, protocol, parameters, signal);
}

}  // namespace irp_test
