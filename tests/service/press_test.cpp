// The live receiver's splitting and matching, over streams built from the
// protocol table the way a held remote sends them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "irp/protocol_engine.h"
#include "service/press_match.h"
#include "service/press_splitter.h"
#include "service/service_remotes.h"

namespace {

std::unique_ptr<Signal> encoded(const char* protocol, std::vector<std::string> parameters) {
  ProtocolParameters given{};
  for (const std::string& text : parameters) {
    const Result<ProtocolParameter> parameter = parse_parameter(text);
    EXPECT_TRUE(parameter) << parameter.message();
    if (parameter) given.items[given.count] = *parameter;
    ++given.count;
  }
  auto signal = std::make_unique<Signal>();
  const Status encoded = encode_protocol(protocol, given, *signal);
  EXPECT_TRUE(encoded) << encoded.message();
  return signal;
}

ServiceButton button(std::string name, std::unique_ptr<Signal> signal, bool by_protocol = true) {
  ServiceButton out;
  out.name = std::move(name);
  out.signal = std::move(signal);
  if (!by_protocol || !decode_signal(*out.signal, out.decoding)) out.decoding.protocol = nullptr;
  return out;
}

// A raw remote no protocol describes: four marks.
std::unique_ptr<Signal> odd_frame() {
  auto signal = std::make_unique<Signal>();
  signal_clear(*signal);
  for (std::uint32_t d : {3000u, 1000u, 500u, 1500u, 500u, 700u, 2000u, 60000u})
    timing_append(signal->intro, signal->intro.count() % 2 == 0, d);
  return signal;
}

std::vector<ServiceRemote> sample_remotes() {
  std::vector<ServiceRemote> remotes(2);
  remotes[0].name = "tv";
  remotes[0].buttons.push_back(button("Power", encoded("NEC1", {"D=4", "F=8"})));
  remotes[0].buttons.push_back(button("Mute", encoded("NEC1", {"D=4", "F=9"})));
  remotes[1].name = "amp";
  remotes[1].buttons.push_back(button("Volume+", encoded("RC5", {"D=16", "F=16"})));
  remotes[1].buttons.push_back(button("Odd", odd_frame(), false));
  return remotes;
}

// The stream of a button held through n frames, then silence.
void append_held(std::vector<std::uint32_t>& stream, const Signal& signal, int frames, std::uint32_t silence_us) {
  const TimingSequence* next = signal.intro.count() > 0 ? &signal.intro : &signal.repeat;
  for (int f = 0; f < frames; ++f) {
    const auto entries = timing_entries(*next);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const bool mark = i % 2 == 0;
      if (stream.size() % 2 == (mark ? 1u : 0u)) stream.back() += entries[i];
      else stream.push_back(entries[i]);
    }
    if (signal.repeat.count() > 0) next = &signal.repeat;
  }
  if (stream.size() % 2 == 0) stream.back() += silence_us;
  else stream.push_back(silence_us);
}

struct Line {
  std::string button;
  int repeat;
  bool operator==(const Line&) const = default;
  friend void PrintTo(const Line& line, std::ostream* out) { *out << line.button << " " << line.repeat; }
};

// Every press of the stream as reported: fed as a device delivers it, each
// space when the next mark comes, and the last silence as idle time.
std::vector<Line> receive(const std::vector<std::uint32_t>& stream, const std::vector<ServiceRemote>& remotes) {
  PressSplitter splitter;
  HoldCounter holds;
  std::vector<Line> lines;
  Press press{};
  auto report = [&] {
    const PressReport r = holds.note(press, match_press(press.durations_us, remotes));
    lines.push_back({r.button.found() ? remotes[r.button.remote].name + " " +
                                            remotes[r.button.remote].buttons[r.button.button].name
                                      : std::string("-"),
                     r.repeat});
  };
  for (std::size_t i = 0; i < stream.size(); ++i) {
    const bool mark = i % 2 == 0;
    if (!mark && splitter.idle(stream[i], press)) report();
    if (splitter.add(mark, stream[i], press)) report();
  }
  return lines;
}

TEST(PressSplitter, PartsAStreamAtSilencesAndKeepsTheClock) {
  PressSplitter splitter;
  Press press{};
  const std::uint32_t stream[] = {900, 450, 560, 40000, 900, 450, 560, 1000, 560, 200000};
  std::vector<std::vector<std::uint32_t>> presses;
  std::vector<std::uint64_t> starts, ends;
  for (std::size_t i = 0; i < std::size(stream); ++i)
    if (splitter.add(i % 2 == 0, stream[i], press)) {
      presses.emplace_back(press.durations_us.begin(), press.durations_us.end());
      starts.push_back(press.start_us);
      ends.push_back(press.end_us);
    }
  const std::vector<std::vector<std::uint32_t>> expected = {{900, 450, 560, kPressSilenceUs},
                                                            {900, 450, 560, 1000, 560, kPressSilenceUs}};
  EXPECT_EQ(presses, expected);
  EXPECT_EQ(starts, (std::vector<std::uint64_t>{0, 41910}));
  EXPECT_EQ(ends, (std::vector<std::uint64_t>{1910, 41910 + 3470}));
  EXPECT_EQ(splitter.now_us(), 41910u + 3470 + 200000);
  EXPECT_FALSE(splitter.receiving());
}

