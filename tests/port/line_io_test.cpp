/*
 * Checks the line I/O against a fake machine that records port writes, status reads, interrupt
 * switching and counter calls in order. The fixture points machine_ops at the fakes and resets the
 * global masks, settings, rate and sample count. Tests then call compute_line_masks, sample_line
 * or transmit_samples and compare the event list, the sample buffer or the measured rate. Many
 * tests clear the events after compute_line_masks, because that call writes the idle level itself
 * and would add an entry in front of the ones under test.
 */
#include "port/line_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "model/sample_store.h"
#include "model/settings.h"
#include "support/field_window.h"
#include "port/machine_ops.h"

namespace {

// A recording machine: what the line I/O did, in order, with runs of
// identical status reads folded into one entry.
enum class Op { Read, Write, Disable, Enable, CounterNow, CounterFrequency };

// For a read, value stays 0, since the status returned is not recorded. times exceeds 1 only for
// folded reads.
struct Event {
  Op op;
  std::uint16_t port;
  std::uint8_t value;
  std::uint32_t times;
};

struct FakeMachine {
  std::vector<Event> events;
  // Must not be empty, because fake_read takes the read count modulo its size.
  std::vector<std::uint8_t> status_pattern{0};  // the status register cycles through these
  std::uint32_t reads = 0;
  std::int64_t frequency = 700000;
  // The difference is one tick per sample of a full store, so at the default frequency of 700000
  // the measured rate is exactly 700000 samples a second.
  std::int64_t counter_values[2] = {1000, 1000 + 1048576};  // t0, t1
  int counter_calls = 0;
};

FakeMachine* fake = nullptr;

void record(Op op, std::uint16_t port = 0, std::uint8_t value = 0) {
  // Folding compares the port alone, so reads that return different status values still join. Any
  // other operation in between starts a new entry, which lets a test prove that a run of reads was
  // not interrupted. Writes are not folded, so transmit tests see one event per write.
  if (op == Op::Read && !fake->events.empty() && fake->events.back().op == Op::Read &&
      fake->events.back().port == port) {
    ++fake->events.back().times;
    return;
  }
  fake->events.push_back({op, port, value, 1});
}

std::uint8_t fake_read(std::uint16_t port) {
  record(Op::Read, port);
  return fake->status_pattern[fake->reads++ % fake->status_pattern.size()];
}
void fake_write(std::uint16_t port, std::uint8_t value) { record(Op::Write, port, value); }
void fake_disable() { record(Op::Disable); }
void fake_enable() { record(Op::Enable); }
std::int64_t fake_counter_now() {
  record(Op::CounterNow);
  // Calls alternate between t0 and t1. A sampling makes two of them, so the next one starts at t0
  // again.
  return fake->counter_values[fake->counter_calls++ % 2];
}
std::int64_t fake_counter_frequency() {
  record(Op::CounterFrequency);
  return fake->frequency;
}

class LineIoTest : public testing::Test {
 protected:
  void SetUp() override {
    reset_settings();
    settings.Address = 0x3F8;
    // An unknown receive line keeps the old mask, and a failed measurement keeps the old rate.
    // Both globals need a known start or the result of an earlier test would show through.
    line_masks = LineMasks{0, 0, 0};
    reset_counter_frequency_cache();
    samples_per_second = 700000;
    sample_count = 0;
    fake = &machine_;
    machine_ops = MachineOps{fake_read, fake_write, fake_disable, fake_enable, fake_counter_now,
                             fake_counter_frequency};
  }
  void TearDown() override {
    machine_ops = kNullMachineOps;
    fake = nullptr;
  }

  std::vector<Event> writes() const {
    std::vector<Event> found;
    for (const Event& event : machine_.events) {
      if (event.op == Op::Write) found.push_back(event);
    }
    return found;
  }

  std::vector<std::uint8_t> written_values() const {
    std::vector<std::uint8_t> values;
    for (const Event& event : writes()) values.push_back(event.value);
    return values;
  }

