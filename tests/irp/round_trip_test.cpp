// The protocol table both ways, without the simulator: the round-trip vectors
// of tests/data/irp (one file per protocol: parameters, the timings they send,
// what those decode as), random parameters of every protocol encoded and
// decoded back, timings off by what real receivers are off by, and frames
// that are not quite a protocol's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/button_protocol.h"
#include "app/main_window.h"
#include "app/protocol_button.h"
#include "irp/protocol_engine.h"
#include "irp/protocol_table.h"
#include "model/sample_store.h"
#include "protocol_samples.h"
#include "support/test_env.h"

namespace {

using irp_test::decodes_exactly;
using irp_test::describe;
using irp_test::joined_timings;
using irp_test::random_parameters;

constexpr int kRandomTrials = 300;

std::string decoded_text(const ProtocolDecoding& decoding) {
  char text[160];
  format_decoding(decoding, text, sizeof text);
  return text;
}

std::string test_name(std::string name) {
  std::erase_if(name, [](char c) { return std::isalnum(static_cast<unsigned char>(c)) == 0; });
  return name;
}

// ---- the vector files ------------------------------------------------------------------

struct Vector {
  int line;
  std::string send;  // "NEC1 D=4 F=8"
  std::vector<std::uint32_t> sequences[3];  // intro, repeat, ending
  std::string decodes;
};

std::vector<std::uint32_t> read_timings(std::istringstream& words) {
  std::vector<std::uint32_t> timings;
  for (std::string word; words >> word;) timings.push_back(static_cast<std::uint32_t>(std::stoul(word.substr(1))));
  return timings;
}

std::vector<Vector> read_vectors(const std::string& path) {
  std::vector<Vector> vectors;
  std::ifstream in(path);
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    std::istringstream words(line);
    std::string key;
    if (!(words >> key) || key[0] == '#') continue;
    if (key == "send") {
      vectors.push_back({number, line.substr(5), {}, ""});
      continue;
    }
    if (vectors.empty()) continue;
    static constexpr const char* kSequences[] = {"intro", "repeat", "ending"};
    for (int s = 0; s < 3; ++s)
      if (key == kSequences[s]) vectors.back().sequences[s] = read_timings(words);
    if (key == "decodes") vectors.back().decodes = line.substr(8);
  }
  return vectors;
}

std::vector<std::string> vector_files() {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(vantrel_test::source_path("tests/data/irp")))
    if (entry.path().extension() == ".txt") files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

// "NEC1 D=4 F=8" as a protocol name and its parameters.
bool read_send(const std::string& send, std::string& protocol, ProtocolParameters& parameters) {
  std::istringstream words(send);
  parameters.count = 0;
  if (!(words >> protocol)) return false;
  for (std::string word; words >> word;) {
    const Result<ProtocolParameter> parameter = parse_parameter(word);
    if (parameters.count == kMaxProtocolParameters || !parameter) return false;
    parameters.items[parameters.count++] = *parameter;
  }
  return true;
}

void fill_sequence(const std::vector<std::uint32_t>& timings, TimingSequence& sequence) {
  sequence.clear();
  for (std::uint32_t duration : timings) sequence.durations_us.push_back(duration);
}

class VectorFileTest : public testing::TestWithParam<std::string> {};

TEST_P(VectorFileTest, ParametersSendTheTimingsAndTheTimingsDecodeBack) {
  const std::vector<Vector> vectors = read_vectors(GetParam());
  ASSERT_GE(vectors.size(), 3u) << GetParam();
  static Signal sent;
  static Signal given;
  for (const Vector& vector : vectors) {
    SCOPED_TRACE(GetParam() + ":" + std::to_string(vector.line) + ": " + vector.send);
    std::string protocol;
    ProtocolParameters parameters{};
    ASSERT_TRUE(read_send(vector.send, protocol, parameters));
    const Status encoded = encode_protocol(protocol, parameters, sent);
    ASSERT_TRUE(encoded) << encoded.message();
    const TimingSequence* produced[3] = {&sent.intro, &sent.repeat, &sent.ending};
    for (int s = 0; s < 3; ++s) {
      const auto entries = timing_entries(*produced[s]);
      EXPECT_EQ(std::vector<std::uint32_t>(entries.begin(), entries.end()), vector.sequences[s]) << "sequence " << s;
    }

    signal_clear(given);
    fill_sequence(vector.sequences[0], given.intro);
    fill_sequence(vector.sequences[1], given.repeat);
    fill_sequence(vector.sequences[2], given.ending);
    given.carrier_hz = sent.carrier_hz;
    ProtocolDecoding decoding;
    decode_signal(given, decoding);
    EXPECT_EQ(decoded_text(decoding), vector.decodes);
    const std::vector<std::uint32_t> recording = joined_timings(given);
    decode_timings(recording, sent.carrier_hz, decoding);
    EXPECT_EQ(decoded_text(decoding), vector.decodes) << "as a recording";
  }
}