TEST(PressSplitter, AnIdleLineEndsAPressOnlyAfterTheSilence) {
  PressSplitter splitter;
  Press press{};
  EXPECT_FALSE(splitter.idle(kPressSilenceUs, press)) << "nothing received yet";
  EXPECT_FALSE(splitter.add(false, 5000, press)) << "a space before the first mark";
  EXPECT_FALSE(splitter.add(true, 9000, press));
  EXPECT_FALSE(splitter.add(false, 4500, press));
  EXPECT_FALSE(splitter.add(true, 560, press));
  EXPECT_FALSE(splitter.idle(kPressSilenceUs - 1, press));
  EXPECT_TRUE(splitter.receiving());
  ASSERT_TRUE(splitter.idle(kPressSilenceUs + 5000, press));
  EXPECT_EQ(std::vector<std::uint32_t>(press.durations_us.begin(), press.durations_us.end()),
            (std::vector<std::uint32_t>{9000, 4500, 560, kPressSilenceUs}));
  EXPECT_EQ(press.start_us, 5000u);
  // The device then reports that silence as a space: it ends nothing more.
  EXPECT_FALSE(splitter.add(false, kPressSilenceUs + 5000, press));
  EXPECT_FALSE(splitter.receiving());
}

TEST(PressSplitter, ABurstWithoutSilenceIsCutAtItsCapacityAndGoesOn) {
  PressSplitter splitter;
  Press press{};
  int cuts = 0;
  std::size_t longest = 0;
  for (int i = 0; i < 10 * static_cast<int>(kMaxPressEntries); ++i)
    if (splitter.add(i % 2 == 0, 500, press)) {
      ++cuts;
      EXPECT_TRUE(press.cut);
      EXPECT_EQ(press.durations_us.size() % 2, 1u) << "a cut press ends on its mark";
      longest = std::max(longest, press.durations_us.size());
    }
  EXPECT_GE(cuts, 9);
  EXPECT_LE(longest, kMaxPressEntries);
  EXPECT_EQ(splitter.now_us(), 500u * 10 * kMaxPressEntries);
}

TEST(PressMatch, ButtonsMatchByProtocolOrByTimings) {
  const auto remotes = sample_remotes();
  const struct {
    const char* what;
    std::unique_ptr<Signal> sent;
    const char* remote;
    const char* button;
  } cases[] = {
      {"NEC by its parameters", encoded("NEC1", {"D=4", "F=9"}), "tv", "Mute"},
      {"RC-5 with the other toggle", encoded("RC5", {"D=16", "F=16", "T=1"}), "amp", "Volume+"},
      {"a raw button by its timings", odd_frame(), "amp", "Odd"},
      {"a protocol no button sends", encoded("NEC1", {"D=5", "F=8"}), nullptr, nullptr},
      {"a neighbouring remote's timings", encoded("RC5", {"D=17", "F=16"}), nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint32_t> stream;
    append_held(stream, *c.sent, 1, 100000);
    stream.back() = kPressSilenceUs;
    const PressMatch match = match_press(stream, remotes);
    if (c.remote == nullptr) {
      EXPECT_FALSE(match.button.found());
      continue;
    }
    ASSERT_TRUE(match.button.found());
    EXPECT_EQ(remotes[match.button.remote].name, c.remote);
    EXPECT_EQ(remotes[match.button.remote].buttons[match.button.button].name, c.button);
  }
  // Stretched by 40 %, the raw frame is another signal.
  std::vector<std::uint32_t> stretched;
  append_held(stretched, *odd_frame(), 1, kPressSilenceUs);
  for (auto& d : stretched) d = d * 14 / 10;
  EXPECT_FALSE(match_press(stretched, remotes).button.found());
}

TEST(PressMatch, AHeldButtonCountsItsRepeatsAndANewPressStartsAgain) {
  const auto remotes = sample_remotes();
  std::vector<std::uint32_t> stream;
  append_held(stream, *remotes[0].buttons[0].signal, 4, 300000);   // Power held: a frame and three repeat frames
  append_held(stream, *remotes[0].buttons[0].signal, 1, 300000);   // pressed again
  append_held(stream, *remotes[1].buttons[0].signal, 3, 100000);   // RC-5 held: the frame three times
  append_held(stream, *remotes[0].buttons[1].signal, 2, 500000);   // straight on to Mute
  const std::vector<Line> expected = {{"tv Power", 0}, {"tv Power", 1},   {"tv Power", 2},   {"tv Power", 3},
                                      {"tv Power", 0}, {"amp Volume+", 0}, {"amp Volume+", 1}, {"amp Volume+", 2},
                                      {"tv Mute", 0},  {"tv Mute", 1}};
  EXPECT_EQ(receive(stream, remotes), expected);
}

TEST(PressMatch, AnUnknownPressBreaksNoHoldItDoesNotFollow) {
  const auto remotes = sample_remotes();
  std::vector<std::uint32_t> stream;
  // NEC's repeat frame alone, long after anything: nothing is held.
  const Signal& power = *remotes[0].buttons[0].signal;
  Signal repeat_only = power;
  repeat_only.intro.clear();
  append_held(stream, repeat_only, 1, 300000);
  append_held(stream, *encoded("NEC1", {"D=5", "F=8"}), 1, 300000);
  EXPECT_EQ(receive(stream, remotes), (std::vector<Line>{{"-", 0}, {"-", 0}}));
}

}  // namespace