  FakeMachine machine_;
};

// Bit 1 stands for DTR and bit 2 for RTS. idle holds the lines at +12 while nothing is sent, and
// toggle holds those that change with the signal. An inverted signal sets both: DTR inverted with
// RTS at -12 gives idle 1 and toggle 1.
struct MaskCase {
  std::int32_t dtr;
  std::int32_t rts;
  std::uint8_t idle;
  std::uint8_t toggle;
};

TEST_F(LineIoTest, TransmitLinesFollowEachLineModeAndIdleAtOnce) {
  const MaskCase cases[] = {
      {LINE_MINUS_12, LINE_MINUS_12, 0, 0},
      {LINE_PLUS_12, LINE_MINUS_12, 1, 0},
      {LINE_SIGNAL, LINE_MINUS_12, 0, 1},
      {LINE_INVERTED_SIGNAL, LINE_MINUS_12, 1, 1},
      {LINE_MINUS_12, LINE_PLUS_12, 2, 0},
      {LINE_MINUS_12, LINE_SIGNAL, 0, 2},
      {LINE_MINUS_12, LINE_INVERTED_SIGNAL, 2, 2},
      {LINE_SIGNAL, LINE_PLUS_12, 2, 1},
      {LINE_INVERTED_SIGNAL, LINE_INVERTED_SIGNAL, 3, 3},
      {LINE_PLUS_12, LINE_SIGNAL, 1, 2},
      {4, LINE_PLUS_12, 2, 0},   // an unknown mode leaves its line out
      {-1, 7, 0, 0},
  };
  for (const MaskCase& c : cases) {
    SCOPED_TRACE("DTR " + std::to_string(c.dtr) + ", RTS " + std::to_string(c.rts));
    settings.DTR = c.dtr;
    settings.RTS = c.rts;
    machine_.events.clear();
    compute_line_masks();
    EXPECT_EQ(line_masks.mcr_idle, c.idle);
    EXPECT_EQ(line_masks.mcr_toggle, c.toggle);
    // Exactly one event: the idle level goes out as soon as the masks are computed, without
    // waiting for a transmission.
    ASSERT_EQ(machine_.events.size(), 1u);
    EXPECT_EQ(machine_.events[0].op, Op::Write);
    EXPECT_EQ(machine_.events[0].port, 0x3FC);
    EXPECT_EQ(machine_.events[0].value, c.idle);
  }
}

TEST_F(LineIoTest, ReceiveMaskFollowsTheLineAndAnUnknownLineKeepsTheOldMask) {
  // The order of the cases matters. The last two are unknown lines and expect 0x40, the mask left
  // by RX_RI just before them.
  const struct {
    std::int32_t rx;
    std::uint8_t mask;
  } cases[] = {{RX_DCD, 0x80}, {RX_DSR, 0x20}, {RX_CTS, 0x10}, {RX_RI, 0x40}, {4, 0x40}, {-1, 0x40}};
  for (const auto& c : cases) {
    settings.RX = c.rx;
    compute_line_masks();
    EXPECT_EQ(line_masks.rx_mask, c.mask) << "RX " << c.rx;
  }
}

TEST_F(LineIoTest, RegisterPortsWrapAtSixteenBits) {
  settings.Address = 0xFFFE;
  machine_.status_pattern = {0x80};
  compute_line_masks();
  sample_line();
  ASSERT_GE(machine_.events.size(), 2u);
  // The control register is at 0xFFFE + 4 = 0x10002, which is 0x0002 in sixteen bits. The status
  // register, at offset 6, becomes 0x0004 in the same way.
  EXPECT_EQ(writes().front().port, 0x0002);
  for (const Event& event : machine_.events) {
    if (event.op == Op::Read) {
      EXPECT_EQ(event.port, 0x0004);
    }
  }
}

TEST_F(LineIoTest, SamplesAreDarkWhereverAReceiveBitIsSet) {
  settings.RX = RX_DSR;
  // With DSR the mask is 0x20. 0xDF has every bit except that one and must be light, while 0x30
  // has another bit beside it and must still be dark.
  machine_.status_pattern = {0x20, 0xDF, 0xFF, 0x00, 0x30};
  sample_line();
  EXPECT_EQ(sample_count, kSampleCapacity);
  const std::uint8_t expected[] = {kDark, kLight, kDark, kLight, kDark};
  // 104857 leaves remainder 2 when divided by 5, so the steps visit pattern places 0, 2, 4, 1, 3
  // and cover all five without checking a million samples.
  for (std::uint32_t i = 0; i < kSampleCapacity; i += 104857) {
    ASSERT_EQ(SampleBuffer[i], expected[i % 5]) << "sample " << i;
  }
  EXPECT_EQ(SampleBuffer[kSampleCapacity - 1], expected[(kSampleCapacity - 1) % 5]);
}

TEST_F(LineIoTest, AnUnknownLineWithNoMaskYetSamplesOnlyLight) {
  settings.RX = 4;
  machine_.status_pattern = {0xFF};
  // Filled with the opposite value first, so that the light samples counted below must have been
  // written by this sampling.
  std::fill(SampleBuffer, SampleBuffer + kSampleCapacity, kDark);
  sample_line();
  EXPECT_EQ(std::count(SampleBuffer, SampleBuffer + kSampleCapacity, kLight),
            static_cast<std::ptrdiff_t>(kSampleCapacity));
}

struct TransmitCase {
  const char* what;
  std::int32_t dtr;
  std::int32_t rts;
  bool inverted;
  std::vector<std::uint8_t> expected;  // one write per sample of {0, 128, 0}, then the idle write
};

TEST_F(LineIoTest, EachSampleIsOneControlWriteAndTheLinesEndIdle) {
  // A light sample is sent as idle with the toggle bits flipped, a dark one as idle. TxInverted
  // swaps the two. In the first case idle is 2 and toggle is 1, so light, dark, light gives 3, 2,
  // 3, and the closing idle write gives 2.
  const TransmitCase cases[] = {
      {"DTR signal, RTS +12", LINE_SIGNAL, LINE_PLUS_12, false, {3, 2, 3, 2}},
      {"both inverted", LINE_INVERTED_SIGNAL, LINE_INVERTED_SIGNAL, false, {0, 3, 0, 3}},
      {"DTR signal, TxInverted", LINE_SIGNAL, LINE_MINUS_12, true, {0, 1, 0, 0}},
      {"RTS inverted, TxInverted", LINE_MINUS_12, LINE_INVERTED_SIGNAL, true, {2, 0, 2, 2}},
      {"no signal line", LINE_PLUS_12, LINE_MINUS_12, false, {1, 1, 1, 1}},
  };
  for (const TransmitCase& c : cases) {
    SCOPED_TRACE(c.what);
    settings.DTR = c.dtr;
    settings.RTS = c.rts;
    settings.TxInverted = c.inverted ? 1 : 0;
    compute_line_masks();
    SampleBuffer[0] = kLight;
    SampleBuffer[1] = kDark;
    SampleBuffer[2] = kLight;
    sample_count = 3;
    machine_.events.clear();
    transmit_samples();
    EXPECT_EQ(written_values(), c.expected);
    for (const Event& event : machine_.events) EXPECT_EQ(event.port, 0x3FC);
  }
}

TEST_F(LineIoTest, TxInvertedTakesEveryNonZeroSampleAsLight) {
  settings.DTR = LINE_SIGNAL;
  settings.TxInverted = 1;
  compute_line_masks();
  // The value 1 lacks the top bit that kDark has. A test of that bit alone would send it as zero
  // and give 0, 1, 0, 0.
  SampleBuffer[0] = 1;
  SampleBuffer[1] = 255;
  SampleBuffer[2] = 0;
  sample_count = 3;
  machine_.events.clear();
  transmit_samples();
  EXPECT_EQ(written_values(), (std::vector<std::uint8_t>{1, 1, 0, 0}));
}

TEST_F(LineIoTest, TransmitSendsAtMostTheWholeStore) {
  settings.DTR = LINE_SIGNAL;
  compute_line_masks();
  // An empty store still gets its closing idle write. Counts above the capacity are cut to it, and
  // with UINT32_MAX even adding 1 to the count would wrap to 0.
  const struct {
    std::uint32_t count;
    std::size_t writes;
  } cases[] = {{0, 1}, {kSampleCapacity, kSampleCapacity + 1}, {kSampleCapacity + 1, kSampleCapacity + 1},
               {UINT32_MAX, kSampleCapacity + 1}};
  std::fill(SampleBuffer, SampleBuffer + kSampleCapacity, kLight);
  for (const auto& c : cases) {
    sample_count = c.count;
    machine_.events.clear();
    transmit_samples();
    const std::vector<std::uint8_t> values = written_values();
    ASSERT_EQ(values.size(), c.writes) << "sample_count " << c.count;
    EXPECT_EQ(values.back(), 0);  // idle
    if (c.writes > 1) {
      EXPECT_EQ(values.front(), 1);
    }
  }
}

struct RateCase {
  std::int64_t frequency;
  std::int64_t t0;
  std::int64_t t1;
  bool accepted;
};

TEST_F(LineIoTest, OnlyARateStrictlyInsideTheWindowReplacesTheOldOne) {
  constexpr std::int64_t kN = kSampleCapacity;
  // The rate is frequency times kN divided by t1 - t0, so with kN ticks elapsed it equals the
  // frequency. That makes 200000 and 900000 land exactly on the excluded limits. The 10 MHz case
  // elapses 14,979,657 ticks, which again gives about 700000. The last case has a difference that
  // does not fit in 64 signed bits.
  const RateCase cases[] = {
      {700000, 5, 5 + kN, true},
      {200001, 0, kN, true},
      {899999, 0, kN, true},
      {200000, 0, kN, false},
      {900000, 0, kN, false},
      {10000000, 100, 100 + kN * 10000000 / 700000, true},
      {700000, 50, 50, false},        // no time passed
      {700000, 50, 50 - kN, false},   // the counter ran backwards
      {0, 0, kN, false},              // no counter
      {700000, INT64_MIN, INT64_MAX, false},
  };
  for (const RateCase& c : cases) {
    SCOPED_TRACE("frequency " + std::to_string(c.frequency) + ", t0 " + std::to_string(c.t0) + ", t1 " +
                 std::to_string(c.t1));
    vantrel_test::FieldWindow log;
    reset_counter_frequency_cache();
    machine_.frequency = c.frequency;
    machine_.counter_values[0] = c.t0;
    machine_.counter_values[1] = c.t1;
    machine_.counter_calls = 0;
    // A value outside the accepted window, so it cannot be mistaken for a fresh measurement when
    // it survives.
    samples_per_second = 123456;
    sample_count = 7;
    sample_line();
    if (c.accepted) {
      // Worked out only for accepted cases, since t1 - t0 would overflow for the INT64_MIN to
      // INT64_MAX case.
      const double expected_rate = static_cast<double>(c.frequency) * kN / static_cast<double>(c.t1 - c.t0);
      EXPECT_FLOAT_EQ(samples_per_second, static_cast<float>(expected_rate));
      EXPECT_EQ(log.log(), "");
    } else {
      EXPECT_EQ(samples_per_second, 123456.0f);
      EXPECT_EQ(log.log(), "microsecond timer failure! using old value...\r\n");
    }
    // The samples count as taken even when their timing is rejected.
    EXPECT_EQ(sample_count, kSampleCapacity);
  }
}

TEST_F(LineIoTest, TheCounterFrequencyIsAskedOnceOverTwoSamplings) {
  sample_line();
  sample_line();
  int asked = 0;
  for (const Event& event : machine_.events) asked += event.op == Op::CounterFrequency ? 1 : 0;
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(samples_per_second, 700000.0f);
}

TEST_F(LineIoTest, AZeroFrequencyIsAskedAgainNextTime) {
  machine_.frequency = 0;
  sample_line();
  machine_.frequency = 700000;
  sample_line();
  int asked = 0;
  for (const Event& event : machine_.events) asked += event.op == Op::CounterFrequency ? 1 : 0;
  // Zero is not cached, so a counter that starts working later is picked up.
  EXPECT_EQ(asked, 2);
}

TEST_F(LineIoTest, TheTimedRegionHoldsOnlyTheStatusReads) {
  const struct {
    bool disable;
    std::vector<Op> order;
  } cases[] = {
      {true, {Op::CounterFrequency, Op::Write, Op::CounterNow, Op::Disable, Op::Read, Op::CounterNow, Op::Enable}},
      {false, {Op::CounterFrequency, Op::Write, Op::CounterNow, Op::Read, Op::CounterNow}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.disable ? "DisableInterrupts" : "interrupts on");
    settings.DisableInterrupts = c.disable ? 1 : 0;
    reset_counter_frequency_cache();
    machine_.events.clear();
    sample_line();
    std::vector<Op> order;
    for (const Event& event : machine_.events) order.push_back(event.op);
    EXPECT_EQ(order, c.order);
    for (const Event& event : machine_.events) {
      if (event.op == Op::Read) {
        // One folded entry with the full count shows that nothing else happened between the first
        // and the last read.
        EXPECT_EQ(event.times, kSampleCapacity);
        EXPECT_EQ(event.port, 0x3FE);
      }
    }
  }
}

TEST_F(LineIoTest, TransmitNeverTouchesInterrupts) {
  settings.DisableInterrupts = 1;
  settings.DTR = LINE_SIGNAL;
  compute_line_masks();
  sample_count = 100;
  // Drops the idle write of compute_line_masks, so that what remains comes from transmit_samples
  // alone.
  machine_.events.clear();
  transmit_samples();
  for (const Event& event : machine_.events) EXPECT_EQ(event.op, Op::Write);
}

}  // namespace
