// The formats of home automation and of other tools, each on a fixture
// written from its public description: a file read, written and read again
// gives back every remote and button by name, and every mark and space
// within the format's own time quantum.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "formats/broadlink_code.h"
#include "formats/format_codec.h"
#include "formats/interchange_convert.h"
#include "formats/protocol_bridge.h"
#include "support/test_env.h"

namespace {

using vantrel_test::read_file;
using vantrel_test::source_path;

std::string fixture(const std::string& name) { return read_file(source_path("tests/data/formats/" + name)); }

// One run of the round-trip test: the file to read, the codec that must recognise it and how far a
// duration may move. The name becomes part of the test's own name, so it must be unique and made
// of letters, digits and underscores.
struct Trip {
  const char* fixture;
  const char* codec;
  double quantum_us;  // 0: one period of the button's carrier
  const char* name;
};

// Compares entry by entry, allowing one microsecond above the quantum. A difference in count ends
// this helper only, before the loop could index past the shorter sequence; the caller goes on to
// its next comparison.
void expect_within(const TimingSequence& a, const TimingSequence& b, double quantum_us, const std::string& what) {
  ASSERT_EQ(a.count(), b.count()) << what;
  // Both values become doubles before the subtraction, because in unsigned arithmetic 560 - 561
  // would wrap to a huge number. With a quantum of 0.5 the limit is 1.5, so 560 against 561 passes
  // and 560 against 562 fails.
  for (std::uint32_t i = 0; i < a.count(); ++i)
    EXPECT_LE(std::fabs(double(a.durations_us[i]) - double(b.durations_us[i])), quantum_us + 1) << what << " entry " << i;
}

// Pairs remotes and buttons by position, not by name, so a codec that reorders them fails even
// when nothing is lost. The size checks are fatal because the loops index both sides with the
// first file's counts.
void expect_same(const SignalFile& first, const SignalFile& again, const Trip& trip) {
  ASSERT_EQ(first.remotes.size(), again.remotes.size());
  for (std::size_t r = 0; r < first.remotes.size(); ++r) {
    const SignalRemote &a = first.remotes[r], &b = again.remotes[r];
    EXPECT_EQ(a.name, b.name);
    ASSERT_EQ(a.buttons.size(), b.buttons.size()) << a.name;
    for (std::size_t i = 0; i < a.buttons.size(); ++i) {
      const Signal &x = a.buttons[i].signal, &y = b.buttons[i].signal;
      const std::string what = a.name + "/" + a.buttons[i].name;
      EXPECT_EQ(a.buttons[i].name, b.buttons[i].name);
      // A quantum of 0 is worked out for each button, since buttons of one file may have different
      // carriers: at 38000 Hz one period is about 26.3 us, at 40000 Hz it is 25 us.
      const double quantum = trip.quantum_us > 0 ? trip.quantum_us : 1e6 / x.carrier_hz;
      expect_within(x.intro, y.intro, quantum, what + " intro");
      expect_within(x.repeat, y.repeat, quantum, what + " repeat");
      // One percent leaves room for formats that store the carrier coarsely: 38000 Hz may come
      // back as anything from 37620 to 38380.
      EXPECT_NEAR(x.carrier_hz, y.carrier_hz, 0.01 * x.carrier_hz) << what;
    }
  }
}

// Keeps the file's order, so comparing the result with a list checks the order and the number of
// buttons along with their names.
std::vector<std::string> button_names(const SignalRemote& remote) {
  std::vector<std::string> names;
  for (const SignalButton& button : remote.buttons) names.push_back(button.name);
  return names;
}

// Holds no state; it exists to give the parameterised test its parameter type.
class RoundTrip : public testing::TestWithParam<Trip> {};

// Reads the fixture, writes each remote, reads that text again and compares the two readings. The
// comparison is between parsed signals, not texts, so layout and comments may change on the way.
TEST_P(RoundTrip, ReadWriteReadKeepsNamesStructureAndTimings) {
  const Trip& trip = GetParam();
  const std::string text = fixture(trip.fixture);
  // The codec is found from the text, not looked up by name, so a change to the recognition rules
  // of one format can break the run of another.
  const FormatCodec* codec = sniff_codec(text);
  ASSERT_NE(codec, nullptr) << trip.fixture;
  ASSERT_STREQ(codec->name, trip.codec);
  SignalFile first, again;
  std::string error;
  ASSERT_TRUE(codec->read(text, first, error)) << error;
  ASSERT_FALSE(first.remotes.empty());
  for (const SignalRemote& remote : first.remotes) {
    EXPECT_GE(remote.buttons.size(), 2u) << remote.name;
    // A note tells of a button left out, which the comparison below could not notice: it would be
    // missing from both readings. The front of the list is read only when the check fails, and
    // then the list is not empty.
    EXPECT_TRUE(remote.notes.empty()) << remote.notes.front();
  }
  std::string written;
  SignalFile rebuilt;
  // A codec writes one remote at a time, so a fixture with several remotes becomes several texts.
  // Their readings are gathered in the same order, as the comparison by position needs.
  for (const SignalRemote& remote : first.remotes) {
    ASSERT_TRUE(codec->write(remote, written, error)) << error;
    // Compares pointers: the text written must lead back to the very same row of the codec table,
    // not just to a reader that accepts it.
    ASSERT_EQ(sniff_codec(written), codec) << written.substr(0, 200);
    SignalFile one;
    ASSERT_TRUE(codec->read(written, one, error)) << error << "\n" << written.substr(0, 400);
    ASSERT_EQ(one.remotes.size(), 1u);
    rebuilt.remotes.push_back(one.remotes.front());
  }
  expect_same(first, rebuilt, trip);
}

// The quantum follows from how each format stores time: Broadlink counts ticks, Global Cache
// counts carrier periods (hence 0), and formats of whole microseconds get 0.5. The last argument
// names each run after the fixture and not the codec, since smartir occurs three times and
// duplicate names are refused.
INSTANTIATE_TEST_SUITE_P(Formats, RoundTrip,
                         testing::Values(Trip{"broadlink_tv.txt", "broadlink", kBroadlinkTickUs, "broadlink"},
                                         Trip{"smartir_climate.json", "smartir", kBroadlinkTickUs, "smartir_climate"},
                                         Trip{"smartir_media.json", "smartir", kBroadlinkTickUs, "smartir_media"},
                                         Trip{"smartir_fan.json", "smartir", kBroadlinkTickUs, "smartir_fan"},
                                         Trip{"globalcache_tv.txt", "globalcache", 0, "globalcache"},
                                         Trip{"c_arrays.h", "carray", 0.5, "c_arrays"},
                                         Trip{"esphome_tv.yaml", "esphome", 0.5, "esphome"},
                                         Trip{"tasmota.txt", "tasmota", 2.5, "tasmota"},
                                         Trip{"girr_remotes.girr", "girr", 0.5, "girr"},
                                         Trip{"irdb.csv", "irdb", 0.5, "irdb"}),
                         [](const testing::TestParamInfo<Trip>& param) { return std::string(param.param.name); });

TEST(Broadlink, CodesReadAsTheirTicksSayAndWriteBackTheSame) {
  // 0x26, no repeat, 10 bytes: 273 ticks as a long duration, 136, 17, 17, 17
  // and 0x0d05 ticks of gap; zeros up to a whole block of 16 bytes.
  const std::string hex = "26000a0000011188111111000d050000";
  Signal signal;
  ASSERT_TRUE(broadlink_decode(hex, signal).ok());
  // A zero byte announces a duration of two bytes, high byte first: 00 01 11 is 1 * 256 + 17 = 273
  // ticks, while 88 and 11 are single bytes of 136 and 17. The length before them, 0a 00, has its
  // low byte first.
  const std::vector<unsigned> want{unsigned(std::lround(273 * kBroadlinkTickUs)), unsigned(std::lround(136 * kBroadlinkTickUs)),
                                   unsigned(std::lround(17 * kBroadlinkTickUs)), unsigned(std::lround(17 * kBroadlinkTickUs))};
  // Fatal, because the next line forms an iterator four entries past the beginning.
  ASSERT_GE(signal.intro.count(), 4u);
  EXPECT_EQ(std::vector<unsigned>(signal.intro.durations_us.begin(), signal.intro.durations_us.begin() + 4), want);
  const Result<std::string> back = broadlink_encode(signal, BroadlinkText::Hex);
  ASSERT_TRUE(back.ok()) << back.message();
  // The whole text must match, so this also covers what the four entries above leave out: the last
  // 17, the gap of 3333 ticks and the two zero bytes of padding. Durations rounded to microseconds
  // must therefore round back to the same ticks.
  EXPECT_EQ(*back, hex);
  Signal again;
  ASSERT_TRUE(broadlink_decode(*broadlink_encode(signal), again).ok());  // base64
  EXPECT_TRUE(timing_equal(again.intro, signal.intro));
}

// A name that would read as a comment, a byte-order mark or the line's own
// ":" is written so that the line reads back as that button.
TEST(LineFormats, NamesThatWouldChangeTheLineAreWrittenSoTheyReadBack) {
  SignalRemote remote;
  std::string error;
  // The second literal is split because a hexadecimal escape takes every hex digit that follows
  // it: joined, the "a" would become part of the last escape.
  for (const char* name : {"#1", "\xEF\xBB\xBF" "a", "x:y"}) {
    remote.buttons.emplace_back(name);
    const Status rendered = render_protocol({"NEC1", {{"D", 4}, {"F", 8}}}, remote.buttons.back().signal);
    ASSERT_TRUE(rendered) << rendered.message();
  }
  for (const char* codec : {"broadlink", "globalcache", "tasmota"}) {
    std::string text;
    SignalFile file;
    ASSERT_TRUE(find_codec(codec)->write(remote, text, error)) << error;
    ASSERT_TRUE(find_codec(codec)->read(text, file, error)) << codec << ": " << error;
    // The names come back changed but harmless: "#1" gains an underscore in front, the byte-order
    // mark is dropped and the colon in "x:y" becomes an underscore. All three codecs must agree on
    // this.
    EXPECT_EQ(button_names(file.remotes.at(0)), (std::vector<std::string>{"_#1", "a", "x_y"})) << codec;
  }
}

// The hexadecimal form is written by a row of its own and read as every Broadlink file.
TEST(Broadlink, TheHexadecimalFormReadsBackAsTheBase64One) {
  SignalFile file, again;
  std::string error, text;
  ASSERT_TRUE(read_broadlink(fixture("broadlink_tv.txt"), file, error)) << error;
  ASSERT_TRUE(find_codec("broadlink-hex")->write(file.remotes.at(0), text, error)) << error;
  // Position 0 means that the text begins with the button's line, its code starting with 26, the
  // mark of an infrared packet.
  EXPECT_EQ(text.find("Power: 26"), 0u) << text;
  // The hexadecimal writer's output is recognised as the plain broadlink row, so the round trip's
  // check for the same row would not hold for broadlink-hex.
  EXPECT_EQ(sniff_codec(text), find_codec("broadlink"));
  ASSERT_TRUE(read_broadlink(text, again, error)) << error;
  ASSERT_EQ(again.remotes.at(0).buttons.size(), file.remotes[0].buttons.size());
  for (std::size_t i = 0; i < file.remotes[0].buttons.size(); ++i)
    EXPECT_TRUE(timing_equal(again.remotes[0].buttons[i].signal.intro, file.remotes[0].buttons[i].signal.intro)) << i;
}

// Hex digits are also base64 letters, so the order of trying matters: 2600200000011188 must be
// taken as hex, giving a stated length of 0x0020 = 32 with four bytes after it. JgA is base64 for
// the two bytes 26 00, too few for a header of four.
TEST(Broadlink, WhatIsNoInfraredPacketIsToldPlainly) {
  const struct {
    const char* code;
    const char* message;
  } cases[] = {
      {"b2000900000111881111000d05000000", "a radio code, not an infrared one"},
      {"2600200000011188", "cut short: 4 of 32 bytes of timings"},
      {"JgA", "shorter than a Broadlink packet's header"},
      {"not a code!", "neither base64 nor hexadecimal"},
      {"27000400", "not a Broadlink infrared packet (it does not begin with 26)"},
  };
  for (const auto& c : cases) {
    Signal signal;
    const Status status = broadlink_decode(c.code, signal);
    EXPECT_FALSE(status.ok()) << c.code;
    // The message is compared whole, so any rewording in the decoder has to be repeated here.
    EXPECT_EQ(status.message(), c.message) << c.code;
  }
}


// Every command is a button named by its path; written again, the file is
// of the same kind, its lists made from the names.
TEST(SmartIr, CommandsAreButtonsNamedByTheirPathAndTheKindIsKept) {
  const struct {
    const char* fixture;
    std::vector<std::string> first_names;
    std::vector<std::string> written;  // what the file written holds
  } cases[] = {
      {"smartir_climate.json", {"off", "cool_auto_18", "cool_auto_19", "cool_auto_20", "cool_low_18"},
       {"\"minTemperature\": 18", "\"maxTemperature\": 20", "\"precision\": 1", "\"operationModes\": [\n    \"cool\",\n    \"heat_cool\"\n  ]",
        "\"fanModes\": [\n    \"auto\",\n    \"low\"\n  ]"}},
      {"smartir_media.json", {"off", "on", "volumeUp", "volumeDown", "mute", "sources_HDMI 1", "sources_TV"},
       {"\"sources\": {\n      \"HDMI 1\": "}},
      {"smartir_fan.json", {"default_low", "default_high", "off", "oscillate"},
       {"\"speed\": [\n    \"low\",\n    \"high\"\n  ]", "\"default\": {\n      \"low\": "}},
  };
  for (const auto& c : cases) {
    SignalFile file;
    std::string error, text;
    ASSERT_TRUE(read_smartir(fixture(c.fixture), file, error)) << error;
    std::vector<std::string> names = button_names(file.remotes.at(0));
    // Only the leading names are listed above, so the rest are cut off. Taking the smaller size
    // keeps a short list short instead of padding it with empty names.
    names.resize(std::min(names.size(), c.first_names.size()));
    EXPECT_EQ(names, c.first_names) << c.fixture;
    ASSERT_TRUE(write_smartir(file.remotes[0], text, error)) << error;
    for (const std::string& part : c.written) EXPECT_NE(text.find(part), std::string::npos) << c.fixture << ": " << part << "\n" << text.substr(0, 600);
  }
  // An air conditioner's press keeps its three parts in one intro.
  SignalFile climate;
  std::string error;
  ASSERT_TRUE(read_smartir(fixture("smartir_climate.json"), climate, error));
  // Button 0 is "off"; button 1 is cool_auto_18, as the names checked above show.
  const TimingSequence& intro = climate.remotes[0].buttons.at(1).signal.intro;
  int pauses = 0;
  // Sequences begin with a mark, so odd entries are the spaces. The threshold of 10 ms lies well
  // below the shortest pause expected, 25 ms.
  for (std::uint32_t i = 1; i < intro.count(); i += 2) pauses += intro.durations_us[i] >= 10000 ? 1 : 0;
  EXPECT_EQ(pauses, 3);  // 25 ms, 35 ms and the gap after the press
}

TEST(SmartIr, CodesOfOtherControllersAreRefusedSayingWhy) {
  SignalFile file;
  std::string error;
  EXPECT_FALSE(read_smartir(R"({"supportedController": "ESPHome", "commandsEncoding": "Raw", "commands": {"off": "[1,2]"}})",
                            file, error));
  EXPECT_EQ(error, "codes for \"ESPHome\" in \"Raw\": only Broadlink's base64 codes are read");
}

// The compressed form's letters stand for the distinct pairs written out
// before them, in order; the part from the offset on is the repeat.
TEST(GlobalCache, CompressedCodesReadAsTheirPlainFormAndTheOffsetSplitsTheRepeat) {
  const struct {
    const char* line;
    std::vector<unsigned> intro_periods, repeat_periods;
  } cases[] = {
      {"sendir,1:1,1,40000,1,1,96,24,24,24,48,24,B,C,AB", {}, {96, 24, 24, 24, 48, 24, 24, 24, 48, 24, 96, 24, 24, 24}},
      {"sendir,1:1,1,40000,1,1,96,24,24,24,BB,48,24CA", {}, {96, 24, 24, 24, 24, 24, 24, 24, 48, 24, 48, 24, 96, 24}},
      {"sendir,1:1,1,40000,3,5,96,24,24,24,24,900,A24,900", {96, 24, 24, 24}, {24, 900, 96, 24, 24, 900}},
  };
  for (const auto& c : cases) {
    SignalFile file;
    std::string error;
    ASSERT_TRUE(read_globalcache(std::string("A: ") + c.line + "\n", file, error)) << c.line << ": " << error;
    const Signal& signal = file.remotes.at(0).buttons.at(0).signal;
    // One period at 40000 Hz is 25 us, so 96 periods are 2400 us. The list is taken by value,
    // which leaves the constant table as it is.
    auto us = [](std::vector<unsigned> periods) {
      for (unsigned& p : periods) p = static_cast<unsigned>(std::lround(p * 25.0));
      return periods;
    };
    EXPECT_EQ(std::vector<unsigned>(signal.intro.durations_us.begin(), signal.intro.durations_us.end()), us(c.intro_periods)) << c.line;
    EXPECT_EQ(std::vector<unsigned>(signal.repeat.durations_us.begin(), signal.repeat.durations_us.end()), us(c.repeat_periods)) << c.line;
    EXPECT_EQ(signal.carrier_hz, 40000);
  }
  // An even offset would begin the repeat on a space, and an odd number of entries would leave a
  // mark without its space. In the first line only A has been defined when C appears.
  const struct {
    const char* line;
    const char* error;
  } bad[] = {
      {"sendir,1:1,1,40000,1,1,96,24,C", "line 1: the letter C names a pair not written before it"},
      {"sendir,1:1,1,40000,1,2,96,24,24,24", "line 1: the repeat offset 2 is not an odd entry of the code"},
      {"sendir,1:1,1,40000,1,1,96,24,24", "line 1: its marks and spaces do not make whole pairs"},
      {"sendir,1:1,1,400,1,1,96,24", "line 1: the frequency 400 Hz is outside 15000..500000"},
      {"sendir,1:1,1,40000,1,1,96,24,2x4", "line 1: unexpected \"x\""},
  };
  for (const auto& c : bad) {
    SignalFile file;
    std::string error;
    EXPECT_FALSE(read_globalcache(c.line, file, error)) << c.line;
    EXPECT_EQ(error, c.error);
  }
}

// Each array is a button named by it; the carrier comes from the comment
// after it or the sendRaw call that sends it, 38 kHz where neither says.
TEST(CArrays, ArraysAreButtonsWithTheCarrierTheSourceGives) {
  SignalFile file;
  std::string error;
  ASSERT_TRUE(read_c_arrays(fixture("c_arrays.h"), file, error)) << error;
  // This refers into file, which is read into again further down, so every check through it has to
  // come before that second read.
  const SignalRemote& remote = file.remotes.at(0);
  ASSERT_EQ(button_names(remote), (std::vector<std::string>{"rawData", "volume_up", "mute"}));
  EXPECT_EQ(remote.buttons[0].signal.carrier_hz, 38000);
  EXPECT_EQ(remote.buttons[1].signal.carrier_hz, 36000);
  EXPECT_EQ(remote.buttons[2].signal.carrier_hz, 38000);
  // An odd count means that the array ends on a mark: the source gives no gap after the frame, and
  // the reader adds none.
  EXPECT_EQ(remote.buttons[1].signal.intro.count(), 67u);
  EXPECT_FALSE(read_c_arrays("uint16_t a[] = {100, 2x0};\n", file, error));
  EXPECT_EQ(error, "line 1: a: \"2x0\" is not a duration in microseconds");
}

TEST(EspHome, EveryTransmitRawIsAButtonNamedByTheNameBeforeIt) {
  SignalFile file;
  std::string error;
  ASSERT_TRUE(read_esphome(fixture("esphome_tv.yaml"), file, error)) << error;
  const SignalRemote& remote = file.remotes.at(0);
  ASSERT_EQ(button_names(remote), (std::vector<std::string>{"TV Power", "TV Volume Up", "TV Mute"}));
  for (const SignalButton& button : remote.buttons) EXPECT_EQ(button.signal.intro.count(), 67u) << button.name;
  EXPECT_EQ(remote.buttons[2].signal.carrier_hz, 36000);
  // The line reported is that of the code key, not of the action that holds it, and the list is
  // quoted as written.
  EXPECT_FALSE(read_esphome("- remote_transmitter.transmit_raw:\n    code: [100, -x]\n", file, error));
  EXPECT_EQ(error, "line 2: malformed code: \"[100, -x]\"");
}

// Copies the durations into a plain vector, so that one EXPECT_EQ compares length and values
// exactly and prints both lists when they differ.
std::vector<unsigned> entries(const TimingSequence& sequence) {
  return std::vector<unsigned>(sequence.durations_us.begin(), sequence.durations_us.end());
}

// The protocol form's Data is the frame's bits as sent, the first the
// highest: each is sent as the table's row with the values those bits carry.
TEST(Tasmota, TheProtocolFormIsSentAsTheTablesRowAndTheCompactFormAsItsPlainOne) {
  SignalFile file;
  std::string error;
  ASSERT_TRUE(read_tasmota(fixture("tasmota.txt"), file, error)) << error;
  const SignalRemote& remote = file.remotes.at(0);
  ASSERT_EQ(remote.buttons.size(), 5u);
  const ProtocolSignal rows[] = {
      {"NEC1", {{"D", 4}, {"S", 0xFB}, {"F", 8}}},
      {"Sony12", {{"D", 1}, {"F", 18}}},
      {"Panasonic", {{"D", 0x80}, {"S", 0}, {"F", 0x3D}}},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    Signal want;
    const Status rendered = render_protocol(rows[i], want);
    ASSERT_TRUE(rendered) << rendered.message();
    EXPECT_EQ(entries(remote.buttons[i].signal.intro), entries(want.intro)) << rows[i].protocol;
    EXPECT_EQ(entries(remote.buttons[i].signal.repeat), entries(want.repeat)) << rows[i].protocol;
  }
  // Buttons 3 and 4 are one raw frame written in two ways, so a letter resolved wrongly shows up
  // as a difference between them.
  EXPECT_EQ(entries(remote.buttons[3].signal.intro), entries(remote.buttons[4].signal.intro));
  // Written back: the protocol form where it is one, the compact form else.
  std::string text;
  ASSERT_TRUE(write_tasmota(remote, text, error));
  // In the last line the distinct values are lettered as they appear: A is 6100, B 2950, C 960 and
  // D 470. The C after 470 therefore stands for a mark of 960.
  for (const char* line : {"Power: IRsend {\"Protocol\":\"NEC\",\"Bits\":32,\"Data\":\"0x20DF10EF\"}\n",
                           "Volume +: IRsend {\"Protocol\":\"SONY\",\"Bits\":12,\"Data\":\"0x490\"}\n",
                           "Input: IRsend {\"Protocol\":\"PANASONIC\",\"Bits\":48,\"Data\":\"0x40040100BCBD\"}\n",
                           "Fan: IRsend 38000,+6100-2950+960-470C-2380"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  // Each of these fails the whole read. In the first, 100 and 200 take the letters a and b, so c
  // has nothing to stand for.
  const struct {
    const char* line;
    const char* error;
  } bad[] = {
      {"A: IRsend 38,+100-200c", "line 1: the letter c names no value before it"},
      {"A: IRsend +100-200", "line 1: a raw code begins with its carrier and a comma"},
      {"A: IRsend {\"Protocol\":\"NEC\",\"Bits\":32}", "line 1: no \"Data\""},
  };
  for (const auto& c : bad) {
    EXPECT_FALSE(read_tasmota(c.line, file, error)) << c.line;
    EXPECT_EQ(error, c.error);
  }
  // A protocol that is not read leaves its button out, saying why.
  ASSERT_TRUE(read_tasmota("A: IRsend {\"Protocol\":\"RC5\",\"Bits\":12,\"Data\":\"0x80C\"}\n", file, error));
  EXPECT_EQ(file.remotes.at(0).notes.at(0),
            "left out \"A\" (line 1): the protocol \"RC5\" of 12 bits is not read (NEC, SAMSUNG, SONY, JVC and PANASONIC are)");
}

// Raw timings are read as they stand, parameters through the protocol table.
TEST(Girr, RemotesKeepTheirNamesAndParametersAreSentAsTheirRows) {
  SignalFile file;
  std::string error;
  ASSERT_TRUE(read_girr(fixture("girr_remotes.girr"), file, error)) << error;
  ASSERT_EQ(file.remotes.size(), 2u);
  EXPECT_EQ(file.remotes[0].name, "tv");
  EXPECT_EQ(button_names(file.remotes[0]), (std::vector<std::string>{"power", "mute & hold"}));
  // Exact values, since raw timings must pass through without rounding or merging; the signs in
  // the file only tell marks from spaces and are not kept.
  EXPECT_EQ(entries(file.remotes[0].buttons[0].signal.repeat), (std::vector<unsigned>{9000, 2250, 560, 96000}));
  EXPECT_EQ(entries(file.remotes[0].buttons[1].signal.intro), (std::vector<unsigned>{2400, 600, 1200, 600, 600, 25000}));
  EXPECT_EQ(file.remotes[0].buttons[1].signal.carrier_hz, 40000);
  Signal want;
  ASSERT_TRUE(render_protocol({"RC5", {{"D", 16}, {"F", 12}}}, want));
  EXPECT_EQ(entries(file.remotes[1].buttons.at(1).signal.repeat), entries(want.repeat));
  const struct {
    const char* text;
    const char* error;
  } bad[] = {
      {"<remotes girrVersion=\"1.0\">\n<remote name=\"a\">\n</remotes>", "line 3: </remotes> closes <remote>"},
      {"<remotes girrVersion=\"1.0\"><remote name=\"a &bogus;\"/></remotes>", "line 1: unknown entity \"&bogus;\""},
      {"<remotes girrVersion=\"1.0\"><remote><command name=\"x\"><raw><intro>+100 -2x</intro></raw></command></remote></remotes>",
       "line 1: \"2x\" is not a duration"},
  };
  // The parser has to count lines and track open elements itself: the first text fails on its
  // third line, where remotes is closed while remote is still open.
  for (const auto& c : bad) {
    EXPECT_FALSE(read_girr(c.text, file, error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
}

// Each line is a protocol's device, subdevice and function; a button that
// needs more (or decodes to nothing) is left out of the file, and named.
TEST(Irdb, LinesAreSentAsTheirRowsAndButtonsTheFileCannotSayAreNamed) {
  SignalFile file;
  std::string error;
  ASSERT_TRUE(read_irdb(fixture("irdb.csv"), file, error)) << error;
  // Not const, because a button that the format cannot express is added below.
  SignalRemote& remote = file.remotes.at(0);
  ASSERT_EQ(button_names(remote), (std::vector<std::string>{"POWER", "VOLUME, UP", "MUTE", "STANDBY", "MENU"}));
  Signal want;
  ASSERT_TRUE(render_protocol({"NEC1", {{"D", 4}, {"S", 251}, {"F", 2}}}, want));
  EXPECT_EQ(entries(remote.buttons[1].signal.intro), entries(want.intro));
  remote.buttons.emplace_back("odd");
  // An even count so far makes the next entry a mark, so the six values alternate from a mark of
  // 3000 us to a closing space of 30000 us.
  for (std::uint32_t us : {3000u, 1000u, 500u, 1500u, 500u, 30000u})
    timing_append(remote.buttons.back().signal.intro, remote.buttons.back().signal.intro.count() % 2 == 0, us);
  remote.buttons.back().signal.carrier_hz = 38000;
  std::string text;
  // Writing succeeds even though "odd" is dropped, and nothing in the text tells of it; a caller
  // learns of the loss from irdb_left_out.
  ASSERT_TRUE(write_irdb(remote, text, error)) << error;
  EXPECT_EQ(text.find("odd"), std::string::npos);
  // The name is quoted because it holds the separator; unquoted, UP would be read as the protocol.
  EXPECT_NE(text.find("\"VOLUME, UP\",NEC1,4,251,2\n"), std::string::npos) << text;
  EXPECT_EQ(irdb_left_out(remote), (std::vector<std::string>{"\"odd\": it decodes to no protocol, and the file holds protocols only"}));
  ASSERT_TRUE(read_irdb("functionname,protocol,device,subdevice,function\nA,Morse,1,-1,2\n", file, error));
  EXPECT_EQ(file.remotes.at(0).notes.at(0), "left out \"A\" (line 2): unknown protocol \"Morse\"");
  EXPECT_FALSE(read_irdb("functionname,protocol,device,subdevice,function\nA,NEC1,x,-1,2\n", file, error));
  EXPECT_EQ(error, "line 2: \"x\" is not a whole number");
}

}  // namespace

namespace {

// Every published lircd.conf of Debian's lirc-compat-remotes, in one run to
// each format: nothing crashes, every file is converted or told with its
// reason, and every button left out is named.
TEST(Convert, EveryLircDefinitionOfTheCompatibilityPackageConverts) {
  const std::string remotes = "/usr/share/lirc/remotes";
  if (access(remotes.c_str(), R_OK) != 0) GTEST_SKIP() << "the Debian package lirc-compat-remotes is not installed";
  // Walks the whole codec table, so a new row is covered here without being added, unlike in the
  // round trip, which needs a fixture and an entry of its own.
  for (const FormatCodec& codec : kFormatCodecs) {
    // A name for each codec keeps the output of one run apart from that of the next; the path is
    // relative to the directory the test runs in.
    const std::string out = std::string("converted_") + codec.name;
    std::size_t shown = 0;
    const ConvertSummary summary = convert_files({remotes}, codec, out, [&](const std::string&) { ++shown; });
    EXPECT_EQ(shown, summary.files_seen);
    // The bounds are lower for irdb because it can hold only buttons that decode to a protocol.
    // They are minimums, so a package with more remotes still passes.
    EXPECT_GE(summary.files_converted, codec.name == std::string("irdb") ? 15u : 25u) << codec.name;
    EXPECT_GE(summary.buttons_converted, codec.name == std::string("irdb") ? 700u : 1500u) << codec.name;
    // Failures are sorted by fragments of their messages, so rewording one of these in a reader
    // makes this test fail although the behaviour is the same.
    for (const std::string& line : summary.failed) {
      // What may keep a file out: it is no remote definition (lircrc, lircmd.conf, documentation),
      // a template without codes, it holds no timings (a receiver that decodes by itself), the
      // format holds protocols only, or it uses XMP coding, which the reader does not send.
      const bool accepted = line.find("not a file of a format this program reads") != std::string::npos ||
                            line.find("remote without codes") != std::string::npos ||
                            line.find("holds no timings") != std::string::npos ||
                            line.find("the flag XMP is not supported") != std::string::npos ||
                            line.find("no button decodes to a protocol") != std::string::npos;
      EXPECT_TRUE(accepted) << codec.name << ": " << line;
    }
    for (const std::string& line : summary.left_out) EXPECT_NE(line.find("left out \""), std::string::npos) << line;
  }
}

}  // namespace