INSTANTIATE_TEST_SUITE_P(Protocols, VectorFileTest, testing::ValuesIn(vector_files()),
                         [](const testing::TestParamInfo<std::string>& file) {
                           return test_name(std::filesystem::path(file.param).stem().string());
                         });

TEST(VectorFiles, EveryCommonProtocolOfTheTableHasItsVectors) {
  std::vector<std::string> covered;
  for (const std::string& file : vector_files())
    for (const Vector& vector : read_vectors(file)) covered.push_back(vector.send.substr(0, vector.send.find(' ')));
  int common = 0;
  for (int i = 0; i < protocol_count(); ++i) {
    if (!protocol_common(i)) continue;
    ++common;
    EXPECT_EQ(protocol_problem(i), nullptr) << protocol_name(i);
    EXPECT_EQ(protocol_decode_problem(i), nullptr) << protocol_name(i);
    EXPECT_NE(std::find(covered.begin(), covered.end(), protocol_name(i)), covered.end()) << protocol_name(i);
  }
  EXPECT_EQ(common, 47);
}

// ---- every protocol, random parameters -----------------------------------------------------

// The rows of the table that do not come through a test of every protocol,
// and why: what the engine cannot do yet, or what the row's own hints decide.
enum class Check : std::uint8_t { RoundTrip = 1, Jitter = 2, MissingBit = 4 };

struct KnownGap {
  const char* protocol;
  int checks;  // Check bits
  const char* why;
};

constexpr KnownGap kKnownGaps[] = {
    {"Anthem", 2,
     "one value in 256 has a check byte that is also NEC2's ~F: with timings off by 60 us the two rows fit as "
     "closely, and NEC2, a common row, wins"},
};

const KnownGap* known_gap(const char* protocol, Check check) {
  for (const KnownGap& gap : kKnownGaps)
    if (std::string(gap.protocol) == protocol && (gap.checks & static_cast<int>(check)) != 0) return &gap;
  return nullptr;
}

class EveryProtocolTest : public testing::TestWithParam<int> {
 protected:
  const char* protocol() const { return protocol_name(GetParam()); }

  // False (the test skipped with the reason) where the row cannot take the check.
  bool takes(Check check) {
    if (const KnownGap* gap = known_gap(protocol(), check)) {
      std::printf("%s left out: %s\n", protocol(), gap->why);
      return false;
    }
    if (const char* problem = protocol_decode_problem(GetParam())) {
      std::printf("%s is built from only: %s\n", protocol(), problem);
      // ... which it still is, from any parameters in range.
      if (protocol_problem(GetParam()) == nullptr) for_random_parameters(5, [](auto&&...) {});
      return false;
    }
    return true;
  }

  // Random parameters of the protocol, encoded, handed to check with their signal.
  template <class Check>
  void for_random_parameters(std::uint64_t seed, Check check) {
    std::mt19937_64 random(seed + static_cast<std::uint64_t>(GetParam()));
    static Signal signal;
    for (int trial = 0; trial < kRandomTrials && !testing::Test::HasFatalFailure(); ++trial) {
      const ProtocolParameters parameters = random_parameters(protocol(), random);
      const Status encoded = encode_protocol(protocol(), parameters, signal);
      ASSERT_TRUE(encoded) << encoded.message();
      ASSERT_GT(signal.intro.count() + signal.repeat.count(), 0u);
      check(parameters, signal, random, trial);
    }
  }

  // The timings, changed, decode back as a recording.
  template <class Change>
  void round_trips(std::uint64_t seed, Change change) {
    for_random_parameters(seed, [&](const ProtocolParameters& parameters, const Signal& signal,
                                    std::mt19937_64& random, int) {
      std::vector<std::uint32_t> timings = joined_timings(signal);
      change(timings, random);
      ProtocolDecoding decoding;
      decode_timings(timings, signal.carrier_hz, decoding);
      ASSERT_TRUE(decodes_exactly(decoding, protocol(), parameters, signal))
          << describe(protocol(), parameters) << " decoded as " << decoded_text(decoding);
    });
  }
};

