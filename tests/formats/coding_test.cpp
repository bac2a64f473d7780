// Signals as codes at one time unit for the whole remote, and back: the
// units, the names, what is left out, and the round trips of every format.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/format_codec.h"
#include "formats/remote_coding.h"
#include "irp/protocol_engine.h"
#include "signal/code_layout.h"
#include "support/test_env.h"
#include "text/cp1251.h"

namespace {

bool keeps_microseconds(const FormatCodec& codec) {
  for (const char* name : {"broadlink", "broadlink-hex", "smartir", "globalcache", "tasmota", "irdb"})
    if (codec.name == std::string(name)) return false;
  return true;
}

using vantrel_test::read_file;
using vantrel_test::source_path;

constexpr double kSamplesPerSecond = 700000;
constexpr double kPauseUs = kCopyPauseMs * 1000;

std::string fixture(const std::string& name) { return source_path("tests/data/formats/" + name); }

SignalRemote read_remote(const std::string& name, const char* codec) {
  SignalFile file;
  std::string error;
  EXPECT_TRUE(find_codec(codec)->read(read_file(fixture(name)), file, error)) << name << ": " << error;
  return file.remotes.empty() ? SignalRemote{} : file.remotes.front();
}

Remote coded(const SignalRemote& remote, std::vector<std::string>* notes_out = nullptr) {
  std::vector<std::string> notes;
  Result<Remote> out = code_remote(remote, notes);
  EXPECT_TRUE(out.ok()) << (out.ok() ? "" : out.message());
  if (notes_out) *notes_out = notes;
  return out.ok() ? out.value() : Remote{};
}

TimingSequence sequence_of(const std::vector<std::uint32_t>& durations) {
  TimingSequence sequence{};
  for (std::size_t i = 0; i < durations.size(); ++i) timing_append(sequence, i % 2 == 0, durations[i]);
  return sequence;
}

SignalButton button(const std::string& name, const std::vector<std::uint32_t>& durations) {
  SignalButton b(name);
  b.signal.intro = sequence_of(durations);
  b.signal.repeat = b.signal.intro;
  b.signal.carrier_hz = 38000;
  return b;
}

bool contains(const std::vector<std::string>& notes, const std::string& text) {
  return std::any_of(notes.begin(), notes.end(), [&](const std::string& n) { return n.find(text) != std::string::npos; });
}

TEST(RemoteCoding, ALircRemoteBecomesCodesAtItsUnitWithItsRepeatCode) {
  const Remote remote = coded(read_remote("nec.conf", "lirc"));
  const double unit_us = 1e6 / std::atof(remote.data_clock.c_str());
  EXPECT_NEAR(unit_us, 562.5, 1);
  EXPECT_EQ(remote.filler, "38000.00");
  EXPECT_EQ(remote.packet_count, "2");  // min_repeat 1: the frame and one more
  EXPECT_EQ(remote.model, "tv_nec");
  ASSERT_EQ(remote.buttons.size(), 4u);
  // 16 units of header mark, 8 of space, then 0x20DF's bits least significant first...
  EXPECT_EQ(remote.buttons[0].code.substr(0, 32), "11111111111111110000000010101000");
  // ...and the gap less the pause that play adds after every copy: 40020 - 25000 us.
  const std::string& code = remote.buttons[0].code;
  const std::size_t zeros = code.size() - 1 - code.find_last_of('1');
  EXPECT_EQ(zeros, static_cast<std::size_t>(std::lround((40020 - kPauseUs) / unit_us)));
  // The NEC repeat frame: 16 units of mark, 4 of space, one mark, its gap less the pause.
  EXPECT_EQ(remote.repeat_code.substr(0, 22), "1111111111111111000010");
  EXPECT_EQ(remote.repeat_code.size(), 21 + std::lround((96190 - kPauseUs) / unit_us));
}

TEST(RemoteCoding, NamesAreMadeFitForTheTableAndEachRenameIsLogged) {
  const std::vector<std::uint32_t> frame{1690, 560, 560, 1690, 560, 30000};
  const struct {
    std::string given;  // UTF-8
    std::string kept;   // UTF-8
    const char* why;    // nullptr: kept as it is
  } cases[] = {
      {"Power", "Power", nullptr},
      {"Громкость +", "Громкость +", nullptr},
      {"Power", "Power (2)", "the name is taken"},
      {"A=B", "A-B", "\"=\""},
      {std::string(70, 'x'), std::string(63, 'x'), "more than 63 characters"},
      {"音量", "__", "characters that code page 1251 lacks"},
      {"Tab\there", "Tab_here", "control characters"},
      {"  ", "Button 8", "nothing of it is left"},
  };
  SignalRemote remote;
  for (const auto& c : cases) remote.buttons.push_back(button(c.given, frame));
  std::vector<std::string> notes;
  const Remote result = coded(remote, &notes);
  ASSERT_EQ(result.buttons.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cp1251_to_utf8(result.buttons[i].name), cases[i].kept);
    if (cases[i].why) {
      EXPECT_TRUE(contains(notes, cases[i].why)) << cases[i].given;
    }
  }
  EXPECT_EQ(notes.size(), std::size(cases) - 2);
}

