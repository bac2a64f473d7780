// Seeded random remotes through the optimise command, under every combination
// of the optimiser switches: the optimised codes expand back to the learned
// bits, and optimising again changes nothing.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "model/activity_log.h"
#include "notation/code_notation.h"
#include "notation/optimizer.h"
#include "notation_fixture.h"
#include "app/window_codes.h"

namespace {

using notation_test::NotationTest;

constexpr int kMaxLength = 1023;

struct Remote {
  std::vector<std::string> codes;
  std::string repeat_code;
};

struct Optimised {
  std::vector<std::string> codes;
  std::string prefix, suffix, repeat_code;
  bool operator==(const Optimised&) const = default;
};

class RemoteMaker {
 public:
  explicit RemoteMaker(unsigned seed) : random_(seed) {}

  Remote make() {
    Remote remote;
    const int buttons = chance(2) ? number(1, 8) : number(1, 256);
    if (chance(4))
      make_rc5(remote, buttons);
    else
      make_generic(remote, buttons);
    if (chance(20)) remote.codes[static_cast<std::size_t>(number(0, buttons - 1))] = chance(2) ? "" : std::string(static_cast<std::size_t>(number(1, 30)), '0');
    remote.repeat_code = bits(number(0, 60)) + std::string(static_cast<std::size_t>(number(0, 40)), '0');
    return remote;
  }

 private:
  int number(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool chance(int one_in) { return number(1, one_in) == 1; }

  std::string bits(int length) {
    std::string text;
    while (static_cast<int>(text.size()) < length) {
      const int room = length - static_cast<int>(text.size());
      if (chance(8))  // long runs, past what one group can count now and then
        text.append(static_cast<std::size_t>(number(1, std::min(room, 700))), chance(2) ? '1' : '0');
      else
        text += chance(2) ? '1' : '0';
    }
    return text;
  }

  static std::string frame(int address, int command, int toggle) {
    const int value = 0x3000 | toggle << 11 | address << 6 | command;
    std::string text = "1";
    for (int bit = 12; bit >= 0; --bit) text += (value >> bit & 1) != 0 ? "01" : "10";
    return text;
  }

  void make_rc5(Remote& remote, int buttons) {
    for (int i = 0; i < buttons; ++i) {
      std::string code = frame(number(0, 0x1F), number(0, 0x3F), 0);
      if (code.back() == '0' && chance(3))
        code.pop_back();
      else
        code.append(static_cast<std::size_t>(number(0, 12)), '0');
      remote.codes.push_back(code);
    }
    if (chance(5)) remote.codes.back() += "1";  // no frame: the generic steps run
  }

  // Codes that share a start and an end, then trailing zeros. Under pressure
  // the codes fill their slots, so that final zeros may have to be cut short.
  void make_generic(Remote& remote, int buttons) {
    const bool pressure = chance(6);
    const int most_zeros = pressure ? number(0, 300) : std::vector<int>{0, 4, 40, 200}[static_cast<std::size_t>(number(0, 3))];
    const std::string start = bits(number(0, 200));
    std::string end = bits(number(0, 100));
    if (!end.empty()) end.back() = '1';
    for (int i = 0; i < buttons; ++i) {
      const int zeros = number(0, most_zeros);
      const int room = kMaxLength - static_cast<int>(start.size() + end.size()) - 1 - (pressure ? zeros : most_zeros);
      std::string code = start + bits(number(0, std::max(room, 0))) + end;
      if (code.empty() || code.back() != '1') code += '1';
      code.append(static_cast<std::size_t>(std::min(zeros, kMaxLength - static_cast<int>(code.size()))), '0');
      remote.codes.push_back(code);
    }
  }

  std::mt19937 random_;
};

std::string without_final_zeros(std::string text) {
  while (!text.empty() && text.back() == '0') text.pop_back();
  return text;
}

std::size_t final_zeros(const std::string& code) {
  std::size_t zeros = 0;
  while (zeros + 1 < code.size() && code[code.size() - 1 - zeros] == '0') ++zeros;
  return zeros;
}

// Whether final zeros could be cut short at a slot's end, which makes a second
// run average other counts than the first.
bool final_zeros_may_be_cut(const std::vector<std::string>& codes) {
  std::size_t total = 0;
  for (const std::string& code : codes) total += final_zeros(code);
  const std::size_t average = (total + codes.size() / 2) / codes.size();
  for (const std::string& code : codes)
    if (code.size() - final_zeros(code) + average > static_cast<std::size_t>(kMaxLength)) return true;
  return false;
}

bool has_empty_or_zero_code(const std::vector<std::string>& codes) {
  for (const std::string& code : codes)
    if (code.find('1') == std::string::npos) return true;
  return false;
}

class OptimizerPropertyTest : public NotationTest {
 protected:
  void SetUp() override {
    NotationTest::SetUp();
    register_main_window(nullptr);  // the log stays quiet, so no message waits its millisecond
  }

  void optimise() {
    expand_all_codes(window);
    optimize_codes(window);
  }

  Optimised optimised() {
    return {codes(), field(control::kPrefix), field(control::kSuffix), field(control::kRepeatCode)};
  }

  void expect_expands_back(const Remote& remote, bool final_zeros_changed) {
    register_main_window(&window);
    const std::vector<std::string> now = codes();
    for (std::size_t i = 0; i < now.size(); ++i) {
      const std::string bits = expand(now[i]);
      if (final_zeros_changed)
        ASSERT_EQ(without_final_zeros(bits), without_final_zeros(remote.codes[i])) << "button " << i;
      else
        ASSERT_EQ(bits, remote.codes[i]) << "button " << i;
    }
    register_main_window(nullptr);
    char repeat[kCodeTextSize];
    if (rle_expand(field(control::kRepeatCode).c_str(), repeat) != 0) repeat[0] = '\0';
    EXPECT_EQ(repeat, remote.repeat_code);
  }
};

TEST_F(OptimizerPropertyTest, OptimisedCodesExpandBackAndStayPut) {
  constexpr int kRemotesPerSwitchSet = 3;
  RemoteMaker maker(20240611);
  for (int switch_set = 0; switch_set < 64; ++switch_set) {
    for (int r = 0; r < kRemotesPerSwitchSet; ++r) {
      const Remote remote = maker.make();
      SCOPED_TRACE("switch set " + std::to_string(switch_set) + ", remote " + std::to_string(r) + ", " +
                   std::to_string(remote.codes.size()) + " buttons");
      reset_settings();
      settings.RC5 = switch_set & 1;
      settings.Shortcut = switch_set >> 1 & 1;
      settings.FinalZeroes = switch_set >> 2 & 1;
      settings.PrefixSuffix = switch_set >> 3 & 1;
      settings.RLE = switch_set >> 4 & 1;
      settings.RLE_Shortcut = switch_set >> 5 & 1;
      load_codes(remote.codes);
      set_field(control::kPrefix, "");
      set_field(control::kSuffix, "");
      set_field(control::kRepeatCode, remote.repeat_code);

      optimise();
      const Optimised first = optimised();
      const bool became_rc5 = first.codes[0].rfind("RC5:", 0) == 0;
      ASSERT_NO_FATAL_FAILURE(expect_expands_back(remote, settings.FinalZeroes != 0 || became_rc5));

      if (has_empty_or_zero_code(remote.codes) || (settings.FinalZeroes && final_zeros_may_be_cut(remote.codes)))
        continue;
      optimise();
      ASSERT_EQ(optimised(), first);
    }
  }
}

}  // namespace