TEST_P(EveryProtocolTest, EncodedParametersDecodeBackExactly) {
  if (!takes(Check::RoundTrip)) GTEST_SKIP();
  for_random_parameters(7, [&](const ProtocolParameters& parameters, const Signal& signal, std::mt19937_64&, int) {
    ProtocolDecoding decoding;
    decode_signal(signal, decoding);
    ASSERT_TRUE(decodes_exactly(decoding, protocol(), parameters, signal))
        << describe(protocol(), parameters) << " decoded as " << decoded_text(decoding);
  });
  round_trips(9, [](std::vector<std::uint32_t>&, std::mt19937_64&) {});
}

// How far off a receiver may be for a row: 60 us, or less where the row's own
// hints allow its durations less (a row of short units, told apart by 50 us).
int receiver_error_us(int protocol) {
  constexpr int kReceiverErrorUs = 60;
  const std::string hints = kProtocolTable[protocol].hints;
  const std::size_t at = hints.find("absolute-tolerance=");
  if (at == std::string::npos) return kReceiverErrorUs;
  const double allowed = std::stod(hints.substr(at + std::strlen("absolute-tolerance=")));
  return std::min(kReceiverErrorUs, static_cast<int>(0.8 * allowed));
}

// A receiver is off by some tens of microseconds either way, and its marks
// come out longer than they were sent, its spaces shorter by as much.
TEST_P(EveryProtocolTest, TimingsAsAReceiverMeasuresThemStillDecode) {
  if (!takes(Check::Jitter)) GTEST_SKIP();
  ASSERT_STREQ(kProtocolTable[GetParam()].name, protocol());
  const int error = receiver_error_us(GetParam());
  round_trips(11, [error](std::vector<std::uint32_t>& timings, std::mt19937_64& random) {
    std::uniform_int_distribution<int> jitter(-error, error);
    for (std::uint32_t& duration : timings) duration = static_cast<std::uint32_t>(std::max(1, int(duration) + jitter(random)));
  });
  round_trips(13, [error](std::vector<std::uint32_t>& timings, std::mt19937_64&) {
    const auto shift = static_cast<std::uint32_t>(error);
    for (std::size_t i = 0; i < timings.size(); ++i)
      timings[i] += i % 2 == 0 ? shift : -std::min<std::uint32_t>(shift, timings[i] - 1);
  });
}

// The first frame of what a protocol repeats (or of its intro): up to the
// first gap of 20 ms, which ends every frame with a gap of its own inside a sequence.
std::vector<std::uint32_t> first_frame(const Signal& signal) {
  const TimingSequence& sequence = signal.repeat.count() > 0 ? signal.repeat : signal.intro;
  std::vector<std::uint32_t> frame;
  for (std::uint32_t i = 0; i < sequence.count(); ++i) {
    frame.push_back(sequence.durations_us[i]);
    if (!timing_is_mark(i) && sequence.durations_us[i] >= 20000) break;
  }
  return frame;
}

// A frame with a bit left out, a bit too many or a mark far off is not the frame that was sent.
TEST_P(EveryProtocolTest, AFrameThatMissesABitIsNotTakenForTheOneSent) {
  if (!takes(Check::MissingBit)) GTEST_SKIP();
  for_random_parameters(17, [&](const ProtocolParameters& parameters, const Signal& signal, std::mt19937_64& random,
                                int trial) {
    std::vector<std::uint32_t> frame = first_frame(signal);
    ASSERT_GE(frame.size(), 2u);
    std::uint32_t shortest_space = UINT32_MAX;
    for (std::size_t i = 1; i < frame.size(); i += 2) shortest_space = std::min(shortest_space, frame[i]);
    const std::size_t mark = 2 * std::uniform_int_distribution<std::size_t>(0, (frame.size() - 2) / 2)(random);
    const auto at = frame.begin() + static_cast<std::ptrdiff_t>(mark);
    switch (trial % 3) {
      case 0: frame.erase(at, at + 2); break;  // a mark and the space after it
      case 1: frame.insert(at + 1, {shortest_space, frame[mark]}); break;  // the mark once more
      default: frame[mark] = frame[mark] * 3 + 500; break;
    }
    // As a button's signal: the frame from its first entry, no later frame start tried.
    static Signal changed;
    signal_clear(changed);
    for (std::uint32_t duration : frame) changed.intro.durations_us.push_back(duration);
    changed.carrier_hz = signal.carrier_hz;
    ProtocolDecoding decoding;
    decode_signal(changed, decoding);
    EXPECT_FALSE(irp_test::decodes_to(decoding, protocol(), parameters))
        << describe(protocol(), parameters) << ", change " << trial % 3 << " at entry " << mark;
  });
}