TEST(RemoteCoding, ButtonsThatFitNoCommonUnitAreLeftOutByName) {
  const std::vector<std::uint32_t> nec{9000, 4500, 560, 560, 560, 1690, 560, 100000};
  SignalRemote remote;
  remote.buttons = {button("One", nec), button("Two", nec), button("Three", nec)};
  // Short marks and spaces that need a unit near 33 us, at which the others pass 1023 characters.
  std::vector<std::uint32_t> odd{100, 130, 100, 170, 100, 30000};
  std::vector<std::uint32_t> long_one;
  for (int i = 0; i < 401; ++i) long_one.push_back(1690);  // 1203 characters at 562.5 us
  remote.buttons.push_back(button("Odd", odd));
  remote.buttons.push_back(button("Long", long_one));
  std::vector<std::string> notes;
  const Remote result = coded(remote, &notes);
  EXPECT_NEAR(1e6 / std::atof(result.data_clock.c_str()), 562.5, 2);
  ASSERT_EQ(result.buttons.size(), 3u);
  EXPECT_TRUE(contains(notes, "left out \"Odd\": its marks and spaces are no multiples of")) << notes.front();
  EXPECT_TRUE(contains(notes, "left out \"Long\": longer than 1023 characters"));

  SignalRemote empty;
  const Result<Remote> none = code_remote(empty, notes);
  EXPECT_FALSE(none.ok());
  EXPECT_EQ(none.message(), "holds no button");
}

// Every mark and space of a frame within one bit period, or within 1 % of a
// long one: the adapter plays a whole number of samples a bit, so at 700000
// samples a second a run of a hundred bits of 141 us drifts by nearly a bit.
// A final gap comes back never closer than the pause that play adds after
// every copy, and a frame that ends on its last mark with a gap of at least it.
void expect_same_frame(const TimingSequence& expected, const TimingSequence& actual, double unit_us,
                       const std::string& what) {
  const bool gap_added = expected.count() % 2 == 1 && actual.count() == expected.count() + 1;
  if (gap_added) {
    EXPECT_GE(actual.durations_us[expected.count()], kPauseUs - unit_us) << what;
  }
  ASSERT_EQ(actual.count(), expected.count() + (gap_added ? 1 : 0)) << what;
  for (std::uint32_t i = 0; i < expected.count(); ++i) {
    const bool gap = i + 1 == expected.count() && i % 2 == 1;
    const double want = gap ? std::max<double>(expected.durations_us[i], kPauseUs) : expected.durations_us[i];
    EXPECT_NEAR(actual.durations_us[i], want, std::max(unit_us, 0.01 * want)) << what << ", entry " << i;
  }
}

