// The protocol engine's conventions and its refusals: which of two fitting
// protocols a decoding names, frames that decode alone, what tolerance means,
// and the messages for texts, names and values it cannot take.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "irp/irp_model.h"
#include "irp/protocol_engine.h"
#include "protocol_samples.h"
#include "sim/sample_remotes.h"

namespace {

using irp_test::joined_timings;

ProtocolParameters parameters(std::initializer_list<std::pair<const char*, std::int64_t>> items) {
  ProtocolParameters result{};
  for (const auto& [name, value] : items) {
    std::snprintf(result.items[result.count].name, sizeof result.items[0].name, "%s", name);
    result.items[result.count++].value = value;
  }
  return result;
}

const Signal& encoded(const char* protocol, const ProtocolParameters& given) {
  static Signal signal;
  const Status encoded = encode_protocol(protocol, given, signal);
  EXPECT_TRUE(encoded) << encoded.message();
  return signal;
}

std::string text_of(const ProtocolDecoding& decoding) {
  char text[160];
  format_decoding(decoding, text, sizeof text);
  return text;
}

std::string decoded(const Signal& signal) {
  ProtocolDecoding decoding;
  decode_signal(signal, decoding);
  return text_of(decoding);
}

std::string decoded(const std::vector<std::uint32_t>& timings, double carrier_hz = 0) {
  ProtocolDecoding decoding;
  decode_timings(timings, carrier_hz, decoding);
  return text_of(decoding);
}

std::vector<std::uint32_t> entries(const TimingSequence& sequence) {
  return sequence.durations_us;
}

// Frames of a sequence, each up to and with its gap of 20 ms or more.
std::vector<std::vector<std::uint32_t>> frames_of(const TimingSequence& sequence) {
  std::vector<std::vector<std::uint32_t>> frames(1);
  for (std::uint32_t i = 0; i < sequence.count(); ++i) {
    frames.back().push_back(sequence.durations_us[i]);
    if (!timing_is_mark(i) && sequence.durations_us[i] >= 20000 && i + 1 < sequence.count()) frames.emplace_back();
  }
  return frames;
}

TEST(ProtocolConventions, ProtocolsThatDifferAfterTheFirstFrameAreToldApartByTheRepeat) {
  const ProtocolParameters nec = parameters({{"D", 4}, {"F", 8}});
  Signal signal = encoded("NEC1", nec);
  EXPECT_EQ(decoded(signal), "NEC1 D=4 F=8");
  signal.repeat.clear();
  EXPECT_EQ(decoded(signal), "NEC2 D=4 F=8") << "one frame alone is the protocol that repeats it whole";
  EXPECT_EQ(decoded(encoded("NEC2", nec)), "NEC2 D=4 F=8");

  // A held NEC1 button: the frame and three of its short repeat frames.
  signal = encoded("NEC1", nec);
  std::vector<std::uint32_t> held = entries(signal.intro);
  for (int i = 0; i < 3; ++i)
    for (std::uint32_t d : entries(signal.repeat)) held.push_back(d);
  DecodedGroup group;
  ASSERT_TRUE(decode_next_group(held, 0, 38400, group));
  EXPECT_EQ(text_of(group.decoding), "NEC1 D=4 F=8");
  EXPECT_EQ(group.frames, 4);
  EXPECT_EQ(group.end, held.size());

  signal = encoded("NECx1", nec);
  EXPECT_EQ(decoded(signal), "NECx1 D=4 F=8");
  signal.repeat.clear();
  EXPECT_EQ(decoded(signal), "NECx2 D=4 F=8");
}

TEST(ProtocolConventions, EitherFrameOfASharpOrDenonPairDecodesAlone) {
  for (const char* protocol : {"Sharp", "Denon"}) {
    const Signal& signal = encoded(protocol, parameters({{"D", 5}, {"F", 100}}));
    const auto pair = frames_of(signal.repeat);
    ASSERT_EQ(pair.size(), 2u) << protocol;
    const std::string expected = std::string(protocol) + " D=5 F=100";
    EXPECT_EQ(decoded(pair[0]), expected) << "the frame with F inverted";
    EXPECT_EQ(decoded(pair[1]), expected) << "the plain frame";
    EXPECT_EQ(decoded(joined_timings(signal)), expected);
  }
}

TEST(ProtocolConventions, OfTwoProtocolsThatFitTheMoreSpecificIsNamed) {
  // A Panasonic frame with the low half of D zero is also a Kaseikyo frame of
  // maker code 2, 32, when the check bits come out alike.
  int alike = 0;
  for (int d = 0; d < 256 && alike < 3; d += 16)
    for (int f = 0; f < 256 && alike < 3; ++f) {
      const int s = 77;
      const std::vector<std::uint32_t> panasonic =
          joined_timings(encoded("Panasonic", parameters({{"D", d}, {"S", s}, {"F", f}})));
      const int check = (d ^ s ^ f) & 0xFF;
      const std::vector<std::uint32_t> kaseikyo = joined_timings(encoded(
          "Kaseikyo", parameters({{"D", d >> 4}, {"S", s}, {"F", f}, {"E", check & 15}, {"M", 2}, {"N", 32}})));
      if (kaseikyo != panasonic) continue;
      ++alike;
      EXPECT_EQ(decoded(kaseikyo), "Panasonic D=" + std::to_string(d) + " S=77 F=" + std::to_string(f));
    }
  EXPECT_GT(alike, 0);
  EXPECT_EQ(decoded(encoded("Kaseikyo", parameters({{"D", 1}, {"S", 2}, {"F", 3}, {"E", 4}, {"M", 5}, {"N", 6}}))),
            "Kaseikyo D=1 S=2 F=3 E=4 M=5 N=6");
  // NEC-f16 with E the complement of F is an NEC frame.
  EXPECT_EQ(decoded(encoded("NEC-f16", parameters({{"D", 4}, {"F", 8}}))), "NEC2 D=4 F=8");
  EXPECT_EQ(decoded(encoded("NEC-f16", parameters({{"D", 4}, {"F", 8}, {"E", 9}}))), "NEC-f16 D=4 F=8 E=9");
}

TEST(ProtocolConventions, ProtocolsAlikeButForTheCarrierAreToldApartByIt) {
  const std::vector<std::uint32_t> frame = joined_timings(encoded("NEC2", parameters({{"D", 4}, {"F", 8}})));
  EXPECT_EQ(decoded(frame, 40000), "Pioneer D=4 F=8");
  EXPECT_EQ(decoded(frame, 38000), "NEC2 D=4 F=8");
  EXPECT_EQ(decoded(frame, 0), "NEC2 D=4 F=8") << "without a carrier, the table's order";
  const std::vector<std::uint32_t> rca = joined_timings(encoded("RCA", parameters({{"D", 3}, {"F", 9}})));
  EXPECT_EQ(decoded(rca, 57000), "RCA D=3 F=9");
  EXPECT_EQ(decoded(rca, 38500), "RCA-38 D=3 F=9");
}

// The simulator builds its sample remotes from the protocols' timings on its own.
TEST(ProtocolConventions, TheSimulatorsSampleRemotesDecodeAsTheirProtocols) {
  for (int i = 0; i < sample_button_count(); ++i) {
    const SampleButton& button = sample_button(i);
    std::vector<std::uint32_t> press = entries(button.frame);
    if (button.repeat.count() > 0) {
      press.push_back(button.frame_period_us - static_cast<std::uint32_t>(timing_total_us(button.frame)));
      for (std::uint32_t d : entries(button.repeat)) press.push_back(d);
    }
    const std::string protocol = std::string(button.protocol) == "NEC" ? "NEC1"
                                 : std::string(button.protocol) == "RC-5" ? "RC5"
                                                                          : "Sony12";
    EXPECT_EQ(decoded(press, button.carrier_hz),
              protocol + " D=" + std::to_string(button.address) + " F=" + std::to_string(button.command))
        << button.name;
  }
}

// 30 % of a duration, at least 100 us: up to there a bit still reads, beyond it nothing does.
TEST(ProtocolConventions, EachDurationMayMissByThirtyPercentOrAHundredMicroseconds) {
  struct Case {
    const char* protocol;
    std::size_t entry;
    double scale;
    int add_us;
    bool decodes;
  };
  const Case cases[] = {
      {"NEC2", 1, 1.28, 0, true},  // the 4512 us header space
      {"NEC2", 1, 1.33, 0, false},
      {"NEC2", 1, 0.72, 0, true},
      {"NEC2", 1, 0.66, 0, false},
      {"NEC2", 2, 1.0, 165, true},  // a 564 us mark
      {"NEC2", 2, 1.0, 175, false},
      {"Nokia12", 2, 1.0, 98, true},  // a mark of 6 carrier periods, 167 us: 30 % would be less than 100 us
      {"Nokia12", 2, 1.0, 105, false},
      {"Nokia12", 2, 1.0, -98, true},
      {"Nokia12", 2, 1.0, -105, false},
  };
  for (const Case& c : cases) {
    const Signal& signal = encoded(c.protocol, parameters({{"D", 4}, {"F", 8}}));
    std::vector<std::uint32_t> changed = joined_timings(signal);
    changed[c.entry] = static_cast<std::uint32_t>(changed[c.entry] * c.scale + c.add_us);
    EXPECT_EQ(decoded(changed, signal.carrier_hz) != "unknown", c.decodes)
        << c.protocol << " entry " << c.entry << " x" << c.scale << " + " << c.add_us << ": "
        << decoded(changed, signal.carrier_hz);
  }
}

TEST(ProtocolEncoding, BadProtocolsNamesAndValuesAreOneLineNamingWhatIsValid) {
  struct Case {
    const char* protocol;
    ProtocolParameters given;
    const char* message;
  };
  const Case cases[] = {
      {"NEC3", parameters({{"F", 1}}), "unknown protocol \"NEC3\""},
      {"NEC1", parameters({{"X", 1}, {"F", 1}}), "NEC1 has no parameter X (it has D, S, F)"},
      {"NEC1", parameters({{"D", 4}, {"F", 300}}), "NEC1: F=300 is out of range 0..255"},
      {"RC5", parameters({{"D", 4}, {"F", 1}, {"T", 2}}), "RC5: T=2 is out of range 0..1"},
      {"NEC1", parameters({{"D", 4}}), "NEC1 needs F (0..255)"},
      {"NEC1", parameters({{"D", 4}, {"d", 5}, {"F", 1}}), "NEC1: D is given twice"},
  };
  static Signal signal;
  for (const Case& c : cases) {
    const Status encoded = encode_protocol(c.protocol, c.given, signal);
    EXPECT_FALSE(encoded) << c.protocol;
    EXPECT_EQ(encoded.message(), c.message);
    EXPECT_EQ(signal.intro.count() + signal.repeat.count(), 0u);
  }
  const Status encoded = encode_protocol("nec1", parameters({{"d", 4}, {"f", 8}}), signal);
  ASSERT_TRUE(encoded) << encoded.message();
  EXPECT_EQ(signal.carrier_hz, 38400);
  EXPECT_EQ(decoded(signal), "NEC1 D=4 F=8");
  ASSERT_TRUE(encode_protocol("Samsung36", parameters({{"D", 1}, {"S", 2}, {"F", 3}, {"E", 4}}), signal));
  EXPECT_DOUBLE_EQ(signal.duty, 0.33);
}

TEST(ProtocolEncoding, ParametersAreReadAsUsersWriteThem) {
  struct Case {
    const char* text;
    bool ok;
    const char* name;
    std::int64_t value;
  };
  const Case cases[] = {
      {"D=4", true, "D", 4},         {"OEM=68", true, "OEM", 68}, {"F=0065535", true, "F", 65535},
      {"D4", false, "", 0},          {"=4", false, "", 0},        {"D=", false, "", 0},
      {"D=-1", false, "", 0},        {"D=4x", false, "", 0},      {"TOOLONGNAME=1", false, "", 0},
      {"D=1234567890123456789", false, "", 0},
  };
  for (const Case& c : cases) {
    const Result<ProtocolParameter> parameter = parse_parameter(c.text);
    EXPECT_EQ(parameter.ok(), c.ok) << c.text;
    if (!parameter) {
      EXPECT_NE(parameter.message().find(c.text), std::string::npos) << parameter.message();
      continue;
    }
    if (!c.ok) continue;
    EXPECT_STREQ(parameter->name, c.name);
    EXPECT_EQ(parameter->value, c.value);
  }
}

TEST(ProtocolDecodingText, NamesTheProtocolAndTheParametersThatAreNotTheirDefaults) {
  ProtocolDecoding decoding{};
  EXPECT_EQ(text_of(decoding), "unknown");
  decoding.protocol = "NEC1";
  decoding.parameters = parameters({{"D", 4}, {"S", 251}, {"F", 8}});
  EXPECT_EQ(text_of(decoding), "NEC1 D=4 F=8");
  decoding.parameters.items[1].value = 250;
  EXPECT_EQ(text_of(decoding), "NEC1 D=4 S=250 F=8");
  char small[6];
  format_decoding(decoding, small, sizeof small);
  EXPECT_STREQ(small, "NEC1 ");
  format_decoding(decoding, small, 1);
  EXPECT_STREQ(small, "");
}

TEST(ProtocolTable, IsParsedOnceAndListsEveryProtocolWithItsParameters) {
  EXPECT_EQ(protocol_table_parses(), 1);
  EXPECT_EQ(protocol_count(), 219);
  EXPECT_STREQ(protocol_name(0), "48-NEC");
  EXPECT_EQ(protocol_name(protocol_count()), nullptr);
  ProtocolParameterInfo info[kMaxProtocolParameters];
  ASSERT_EQ(protocol_parameters("XMP", info, kMaxProtocolParameters), 4);
  EXPECT_STREQ(info[3].name, "OEM");
  EXPECT_TRUE(info[3].has_default);
  EXPECT_EQ(info[0].max, 65535);
  EXPECT_EQ(protocol_parameters("nothing", info, kMaxProtocolParameters), -1);
  double carrier = 0;
  double unit = 0;
  ASSERT_TRUE(protocol_timing("Nokia12", carrier, unit));
  EXPECT_NEAR(unit, 1e6 / 36000, 1e-9);
  EXPECT_EQ(protocol_table_parses(), 1);
}

TEST(IrpParser, MalformedTextsAreRefusedNamingThePlace) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"", "expected \"{\""},
      {"{38k,564}<1,-1|1,-3>(16,-8,D:8", "at character 31: expected \")\""},
      {"{38k,564}<1,-1|1,-3|1,-5>(D:8)[D:0..255]", "2, 4, 8, ... or 256 entries"},
      {"{38k,564}<1,-1|1,-3>(X:8)[D:0..255]", "\"X\" is neither a parameter nor defined"},
      {"{38k,564}<1,-1|1,-3>(D:8)[D:9..1]", "\"D\" has an empty range"},
      {"{38k,564}<1,-1|1,-3>(D:8)[D:0..255,D:0..1]", "\"D\" is declared twice"},
      {"{38k,564}<1,-1|1,-3>(D:8)* [D:0..255] more", "unexpected text after the parameters"},
      {"{0k,1p}<1,-1|1,-3>(D:8)[D:0..255]", "a unit in carrier periods needs a carrier"},
      {"{38k,564,fast}<1,-1|1,-3>(D:8)[D:0..255]", "unknown word \"fast\""},
      {"{38k,564}<1,-1|1,-3>(Devices1:8)[Devices1:0..255]", "longer than 7 characters"},
      {"{38k,564}<1,-1|1,-3>(D:8,(1,(2)*)*)[D:0..255]", ""},  // parses; only a walk refuses it
      {"{38k}<1|-1>((((((((((((((((((((((((((1))))))))))))))))))))))))))", "nested too deeply"},
  };
  for (const Case& c : cases) {
    const Result<irp::Protocol> protocol = irp::parse_irp(c.text);
    const bool parsed = protocol.ok();
    const std::string error = parsed ? "" : protocol.message();
    EXPECT_EQ(parsed, c.message[0] == '\0') << c.text << ": " << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.text << ": " << error;
    if (!parsed) {
      EXPECT_EQ(error.rfind("at character ", 0), 0u) << error;
    }
  }
}

}  // namespace

