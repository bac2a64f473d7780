#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "model/sample_store.h"
#include "notation/long_code.h"
#include "playback/playback.h"
#include "support/test_env.h"

namespace {

using vantrel_test::read_file;
using vantrel_test::write_file;

constexpr const char* kDump = "ir_data.reconstruct.raw";
constexpr std::uint8_t kUntouched = 77;  // neither light nor dark

struct SampleRun {
  std::uint8_t value;
  std::uint32_t length;
  bool operator==(const SampleRun&) const = default;
};

void PrintTo(const SampleRun& run, std::ostream* out) {
  *out << (run.value == kLight ? "light " : run.value == kDark ? "dark " : "other ") << run.length;
}

std::vector<SampleRun> runs(std::uint32_t begin, std::uint32_t end) {
  std::vector<SampleRun> result;
  for (std::uint32_t i = begin; i < end; ++i) {
    if (result.empty() || result.back().value != SampleBuffer[i]) result.push_back({SampleBuffer[i], 0});
    ++result.back().length;
  }
  return result;
}

// The first carrier period of a mark, then the steady periods after it.
std::vector<SampleRun> carrier(std::uint32_t first_light, std::uint32_t light, std::uint32_t dark,
                         int later_periods) {
  std::vector<SampleRun> result{{kLight, first_light}, {kDark, dark}};
  for (int i = 0; i < later_periods; ++i) {
    result.push_back({kLight, light});
    result.push_back({kDark, dark});
  }
  return result;
}

class SynthesisTest : public testing::Test {
 protected:
  void SetUp() override {
    samples_per_second = 700000.0f;
    sample_count = 0;
    std::memset(SampleBuffer, kUntouched, kSampleCapacity);
  }
  void TearDown() override { limit_synthesis_stores(64); }
};

TEST_F(SynthesisTest, CarrierRunsFromTheStartOfEachCallAndAcrossBits) {
  // 700,000 samples/s at 35,000 Hz: a 20-sample period, the first one a sample longer.
  synthesize_code("1", 35000, 1000);
  EXPECT_EQ(sample_count, 701u);
  EXPECT_EQ(runs(0, 701), carrier(10, 9, 11, 34));

  // A second call starts its phase afresh.
  synthesize_code("1", 35000, 1000);
  EXPECT_EQ(runs(701, 1402), carrier(10, 9, 11, 34));

  // Within one call the phase runs on over a bit boundary: "11" is one unbroken burst.
  sample_count = 0;
  synthesize_code("11", 35000, 1000);
  EXPECT_EQ(sample_count, 1401u);
  EXPECT_EQ(runs(0, 1401), carrier(10, 9, 11, 69));
}

// The waveform as it is defined, a sample at a time: the phase advances by
// 2 per sample and a carrier period spans 2 rate / filler of it.
std::vector<std::uint8_t> defined_waveform(const std::string& bits, std::int32_t filler, std::int32_t data_clock) {
  const auto span = static_cast<float>(2.0 * samples_per_second / filler);
  const double bit_length = static_cast<double>(samples_per_second) / data_clock;
  std::vector<std::uint8_t> out;
  double phase = 0;
  std::int32_t samples_in_bit = 0;
  for (std::size_t bit = 0; bit < bits.size() && out.size() < kSampleCapacity;) {
    phase += 1.0;
    out.push_back(bits[bit] == '1' && phase <= span * 0.5 ? kLight : kDark);
    if (phase >= span) phase -= span;
    phase += 1.0;
    if (samples_in_bit >= bit_length) {
      ++bit;
      samples_in_bit = static_cast<std::int32_t>(samples_in_bit - std::trunc(bit_length) + 1);
    } else {
      ++samples_in_bit;
    }
  }
  return out;
}

// The synthesis copies marks with the widest stores the CPU has (16, 32 or
// 64 bytes): each width the CPU has is checked (one it lacks falls back to
// a narrower one, which is checked as well).
constexpr int kStoreWidths[] = {16, 32, 64};

// Long codes of short bits (a few carrier periods each, as a 16,384-bit code
// at the clock that fills the buffer has) come out sample for sample as defined.
TEST_F(SynthesisTest, ShortBitsOfALongCodeAreLaidOutAsDefined) {
  for (const int widest : kStoreWidths) {
    limit_synthesis_stores(widest);
    SCOPED_TRACE("stores of " + std::to_string(widest) + " bytes at most");
    std::mt19937 random(3);
    for (const std::int32_t filler : {30000, 38000, 56000}) {
      for (const std::int32_t data_clock : {10939, 25000, 70000}) {
        std::string bits;
        while (bits.size() < 6000) bits += std::string(1 + random() % 4, '1') + std::string(1 + random() % 6, '0');
        sample_count = 0;
        synthesize_code(bits.c_str(), filler, data_clock);
        const std::vector<std::uint8_t> want = defined_waveform(bits, filler, data_clock);
        ASSERT_EQ(sample_count, want.size()) << filler << " Hz, " << data_clock << " baud";
        EXPECT_EQ(std::memcmp(SampleBuffer, want.data(), want.size()), 0) << filler << " Hz, " << data_clock << " baud";
      }
    }
  }
}

// Bits of random runs, each 1 to longest_run long, marks and spaces in turn.
std::string random_runs(std::size_t count, unsigned longest_run, unsigned seed) {
  std::mt19937 random(seed);
  std::string bits;
  while (bits.size() < count) {
    const char bit = bits.empty() || bits.back() == '0' ? '1' : '0';
    bits.append(1 + random() % longest_run, bit);
  }
  bits.resize(count);
  return bits;
}

// The call's samples as defined, and nothing written past them (up to 80 samples on).
void expect_as_defined(const std::string& bits, std::int32_t filler, std::int32_t data_clock,
                       std::uint32_t start, const std::string& what) {
  const std::vector<std::uint8_t> want = defined_waveform(bits, filler, data_clock);
  const std::size_t expected = std::min<std::size_t>(want.size(), kSampleCapacity - start);
  ASSERT_EQ(sample_count, start + expected) << what;
  const auto first_wrong = std::mismatch(want.begin(), want.begin() + static_cast<std::ptrdiff_t>(expected),
                                         SampleBuffer + start);
  EXPECT_EQ(first_wrong.first - want.begin(), static_cast<std::ptrdiff_t>(expected)) << what << ": first wrong sample";
  for (std::uint32_t i = sample_count; i < std::min(sample_count + 80, kSampleCapacity); ++i)
    ASSERT_EQ(SampleBuffer[i], kUntouched) << what << ": sample " << i << " past the call";
}

// Every span and clock the runs take (spans from one sample a period to
// 700,000 and none at all; bits of one sample, around a store of 16 and a copy
// of 64 samples, longer than a copy, and a bit that never ends) with codes of
// 16,384 bits of short runs, which may fill the buffer in the middle of a bit.
TEST_F(SynthesisTest, LongCodesAreLaidOutAsDefinedForEverySpanAndClock) {
  for (const int widest : kStoreWidths) {
    limit_synthesis_stores(widest);
    SCOPED_TRACE("stores of " + std::to_string(widest) + " bytes at most");
    const std::string single_runs = random_runs(kLongCodeBits, 1, 1);
    const std::string short_runs = random_runs(kLongCodeBits, 3, 2);
    // At 700,000 samples/s: spans of 2, 3, 4, 8, 36.8, 56, 113, 1400 and 1.4 million; 0 lights a mark throughout.
    for (const std::int32_t filler : {700000, 466667, 350000, 175000, 38000, 25000, 12345, 1000, 1, 0}) {
      // Steady bits of 1, 16, 17, 48, 49, 63, 64, 65, 129 and 1030 samples (the first a sample or two
      // longer), then one that never ends.
      for (const std::int32_t data_clock : {700000, 42424, 40000, 14432, 14141, 10939, 10937, 10700, 5400, 679, 0}) {
        for (const std::string* bits : {&single_runs, &short_runs}) {
          std::memset(SampleBuffer, kUntouched, kSampleCapacity);
          sample_count = 0;
          synthesize_code(bits->c_str(), filler, data_clock);
          expect_as_defined(*bits, filler, data_clock, 0,
                            std::to_string(filler) + " Hz, " + std::to_string(data_clock) + " baud");
        }
      }
    }
  }
}

// A call that starts after samples already in the store, as the copies and a
// held button's repeats do, up to one that ends right at the capacity, where
// the last marks are laid without reaching past it.
TEST_F(SynthesisTest, CallsAfterEarlierSamplesAreLaidOutAsDefined) {
  for (const int widest : kStoreWidths) {
    limit_synthesis_stores(widest);
    SCOPED_TRACE("stores of " + std::to_string(widest) + " bytes at most");
    const std::string bits = random_runs(3000, 3, 4);
    for (const std::uint32_t before_end : {1u, 15u, 16u, 17u, 63u, 64u, 65u, 81u, 200u, 5000u, 1000001u}) {
      for (const std::int32_t data_clock : {10939, 679}) {
        const std::uint32_t start = kSampleCapacity - before_end;
        std::memset(SampleBuffer, kUntouched, kSampleCapacity);
        sample_count = start;
        synthesize_code(bits.c_str(), 38000, data_clock);
        expect_as_defined(bits, 38000, data_clock, start,
                          std::to_string(before_end) + " before the end, " + std::to_string(data_clock) + " baud");
      }
    }
  }
}

// Copies after the first repeat it after its pause, up to the capacity.
TEST_F(SynthesisTest, CopiesRepeatTheFirstAfterEachPause) {
  const std::string bits = random_runs(1000, 3, 5);
  const std::vector<std::uint8_t> copy = defined_waveform(bits, 38000, 10939);
  const std::size_t pause = 17500;  // 25 ms
  sample_count = 7;
  synthesize_copies(bits.c_str(), 38000, 10939, 20);
  ASSERT_EQ(sample_count, kSampleCapacity);
  for (std::size_t at = 7, n = 0; at < kSampleCapacity; at += copy.size() + pause, ++n) {
    const std::size_t laid = std::min(copy.size(), kSampleCapacity - at);
    EXPECT_EQ(std::memcmp(SampleBuffer + at, copy.data(), laid), 0) << "copy " << n;
    const auto end = static_cast<std::uint32_t>(std::min(at + laid + pause, std::size_t{kSampleCapacity}));
    for (const SampleRun& run : runs(static_cast<std::uint32_t>(at + laid), end))
      EXPECT_EQ(run.value, kDark) << "pause after copy " << n;
  }
}

TEST_F(SynthesisTest, EveryCharacterButOneIsSilence) {
  synthesize_code("1x0[", 0, 700000);  // a bit of 2 samples, then 1 each
  EXPECT_EQ(runs(0, sample_count), (std::vector<SampleRun>{{kLight, 2}, {kDark, 3}}));
}

struct BitLengthCase {
  const char* name;
  float samples_per_second;
  std::int32_t data_clock;
  std::vector<std::uint32_t> bits;
};

void PrintTo(const BitLengthCase& test, std::ostream* out) { *out << test.name; }

class BitLengthTest : public SynthesisTest, public testing::WithParamInterface<BitLengthCase> {};

// Filler 0 leaves no carrier: a "1" is light throughout, so each run is one bit.
TEST_P(BitLengthTest, FirstBitIsLongerAndTheFractionIsNotCarried) {
  samples_per_second = GetParam().samples_per_second;
  synthesize_code("10101", 0, GetParam().data_clock);
  std::vector<std::uint32_t> lengths;
  for (const SampleRun& run : runs(0, sample_count)) lengths.push_back(run.length);
  EXPECT_EQ(lengths, GetParam().bits);
  EXPECT_EQ(SampleBuffer[0], kLight);
}

INSTANTIATE_TEST_SUITE_P(
    Clocks, BitLengthTest,
    testing::Values(BitLengthCase{"Whole", 700000.0f, 1000, {701, 700, 700, 700, 700}},
                    BitLengthCase{"Fraction", 700000.0f, 1200, {585, 583, 583, 583, 583}},
                    BitLengthCase{"OneSample", 700000.0f, 700000, {2, 1, 1, 1, 1}},
                    BitLengthCase{"BelowOneSample", 700000.0f, 1000000, {2, 1, 1, 1, 1}},
                    BitLengthCase{"SlowerRate", 250000.0f, 3000, {85, 83, 83, 83, 83}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(SynthesisTest, ZeroDataClockFillsTheWholeBufferWithTheFirstBit) {
  synthesize_code("10", 35000, 0);
  ASSERT_EQ(sample_count, kSampleCapacity);
  // The carrier of the "1" up to the very end, never the silence of the "0".
  const std::vector<SampleRun> all = runs(0, kSampleCapacity);
  const std::vector<SampleRun> start = carrier(10, 9, 11, 0);
  ASSERT_GT(all.size(), 2u);
  EXPECT_EQ(std::vector<SampleRun>(all.begin(), all.begin() + 2), start);
  for (std::size_t i = 2; i + 1 < all.size(); ++i)
    EXPECT_EQ(all[i].length, all[i].value == kLight ? 9u : 11u) << "run " << i;
  EXPECT_LE(all.back().length, all.back().value == kLight ? 9u : 11u);
  EXPECT_EQ(read_file(kDump).size(), kSampleCapacity);

  // A full buffer takes nothing more.
  append_pause(25);
  synthesize_code("1", 35000, 1000);
  EXPECT_EQ(sample_count, kSampleCapacity);
}

// A DataClock field above 2^31 arrives negative: each character lasts one sample,
// and the bit counter, which then grows by the bit length every sample, must not overflow.
TEST_F(SynthesisTest, NegativeDataClockGivesOneSamplePerCharacter) {
  const std::string bits = std::string(3000, '1') + std::string(2000, '0');
  synthesize_code(bits.c_str(), 0, -1);
  EXPECT_EQ(runs(0, sample_count), (std::vector<SampleRun>{{kLight, 3000}, {kDark, 2000}}));
}

TEST_F(SynthesisTest, StopsAtCapacityInTheMiddleOfABit) {
  sample_count = kSampleCapacity - 100;
  synthesize_code("1111", 0, 1000);
  EXPECT_EQ(sample_count, kSampleCapacity);
  EXPECT_EQ(runs(kSampleCapacity - 100, kSampleCapacity), (std::vector<SampleRun>{{kLight, 100}}));
}

TEST_F(SynthesisTest, DumpHoldsTheWholeBufferSoFarAndIsRewritten) {
  write_file(kDump, std::string(5000, 'x'));
  std::memset(SampleBuffer, kDark, 5);
  sample_count = 5;
  synthesize_code("1", 0, 1000);
  const std::string dump = read_file(kDump);
  ASSERT_EQ(dump.size(), 706u);
  EXPECT_EQ(0, std::memcmp(dump.data(), SampleBuffer, dump.size()));
  EXPECT_EQ(dump.substr(0, 6), std::string(5, static_cast<char>(kDark)) + static_cast<char>(kLight));

  // An empty code still rewrites the dump.
  append_pause(25);
  synthesize_code("", 35000, 1000);
  EXPECT_EQ(read_file(kDump).size(), 706u + 17500u);
}

TEST_F(SynthesisTest, DumpThatCannotBeCreatedIsSkipped) {
  std::remove(kDump);
  ASSERT_EQ(mkdir(kDump, 0700), 0);  // a folder in the dump's place
  synthesize_code("1", 35000, 1000);
  EXPECT_EQ(sample_count, 701u);
  EXPECT_EQ(runs(0, 701), carrier(10, 9, 11, 34));
  rmdir(kDump);
}

struct PauseCase {
  const char* name;
  float samples_per_second;
  std::int32_t milliseconds;
  std::uint32_t start;
  std::uint32_t added;
};

void PrintTo(const PauseCase& test, std::ostream* out) { *out << test.name; }

class PauseTest : public SynthesisTest, public testing::WithParamInterface<PauseCase> {};

TEST_P(PauseTest, AddsIdleSamplesUpToTheCapacity) {
  const PauseCase& pause = GetParam();
  samples_per_second = pause.samples_per_second;
  sample_count = pause.start;
  append_pause(pause.milliseconds);
  EXPECT_EQ(sample_count, pause.start + pause.added);
  const std::uint32_t end = pause.start + pause.added;
  if (pause.added > 0) {
    EXPECT_EQ(runs(pause.start, end), (std::vector<SampleRun>{{kDark, pause.added}}));
  }
  if (end < kSampleCapacity) {
    EXPECT_EQ(SampleBuffer[end], kUntouched);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pauses, PauseTest,
    testing::Values(PauseCase{"TwentyFiveMs", 700000.0f, 25, 0, 17500},
                    PauseCase{"AfterSamples", 700000.0f, 25, 701, 17500},
                    // 7 * 200428.5625 * 0.001 is 1402.99999..., the single-precision 0.001 lifts it to 1403.
                    PauseCase{"SinglePrecisionFactor", 200428.5625f, 7, 0, 1403},
                    PauseCase{"OneSample", 1000.0f, 1, 0, 1},
                    PauseCase{"BelowOneSample", 999.0f, 1, 0, 0},
                    PauseCase{"Zero", 700000.0f, 0, 0, 0},
                    PauseCase{"Negative", 700000.0f, -25, 0, 0},
                    PauseCase{"CutAtCapacity", 700000.0f, 25, kSampleCapacity - 100, 100},
                    PauseCase{"LongerThanAnyBuffer", 700000.0f, INT_MAX, 10, kSampleCapacity - 10},
                    PauseCase{"BufferFull", 700000.0f, 25, kSampleCapacity, 0}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace

#include "signal/code_layout.h"
#include "signal/envelope.h"

namespace {

// The layout the self-check and the decoders rely on is the synthesis itself.
TEST(Synthesis, LaysOutBitsAsTheCodeLayoutSays) {
  samples_per_second = 700000.0f;
  for (const std::int32_t data_clock : {1000, 1200, 1785, 7092, 38888, 900000}) {
    sample_count = 0;
    synthesize_code("0011100101000", 0, data_clock);  // Filler 0: marks are steady light
    static TimingSequence sent;
    envelope_to_timings(std::span(SampleBuffer, sample_count), samples_per_second, sent);
    static TimingSequence laid_out;
    ASSERT_TRUE(lay_out_bits("0011100101000", data_clock, samples_per_second, 0, laid_out));
    ASSERT_EQ(laid_out.count(), 6u) << data_clock;
    // The final zeros are a space the envelope cannot see the end of.
    EXPECT_EQ(sent.count(), 5u) << data_clock;
    for (std::uint32_t i = 0; i < sent.count(); ++i)
      EXPECT_NEAR(sent.durations_us[i], laid_out.durations_us[i], 1.0) << data_clock << " entry " << i;
  }
}

}  // namespace