const TimingSequence& key_frame(const Signal& signal) { return signal.intro.count() > 0 ? signal.intro : signal.repeat; }

// An air conditioner's press of two parts, more bits than a code text holds,
// keeps the compact long form and plays back whole; a short button beside it
// keeps plain bits; a press too long even for the long form
// is left out, or refused when it is all there is, by name.
TEST(RemoteCoding, APressLongerThanACodeTextKeepsTheCompactLongForm) {
  auto part = [](int bits, std::vector<std::uint32_t>& into) {
    into.insert(into.end(), {9000, 4500});
    for (int i = 0; i < bits; ++i) into.insert(into.end(), {560u, i % 3 == 0 || i % 7 == 0 ? 1690u : 560u});
    into.push_back(560);
  };
  std::vector<std::uint32_t> press;
  part(300, press);
  press.push_back(20000);
  part(300, press);
  press.push_back(100000);
  std::vector<std::uint32_t> noise;  // 3, 4 and 5 units of 562.5 us: some 18,000 bits
  for (int i = 0; i < 4501; ++i) noise.push_back(i % 3 == 0 ? 1690 : (i * 7) % 5 < 2 ? 2250 : 2810);
  noise.push_back(100000);
  const std::vector<std::uint32_t> nec{9000, 4500, 560, 560, 560, 1690, 560, 100000};

  SignalRemote remote;
  remote.buttons = {button("Power", nec), button("Climate", press), button("Noise", noise)};
  std::vector<std::string> notes;
  const Remote result = coded(remote, &notes);
  ASSERT_EQ(result.buttons.size(), 2u);
  EXPECT_EQ(result.buttons[0].code.find_first_not_of("01"), std::string::npos) << result.buttons[0].code;
  EXPECT_LE(result.buttons[1].code.size(), 1023u);
  EXPECT_NE(result.buttons[1].code.find('['), std::string::npos) << result.buttons[1].code;
  EXPECT_TRUE(contains(notes, "left out \"Noise\": longer than 1023 characters at ")) << notes.front();
  EXPECT_TRUE(contains(notes, " us, even in a long code's compact form")) << notes.front();

  const Result<SignalRemote> played = signal_remote_from_codes(result, kSamplesPerSecond, notes);
  ASSERT_TRUE(played.ok()) << played.message();
  const double unit_us = 1e6 / std::atof(result.data_clock.c_str());
  expect_same_frame(sequence_of(nec), played->buttons.at(0).signal.intro, unit_us, "Power");
  expect_same_frame(sequence_of(press), played->buttons.at(1).signal.intro, unit_us, "Climate");

  SignalRemote too_long;
  too_long.buttons = {button("Noise", noise)};
  const Result<Remote> refused = code_remote(too_long, notes);
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.message().find("\"Noise\""), std::string::npos) << refused.message();
}

std::string up_to_last_mark(const std::string& code) { return code.substr(0, code.find_last_of('1') + 1); }

// Whether one gap for the whole remote spaces every button's copies as its
// code does: the codes end in as many zeros, or last as long.
bool one_gap_fits(const Remote& remote) {
  auto zeros = [](const RemoteButton& b) { return b.code.size() - up_to_last_mark(b.code).size(); };
  auto same = [&](auto measure) {
    return std::all_of(remote.buttons.begin(), remote.buttons.end(),
                       [&](const RemoteButton& b) { return measure(b) == measure(remote.buttons.front()); });
  };
  return same(zeros) || same([](const RemoteButton& b) { return b.code.size(); });
}

// Which signals of a Flipper file are written as a protocol, in order.
std::vector<bool> parsed_signals(const std::string& text) {
  std::vector<bool> parsed;
  for (std::size_t at = text.find("\nname: "); at != std::string::npos;) {
    const std::size_t next = text.find("\nname: ", at + 1);
    parsed.push_back(text.substr(at, next - at).find("\ntype: parsed\n") != std::string::npos);
    at = next;
  }
  return parsed;
}

