#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "app/main_window_controls.h"
#include "model/sample_store.h"
#include "model/settings.h"
#include "playback/playback.h"
#include "play_window.h"
#include "port/machine_ops.h"
#include "support/test_env.h"
#include "app/window_codes.h"

namespace {

using playback_test::PlayWindowTest;
using vantrel_test::file_exists;
using vantrel_test::read_file;

constexpr const char* kDump = "ir_data.reconstruct.raw";
constexpr std::uint16_t kControlRegister = 0x3f8 + 4;

// Every control-register write, in order; the other operations do nothing.
std::vector<std::pair<std::uint16_t, std::uint8_t>> writes;

const MachineOps kRecordingMachine{
    [](std::uint16_t) -> std::uint8_t { return 0; },
    [](std::uint16_t port, std::uint8_t value) { writes.emplace_back(port, value); },
    [] {},
    [] {},
    []() -> std::int64_t { return 0; },
    []() -> std::int64_t { return 10000000; },
};

struct LineRun {
  std::uint8_t value;
  std::size_t length;
  bool operator==(const LineRun&) const = default;
};

void PrintTo(const LineRun& run, std::ostream* out) { *out << int{run.value} << " x" << run.length; }

class PlayCommandTest : public PlayWindowTest {
 protected:
  void SetUp() override {
    PlayWindowTest::SetUp();
    machine_ops = kRecordingMachine;
    writes.clear();
    writes.reserve(kSampleCapacity + 2);
    settings.Address = 0x3f8;
    settings.DTR = LINE_SIGNAL;  // idle 0, light 1
  }
  void TearDown() override {
    EXPECT_EQ(window->text(control::kLog), "");  // playback logs nothing
    PlayWindowTest::TearDown();
  }