// The table's hints: rows kept for recognising are never offered to build a
// button from, rows the engine cannot recognise are still built from, and a
// row the table prefers wins where both fit.
TEST(ProtocolTable, HintsDecideWhatIsOfferedAndWhatIsNamed) {
  const struct {
    const char* protocol;
    bool offered;
    bool recognised;
  } rows[] = {
      {"NEC1", true, true},        {"NEC", false, true},     {"Denon{1}", false, true},
      {"Zenith", true, false},     {"RTI_Relay_alt", true, false}, {"JVC_squashed", false, true},
  };
  for (const auto& row : rows) {
    int index = -1;
    for (int i = 0; i < protocol_count(); ++i)
      if (std::string(protocol_name(i)) == row.protocol) index = i;
    ASSERT_GE(index, 0) << row.protocol;
    EXPECT_EQ(protocol_offered(index), row.offered) << row.protocol;
    EXPECT_EQ(protocol_offered(row.protocol), row.offered) << row.protocol;
    EXPECT_EQ(protocol_decode_problem(index) == nullptr, row.recognised) << row.protocol;
  }
  // Denon prefers itself over Denon{1}, whose single frame a learned Denon button repeats.
  EXPECT_EQ(decoded(encoded("Denon{1}", parameters({{"D", 3}, {"F", 77}}))), "Denon D=3 F=77");
  // Pioneer is preferred over NEC2 only for its own device numbers, and only near its own carrier.
  EXPECT_EQ(decoded(encoded("Pioneer", parameters({{"D", 161}, {"F", 8}}))), "Pioneer D=161 F=8");
}