// The rows offered to build a button from that no button can be made of, and why.
struct NotAButton {
  const char* protocol;
  const char* why;
};
constexpr const char* kTooFine = "no DataClock lays its durations of milliseconds out within the 1023 characters of a code";
constexpr NotAButton kNoButton[] = {
    {"Archer", kTooFine},
    {"Jerrold", kTooFine},
    {"pid-0001", kTooFine},
    {"Solidtek16", kTooFine},
    {"XMPff-1", "its code needs some 1600 characters, more than the 1023 a code holds"},
    {"XMPff-2", "its code needs some 1500 characters, more than the 1023 a code holds"},
    {"DirecTV_P2", "played with the pause after each copy it is DirecTV_P3, the row it differs from by its gap"},
    {"DirecTV_P4", "played with the pause after each copy it is DirecTV_P5, the row it differs from by its gap"},
    {"F12x", "its ending, which alone sends E, is no part of a code: played, it is F12"},
    {"XMPff", "played, it is XMP: the common row sends its frame alike"},
    {"Epson", "its F1 and F2 are sent only in the ending, which is no part of a code"},
};

// A button made from the row (as add and the protocol dialog make it) plays
// what the row sends: it reads back as the row, or sends its marks and spaces
// where no row can be read back, and a row sent once per press is played once.
TEST_P(EveryProtocolTest, AButtonMadeFromTheRowPlaysIt) {
  if (!protocol_offered(GetParam())) GTEST_SKIP();
  for (const NotAButton& row : kNoButton)
    if (std::string(row.protocol) == protocol()) {
      std::printf("%s left out: %s\n", protocol(), row.why);
      GTEST_SKIP();
    }
  samples_per_second = kOpeningSamplesPerSecond;
  std::mt19937_64 random(19 + static_cast<std::uint64_t>(GetParam()));
  for (int trial = 0; trial < 5; ++trial) {
    Remote remote;
    const ProtocolParameters parameters = random_parameters(protocol(), random);
    const Status added = add_protocol_button(remote, "B", protocol(), parameters);
    ASSERT_TRUE(added.ok()) << describe(protocol(), parameters) << ": " << added.message();
    static Signal sent;
    const Status encoded = encode_protocol(protocol(), parameters, sent);
    ASSERT_TRUE(encoded.ok()) << encoded.message();
    if (sent.repeat.count() == 0 && sent.ending.count() == 0) {
      EXPECT_EQ(remote.packet_count, "1") << protocol();
    }
    // ... and the window names it so beside the button's code.
    if (protocol_decode_problem(GetParam()) == nullptr) {
      ProtocolDecoding decoding;
      decode_button_code(remote, remote.buttons[0].code.c_str(), decoding);
      EXPECT_TRUE(decodes_exactly(decoding, protocol(), parameters, sent) ||
                  (decoding.protocol != nullptr && std::string(decoding.protocol) == protocol()))
          << describe(protocol(), parameters) << " shown as " << decoded_text(decoding);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, EveryProtocolTest, testing::Range(0, protocol_count()),
                         [](const testing::TestParamInfo<int>& index) { return test_name(protocol_name(index.param)); });

// ---- what is not a protocol -------------------------------------------------------------------

// Frames of random marks and spaces, some of any length, some made of a few
// multiples of a random unit as real protocols are, each ending in a long gap.
TEST(NotAProtocol, RandomFramesDecodeAsUnknown) {
  constexpr int kFrames = 20000;
  std::mt19937_64 random(23);
  int decoded = 0;
  std::string example;
  for (int frame = 0; frame < kFrames; ++frame) {
    std::vector<std::uint32_t> timings;
    const int marks = std::uniform_int_distribution<int>(1, 60)(random);
    const bool from_units = frame % 2 == 1;
    const double unit = std::uniform_real_distribution<double>(150, 1200)(random);
    for (int i = 0; i < 2 * marks - 1; ++i) {
      const double us = from_units ? unit * std::uniform_int_distribution<int>(1, 8)(random)
                                   : std::exp(std::uniform_real_distribution<double>(std::log(100.0), std::log(10000.0))(random));
      timings.push_back(static_cast<std::uint32_t>(us));
    }
    timings.push_back(std::uniform_int_distribution<std::uint32_t>(20000, 120000)(random));
    ProtocolDecoding decoding;
    if (decode_timings(timings, 38000, decoding)) {
      ++decoded;
      if (example.empty()) example = decoded_text(decoding);
    }
  }
  std::printf("%d of %d random frames decoded as a row%s%s\n", decoded, kFrames, example.empty() ? "" : ", such as ",
              example.c_str());
  EXPECT_LE(decoded, kFrames / 1000) << decoded << " of " << kFrames << ", such as " << example;
}

}  // namespace