  // The control-register writes as runs of equal values.
  static std::vector<LineRun> line_runs() {
    std::vector<LineRun> result;
    for (const auto& [port, value] : writes) {
      EXPECT_EQ(port, kControlRegister);
      if (result.empty() || result.back().value != value) result.push_back({value, 0});
      ++result.back().length;
    }
    return result;
  }
};

TEST_F(PlayCommandTest, SendsEveryCopyWithItsPause) {
  select_new_button("Power", "1");
  window->type(control::kFiller, "35000");
  window->type(control::kDataClock, "1000");
  window->type(control::kPacketCount, "2");
  play_selected_button(*window);

  EXPECT_EQ(sample_count, 701u + 17500u + 701u + 17500u);
  EXPECT_EQ(read_file(kDump).size(), 18902u);  // rewritten before the last pause
  // The idle write of the line masks, two copies, the closing idle write.
  std::vector<LineRun> expected{{0, 1}};
  for (int copy = 0; copy < 2; ++copy) {
    expected.push_back({1, 10});
    expected.push_back({0, 11});
    for (int period = 0; period < 34; ++period) {
      expected.push_back({1, 9});
      expected.push_back({0, 11});
    }
    expected.back().length += 17500;
  }
  expected.back().length += 1;
  EXPECT_EQ(line_runs(), expected);
  EXPECT_EQ(window->text(control::kButtonName), "Power");
  EXPECT_EQ(window->text(control::kButtonCode), "1");
}

TEST_F(PlayCommandTest, CarrierIsTheWholeNumberPartOfTheFillerField) {
  select_new_button("Long", "1");
  window->type(control::kFiller, "36000.50");
  window->type(control::kDataClock, "10.00");  // a 70,000-sample mark
  window->type(control::kPacketCount, "1");
  play_selected_button(*window);

  std::vector<std::size_t> rising;
  for (std::size_t i = 1; i < writes.size(); ++i)
    if (writes[i].second == 1 && writes[i - 1].second == 0) rising.push_back(i);
  ASSERT_GT(rising.size(), 3000u);
  const double period = static_cast<double>(rising.back() - rising.front()) / static_cast<double>(rising.size() - 1);
  EXPECT_NEAR(700000.0 / period, 36000.0, 36.0);
}

TEST_F(PlayCommandTest, PlaysTheStoredCodeBetweenPrefixAndSuffix) {
  select_new_button("Mute", "0");
  window->type(control::kButtonCode, "1111");  // typed, never stored
  window->type(control::kPrefix, "1");
  window->type(control::kSuffix, "1");
  window->type(control::kDataClock, "1000");  // Filler empty: no carrier, a mark is light throughout
  window->type(control::kPacketCount, "1");
  play_selected_button(*window);
  EXPECT_EQ(window->text(control::kButtonCode), "0");
  EXPECT_EQ(line_runs(), (std::vector<LineRun>{{0, 1}, {1, 701}, {0, 700}, {1, 700}, {0, 17501}}));

  // With no button selected only the prefix and the suffix are played.
  window->list_select(control::kButtonList, -1);
  writes.clear();
  play_selected_button(*window);
  EXPECT_EQ(window->text(control::kButtonName), "");
  EXPECT_EQ(window->text(control::kButtonCode), "");
  EXPECT_EQ(line_runs(), (std::vector<LineRun>{{0, 1}, {1, 1401}, {0, 17501}}));
}

// The code field shows 511 characters of a longer code; cutting the code
// there would send another signal than the one stored.
TEST_F(PlayCommandTest, ACodeLongerThanTheFieldShowsIsPlayedWhole) {
  select_new_button("Long", (std::string(600, '0') + "1").c_str());
  window->type(control::kDataClock, "700000");  // a bit a sample
  window->type(control::kPacketCount, "1");
  play_selected_button(*window);
  EXPECT_EQ(window->text(control::kButtonCode), std::string(511, '0'));
  // The first bit lasts two samples; the mark comes after all 600 dark bits.
  EXPECT_EQ(line_runs(), (std::vector<LineRun>{{0, 1 + 601}, {1, 1}, {0, 17501}}));
}

// A whole press stored in its compact form: 3000 dark bits, then a mark. With
// the adaptive analysis on it plays whole; without it the groups' expansion
// would pass 1023 characters, so they stay text and play as it defines.
// Also in a remote with a repeat code, where the key goes first and the
// repeat code after it for the further copies.
TEST_F(PlayCommandTest, ACompactCodeOfMoreThan1023BitsPlaysWholeWithTheAdaptiveAnalysis) {
  const std::string code = "[500:0][500:0][500:0][500:0][500:0][500:0]1";
  struct Case {
    std::uint8_t adaptive;
    const char* repeat_code;
    std::vector<LineRun> runs;
  };
  const Case cases[] = {
      {1, "", {{0, 1 + 3001}, {1, 1}, {0, 17501}}},
      {1, "01", {{0, 1 + 3001}, {1, 1}, {0, 17501}}},
      // The text is 43 characters, of which only the final "1" is a mark.
      {0, "", {{0, 1 + 43}, {1, 1}, {0, 17501}}},
  };
  for (const Case& c : cases) {
    settings.Adaptive = c.adaptive;
    writes.clear();
    select_new_button("Press", code.c_str());
    window->type(control::kDataClock, "700000");  // a bit a sample
    window->type(control::kPacketCount, "1");
    window->type(control::kRepeatCode, c.repeat_code);
    play_selected_button(*window);
    EXPECT_EQ(line_runs(), c.runs) << "Adaptive=" << int{c.adaptive} << " RepeatCode=" << c.repeat_code;
  }
}

TEST_F(PlayCommandTest, EmptyCodeSendsOnlyThePauses) {
  window->type(control::kFiller, "35000");
  window->type(control::kDataClock, "1000");
  window->type(control::kPacketCount, "3");
  play_selected_button(*window);
  EXPECT_EQ(sample_count, 3u * 17500u);
  EXPECT_EQ(read_file(kDump), std::string(2 * 17500, static_cast<char>(kDark)));
  EXPECT_EQ(line_runs(), (std::vector<LineRun>{{0, 1 + 3 * 17500 + 1}}));
}

TEST_F(PlayCommandTest, FullBufferSendsExactlyTheCapacity) {
  select_new_button("Stuck", "10");
  window->type(control::kFiller, "35000");
  // DataClock empty: the first bit never ends; the largest count still returns at once.
  window->type(control::kPacketCount, "2147483647");
  play_selected_button(*window);
  EXPECT_EQ(sample_count, kSampleCapacity);
  EXPECT_EQ(writes.size(), 1 + kSampleCapacity + 1);
  EXPECT_EQ(read_file(kDump).size(), kSampleCapacity);
}

class PacketCountTest : public PlayCommandTest, public testing::WithParamInterface<const char*> {};

TEST_P(PacketCountTest, NoCopiesOnlyIdlesTheLines) {
  settings.RTS = LINE_PLUS_12;  // idle 2: the two writes are the idle level, not merely zero
  select_new_button("Power", "1");
  window->type(control::kFiller, "35000");
  window->type(control::kDataClock, "1000");
  window->type(control::kPacketCount, GetParam());
  sample_count = 500;  // a capture's samples are not sent
  play_selected_button(*window);
  EXPECT_EQ(sample_count, 0u);
  EXPECT_EQ(line_runs(), (std::vector<LineRun>{{2, 2}}));
  EXPECT_FALSE(file_exists(kDump));
}

// Empty, zero, a sign, a letter, and 2^32 - 1, which is -1 as a signed count.
INSTANTIATE_TEST_SUITE_P(Texts, PacketCountTest,
                         testing::Values("", "0", "-3", "x5", "4294967295"));

}  // namespace