// A text that asks for more entries than any press holds is refused, not rendered into memory without end.
TEST(IrpText, ASignalOfMoreEntriesThanAnyPressIsRefused) {
  static Signal signal;
  const Status fits = encode_irp("{38k,10}((((1,-1)64)64)7)", ProtocolParameters{}, signal);
  EXPECT_TRUE(fits) << fits.message();
  EXPECT_EQ(signal.intro.count(), 2u * 64 * 64 * 7);
  const Status too_long = encode_irp("{38k,10}((((1,-1)64)64)9)", ProtocolParameters{}, signal);
  ASSERT_FALSE(too_long);
  EXPECT_FALSE(too_long.message().empty());
}

// A bitspec whose entries reassign the names its durations are made of sends
// each bit as the bit before it leaves them: B&O's "same as the last bit" gap.
TEST(IrpText, DurationsGivenByNamesFollowWhatTheSymbolsBeforeAssigned) {
  const Signal& signal = encoded("B&O", parameters({{"D", 0x100}, {"F", 1}}));
  std::vector<std::uint32_t> gaps;
  for (std::uint32_t i = 1; i < signal.intro.count() + signal.repeat.count(); i += 2)
    gaps.push_back((signal.intro.count() > 0 ? signal.intro : signal.repeat).durations_us[i]);
  // 3125 us units: lead-in 1, 1, 5; D's first bit 1 (3), then 0 after 1 (1), 0 after 0 (2) ...
  std::vector<std::uint32_t> expected = {3125, 3125, 15625, 9375, 3125};
  for (int bit = 0; bit < 14; ++bit) expected.push_back(6250);
  expected.push_back(9375);  // F's last bit 1 after 0
  expected.push_back(12500);
  expected.push_back(100000);
  EXPECT_EQ(gaps, expected);
}

// A text without a parameter list takes the names it sends as parameters.
TEST(IrpText, NamesThatATextSendsWithoutDeclaringThemAreItsParameters) {
  ProtocolParameterInfo info[4];
  ASSERT_EQ(protocol_parameters("NEC-Shirriff", info, 4), 2);
  EXPECT_STREQ(info[0].name, "data");
  EXPECT_EQ(info[1].max, 63);
  const Signal& signal = encoded("NEC-Shirriff", parameters({{"data", 5}, {"length", 3}}));
  EXPECT_EQ(entries(signal.intro), (std::vector<std::uint32_t>{9024, 4512, 564, 1692, 564, 564, 564, 51692}));
}