struct RoundTrip {
  const char* fixture;
  const char* codec;
  bool keeps_repeat;  // the format writes the frame repeated while held
};

class ImportExportTest : public testing::TestWithParam<RoundTrip> {};

// The codes as the adapter plays them, written in codec's format (into text) and read back.
SignalRemote through(const Remote& codes, const FormatCodec& codec, std::string* text_out = nullptr) {
  std::vector<std::string> notes;
  std::string error, text;
  const Result<SignalRemote> from_codes = signal_remote_from_codes(codes, kSamplesPerSecond, notes);
  EXPECT_TRUE(from_codes.ok()) << (from_codes.ok() ? "" : from_codes.message());
  const SignalRemote played = from_codes.ok() ? from_codes.value() : SignalRemote{};
  EXPECT_TRUE(codec.write(played, text, error)) << error;
  SignalFile again;
  EXPECT_TRUE(codec.read(text, again, error)) << codec.name << ": " << error << "\n" << text;
  if (text_out) *text_out = text;
  return again.remotes.empty() ? SignalRemote{} : again.remotes.front();
}

// A code of the adaptive analysis that expands past 1023 bits (an air
// conditioner's press in compact form) is exported whole as play sends it
// with the adaptive analysis on; without it, play sends nothing of it.
TEST(CodedExport, ALongCodeIsExportedAsPlaySendsIt) {
  Remote codes;
  codes.filler = "38000";
  codes.data_clock = "2000";
  // 700 bits of a mark and a space each, 1400 characters: 700 marks.
  codes.buttons.push_back({"power", "[350:a][350:a]0"});
  std::vector<std::string> notes;
  const Result<SignalRemote> played = signal_remote_from_codes(codes, kSamplesPerSecond, notes, true);
  ASSERT_TRUE(played.ok()) << played.message();
  EXPECT_EQ((played.value().buttons.at(0).signal.intro.count() + 1) / 2, 700u);
  EXPECT_FALSE(signal_remote_from_codes(codes, kSamplesPerSecond, notes, false).ok());
}

// The remote keeps one carrier, its Filler: each button comes back at it, and
// a button that had another is named in the log.
TEST_P(ImportExportTest, ImportThenExportGivesBackEveryMarkAndSpaceWithinABit) {
  const RoundTrip& trip = GetParam();
  const FormatCodec& codec = *find_codec(trip.codec);
  const SignalRemote original = read_remote(trip.fixture, trip.codec);
  std::vector<std::string> notes;
  const Remote codes = coded(original, &notes);
  const double unit_us = 1e6 / std::atof(codes.data_clock.c_str());
  const double filler_hz = std::atof(codes.filler.c_str());
  const SignalRemote back = through(codes, codec);
  ASSERT_EQ(back.buttons.size(), original.buttons.size());
  for (std::size_t i = 0; i < original.buttons.size(); ++i) {
    const Signal& want = original.buttons[i].signal;
    const Signal& got = back.buttons[i].signal;
    const std::string& name = original.buttons[i].name;
    expect_same_frame(key_frame(want), key_frame(got), unit_us, name);
    if (trip.keeps_repeat && want.intro.count() > 0 && !timing_equal(want.intro, want.repeat))
      expect_same_frame(want.repeat, got.repeat, unit_us, name + " repeat");
    EXPECT_NEAR(got.carrier_hz, filler_hz, 0.01 * filler_hz) << name;
    if (std::fabs(want.carrier_hz - filler_hz) > 0.02 * filler_hz) {
      EXPECT_TRUE(contains(notes, utf8_to_cp1251(name) + "\": its carrier of")) << name;
    }
  }
}

