#include "app/capture_worker.h"
#include "capture/capture_run.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "capture_fixtures.h"
#include "model/sample_store.h"
#include "model/settings.h"
#include "port/machine_ops.h"
#include "support/test_env.h"

using capture_test::CaptureWindowTest;
using capture_test::fill_samples;
using vantrel_test::file_exists;

TEST(Polarity, InvertsOnlyWhenTheZerosStrictlyOutnumberTheRest) {
  struct Case {
    std::uint32_t zeros;
    std::uint32_t count;
    bool inverted;
  } cases[] = {
      {kSampleCapacity, kSampleCapacity, true},  // a line that reads clear throughout
      {kSampleCapacity / 2, kSampleCapacity, false},
      {kSampleCapacity / 2 + 1, kSampleCapacity, true},
      {0, kSampleCapacity, false},
      {6, 10, true},  // only the valid samples count
      {5, 10, false},
      {kSampleCapacity / 2 + 1, kSampleCapacity + 100, true},
      {1, 0, false},
  };
  for (const Case& c : cases) {
    fill_samples(kDark);
    std::memset(SampleBuffer, kLight, c.zeros);
    sample_count = c.count;
    EXPECT_EQ(needs_inversion(), c.inverted) << c.zeros << " of " << c.count;
  }
}

TEST(Polarity, InversionSwapsTheLevelsOfTheValidSamples) {
  fill_samples(kDark);
  SampleBuffer[0] = kLight;
  SampleBuffer[1] = 7;
  sample_count = 3;
  invert_samples();
  EXPECT_EQ(SampleBuffer[0], kDark);
  EXPECT_EQ(SampleBuffer[1], kLight);
  EXPECT_EQ(SampleBuffer[2], kLight);
  EXPECT_EQ(SampleBuffer[3], kDark);
}

TEST(CpuSpeed, IsRewrittenWhenMoreThanATwentiethOffAndThePlausibleRange) {
  struct Case {
    std::int32_t cpu_speed;
    float rate;
    bool stale;
  } cases[] = {
      {700000, 735000.0f, false},  // 35000 is not above 36750
      {700000, 740000.0f, true},   // 40000 is above 37000
      {700000, 665000.0f, true},
      {0, 700000.0f, true},        // fresh settings
      {0, 100000.0f, false},
      {0, 100001.0f, true},
      {0, 2000000.0f, false},
      {0, 1999999.0f, true},
      {INT_MIN, 700000.0f, true},
      {INT_MAX, 700000.0f, true},
      {0, -700000.0f, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cpu_speed_is_stale(c.cpu_speed, c.rate), c.stale) << c.cpu_speed << " at " << c.rate;
}

namespace {

std::int64_t no_counter() { return 0; }
std::int64_t counter_frozen() { return 0; }

class NoCounterTest : public CaptureWindowTest {
 protected:
  void SetUp() override {
    CaptureWindowTest::SetUp();
    saved_ops_ = machine_ops;
    machine_ops.counter_frequency = no_counter;
    machine_ops.counter_now = counter_frozen;
  }
  void TearDown() override {
    machine_ops = saved_ops_;
    CaptureWindowTest::TearDown();
  }
  MachineOps saved_ops_{};
};

}  // namespace

TEST_F(NoCounterTest, WithoutAHighResolutionCounterNothingIsSampledOrWritten) {
  window().set_text(1027, "old text");
  settings.CPUspeed = 123;
  fill_samples(kDark);
  SampleBuffer[5] = kLight;
  EXPECT_EQ(capture_thread(window()), 0);
  EXPECT_EQ(log(), "ERROR: no high resolution timer found. sorry...\r\n");
  EXPECT_EQ(settings.CPUspeed, 123);
  EXPECT_EQ(SampleBuffer[5], kLight);
  for (const char* dump : {"ir_data.raw", "ir_data.ft.raw", "ir_data.env.raw", "vantrel.ini"})
    EXPECT_FALSE(file_exists(dump)) << dump;
}