// What the engine says each button of codes sends, as the adapter plays it.
std::vector<std::string> decodings(const Remote& codes) {
  std::vector<std::string> notes, said;
  const Result<SignalRemote> from_codes = signal_remote_from_codes(codes, kSamplesPerSecond, notes);
  EXPECT_TRUE(from_codes.ok()) << (from_codes.ok() ? "" : from_codes.message());
  const SignalRemote played = from_codes.ok() ? from_codes.value() : SignalRemote{};
  for (const SignalButton& button : played.buttons) {
    ProtocolDecoding decoding{};
    decode_signal(button.signal, decoding);
    char text[128];
    format_decoding(decoding, text, sizeof text);
    said.emplace_back(text);
  }
  return said;
}

// What each format keeps of a code: mode2 and Pronto every duration; a
// lircd.conf one gap for the whole remote, so where the buttons' gaps differ
// the codes up to their last mark; a Flipper signal written as its protocol
// the protocol and its parameters, which come back as the protocol's own
// marks and spaces (at a unit of their own where the remote mixes protocols).
TEST_P(ImportExportTest, ExportThenImportGivesBackTheSameCodes) {
  const RoundTrip& trip = GetParam();
  const Remote codes = coded(read_remote(trip.fixture, trip.codec));
  const std::vector<std::string> sent = decodings(codes);
  for (const FormatCodec& codec : kFormatCodecs) {
    // Pronto keeps whole carrier periods (26 us at 38 kHz): the recorded raw
    // timings' unit is not told apart from a coarser one that nearly fits.
    if (trip.fixture == std::string("raw.conf") && codec.name == std::string("pronto")) continue;
    // Formats whose time quantum is coarser than a microsecond, or that hold
    // protocols only, are judged within their quantum by the round-trip tests.
    if (!keeps_microseconds(codec)) continue;
    std::string text;
    const Remote back = coded(through(codes, codec, &text));
    SCOPED_TRACE(std::string(trip.fixture) + " through " + codec.name);
    const bool lirc = codec.name == std::string("lirc"), flipper = codec.name == std::string("flipper");
    const std::vector<bool> parsed = flipper ? parsed_signals(text) : std::vector<bool>(codes.buttons.size());
    const bool any_parsed = std::find(parsed.begin(), parsed.end(), true) != parsed.end();
    if (!any_parsed) {
      EXPECT_NEAR(std::atof(back.data_clock.c_str()), std::atof(codes.data_clock.c_str()),
                  0.01 * std::atof(codes.data_clock.c_str()));
    }
    if (codec.name != std::string("mode2")) {  // mode2 holds no carrier
      EXPECT_NEAR(std::atof(back.filler.c_str()), std::atof(codes.filler.c_str()),
                  0.01 * std::atof(codes.filler.c_str()));
    }
    ASSERT_EQ(back.buttons.size(), codes.buttons.size());
    ASSERT_EQ(parsed.size(), codes.buttons.size());
    const std::vector<std::string> sent_back = decodings(back);
    for (std::size_t i = 0; i < codes.buttons.size(); ++i) {
      if (parsed[i]) {
        EXPECT_EQ(sent_back[i], sent[i]) << i;
      } else if (lirc && !one_gap_fits(codes)) {
        EXPECT_EQ(up_to_last_mark(back.buttons[i].code), up_to_last_mark(codes.buttons[i].code)) << i;
      } else {
        EXPECT_EQ(back.buttons[i].code, codes.buttons[i].code) << i;
      }
    }
    if (!lirc && !flipper) {
      EXPECT_EQ(back.repeat_code, codes.repeat_code);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, ImportExportTest,
                         testing::Values(RoundTrip{"nec.conf", "lirc", false}, RoundTrip{"rc5.conf", "lirc", false},
                                         RoundTrip{"rc6.conf", "lirc", false},
                                         RoundTrip{"pulse_distance.conf", "lirc", false},
                                         RoundTrip{"raw.conf", "lirc", false}, RoundTrip{"codes.txt", "pronto", true},
                                         RoundTrip{"flipper_tv.ir", "flipper", false},
                                         RoundTrip{"press.mode2", "mode2", true}),
                         [](const testing::TestParamInfo<RoundTrip>& param) {
                           std::string name = param.param.fixture;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
