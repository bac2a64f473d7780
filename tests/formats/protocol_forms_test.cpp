// The forms that name a protocol instead of its timings: parsed Flipper
// signals and the short Pronto codes read as the protocol table's rows send
// them, and a button that decodes to a Flipper protocol written as it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/format_codec.h"
#include "formats/protocol_bridge.h"
#include "formats/remote_coding.h"

namespace {

constexpr double kSamplesPerSecond = 700000;

std::vector<unsigned> entries(const TimingSequence& sequence) {
  return std::vector<unsigned>(sequence.durations_us.begin(), sequence.durations_us.end());
}

// The row's marks and spaces, every one, at the carrier given.
void expect_sends(const Signal& got, const ProtocolSignal& row, double carrier_hz, const std::string& what) {
  Signal want;
  const Status rendered = render_protocol(row, want);
  ASSERT_TRUE(rendered) << what << ": " << rendered.message();
  EXPECT_EQ(entries(got.intro), entries(want.intro)) << what;
  EXPECT_EQ(entries(got.repeat), entries(want.repeat)) << what;
  EXPECT_NEAR(got.carrier_hz, carrier_hz, 1) << what;
}

bool noted(const SignalRemote& remote, const std::string& text) {
  for (const std::string& note : remote.notes)
    if (note.find(text) != std::string::npos) return true;
  return false;
}

// A Flipper signal: its protocol, address and command as the file writes
// them, and the row of the protocol table with the values that send the same
// frames (another row where one says it more plainly), at Flipper's carrier.
struct FlipperCase {
  const char* protocol;
  const char* address;
  const char* command;
  ProtocolSignal row;  // no protocol: no row sends it, and the reader says why
  double carrier_hz;
};

const std::vector<FlipperCase>& flipper_cases() {
  static const std::vector<FlipperCase> cases = {
      {"NEC", "04 00 00 00", "08 00 00 00", {"NEC1", {{"D", 4}, {"F", 8}}}, 38000},
      // A 16-bit address; the command's second byte its complement, as usual, or not.
      {"NECext", "00 DF 00 00", "1C E3 00 00", {"NEC1", {{"D", 0}, {"S", 0xDF}, {"F", 0x1C}}}, 38000},
      {"NECext", "86 6B 00 00", "12 34 00 00", {"NEC-f16", {{"D", 0x86}, {"S", 0x6B}, {"F", 0x12}, {"E", 0x34}}}, 38000},
      // A 13-bit address: eight bits of D, five of S.
      {"NEC42", "34 12 00 00", "56 00 00 00", {"Aiwa", {{"D", 0x34}, {"S", 0x12}, {"F", 0x56}}}, 38000},
      {"NEC42ext", "34 12 00 00", "56 78 00 00", {"", {}}, 0},
      {"Samsung32", "07 00 00 00", "02 00 00 00", {"NECx2", {{"D", 7}, {"S", 7}, {"F", 2}}}, 38000},
      {"RC5", "00 00 00 00", "0C 00 00 00", {"RC5", {{"D", 0}, {"F", 12}}}, 36000},
      // The second start bit inverted: the seventh bit of the table's F.
      {"RC5X", "05 00 00 00", "03 00 00 00", {"RC5", {{"D", 5}, {"F", 64 + 3}}}, 36000},
      {"RC6", "04 00 00 00", "0C 00 00 00", {"RC6", {{"D", 4}, {"F", 12}}}, 36000},
      {"SIRC", "01 00 00 00", "15 00 00 00", {"Sony12", {{"D", 1}, {"F", 0x15}}}, 40000},
      {"SIRC15", "30 00 00 00", "15 00 00 00", {"Sony15", {{"D", 0x30}, {"F", 0x15}}}, 40000},
      // A 13-bit address: five bits of D, eight of S.
      {"SIRC20", "10 05 00 00", "16 00 00 00", {"Sony20", {{"D", 0x10}, {"S", 0x28}, {"F", 0x16}}}, 40000},
      // Address id << 24 | vendor << 8 | genre1 << 4 | genre2, a command of 10 bits:
      // Panasonic's vendor 2002 is the Panasonic row's two constant bytes...
      {"Kaseikyo", "80 02 20 00", "D0 03 00 00", {"Panasonic", {{"D", 0x80}, {"S", 0x00}, {"F", 0x3D}}}, 38000},
      // ... Denon's 3254 Denon-K's, whose F holds the command and the id above it...
      {"Kaseikyo", "12 54 32 01", "A5 00 00 00", {"Denon-K", {{"D", 1}, {"S", 2}, {"F", 0x0A5 + (1 << 10)}}}, 38000},
      // ... and every other vendor, JVC's 0103 and Sharp's 5AAA among them, whose
      // parity byte the table's Kaseikyo row does not send: the bridge's row.
      {"Kaseikyo", "00 03 01 00", "D0 03 00 00", {kKaseikyoVendorParity, {{"M", 3}, {"N", 1}, {"D", 0}, {"S", 0}, {"F", 0x3D}}}, 38000},
      {"Kaseikyo", "5B AA 5A 02", "4C 01 00 00", {kKaseikyoVendorParity, {{"M", 0xAA}, {"N", 0x5A}, {"D", 5}, {"S", 0xCB}, {"F", 0x14 | (2 << 6)}}}, 38000},
      // Flipper sends RCA at 38 kHz and each field least significant bit first; the row most.
      {"RCA", "0F 00 00 00", "54 00 00 00", {"RCA-38", {{"D", 15}, {"F", 0x2A}}}, 38000},
      {"Pioneer", "AA 00 00 00", "1C 00 00 00", {"Pioneer", {{"D", 0xAA}, {"F", 0x1C}}}, 40000},
  };
  return cases;
}

std::string parsed_signal(const std::string& name, const FlipperCase& c) {
  return "# \nname: " + name + "\ntype: parsed\nprotocol: " + c.protocol + "\naddress: " + c.address +
         "\ncommand: " + c.command + "\n";
}

TEST(ProtocolForms, ParsedFlipperSignalsAreSentAsTheirProtocolTableRows) {
  std::string text = "Filetype: IR signals file\nVersion: 1\n";
  for (std::size_t i = 0; i < flipper_cases().size(); ++i) text += parsed_signal("S" + std::to_string(i), flipper_cases()[i]);
  SignalFile file;
  std::string error;
  ASSERT_TRUE(read_flipper(text, file, error)) << error;
  const SignalRemote& remote = file.remotes.at(0);
  std::size_t next = 0;
  for (std::size_t i = 0; i < flipper_cases().size(); ++i) {
    const FlipperCase& c = flipper_cases()[i];
    const std::string name = "S" + std::to_string(i), what = name + " " + c.protocol + " " + c.address;
    if (c.row.protocol.empty()) {
      EXPECT_TRUE(noted(remote, "left out \"" + name + "\" (line ")) << what;
      continue;
    }
    ASSERT_LT(next, remote.buttons.size()) << what;
    EXPECT_EQ(remote.buttons[next].name, name);
    expect_sends(remote.buttons[next++].signal, c.row, c.carrier_hz, what);
  }
  EXPECT_EQ(next, remote.buttons.size());
  EXPECT_TRUE(noted(remote, "NEC42ext: the protocol table has no row that sends it"));
}

// What a Flipper file says of a remote of one button that sends signal, as the adapter plays it.
std::string exported(const Signal& signal) {
  SignalRemote remote;
  remote.buttons.emplace_back("B");
  remote.buttons.back().signal = signal;
  std::vector<std::string> notes;
  std::string error, text;
  const Result<Remote> codes = code_remote(remote, notes);
  EXPECT_TRUE(codes.ok()) << (codes.ok() ? "" : codes.message());
  const Result<SignalRemote> from_codes =
      signal_remote_from_codes(codes.ok() ? codes.value() : Remote{}, kSamplesPerSecond, notes);
  EXPECT_TRUE(from_codes.ok()) << (from_codes.ok() ? "" : from_codes.message());
  const SignalRemote played = from_codes.ok() ? from_codes.value() : SignalRemote{};
  EXPECT_TRUE(write_flipper(played, text, error)) << error;
  return text;
}

TEST(ProtocolForms, AButtonThatDecodesToAFlipperProtocolIsWrittenAsIt) {
  for (const FlipperCase& c : flipper_cases()) {
    // The engine recognises the table's rows only; a bridge row's button is written raw.
    if (c.row.protocol.empty() || c.row.protocol == kKaseikyoVendorParity) continue;
    Signal signal;
    const Status rendered = render_protocol(c.row, signal);
    ASSERT_TRUE(rendered) << rendered.message();
    const std::string text = exported(signal);
    EXPECT_NE(text.find(parsed_signal("B", c)), std::string::npos) << c.protocol << " " << c.address << "\n" << text;
  }
}

TEST(ProtocolForms, AButtonNoFlipperProtocolSendsIsWrittenRaw) {
  const ProtocolSignal others[] = {
      {"JVC", {{"D", 3}, {"F", 9}}},                                       // a protocol Flipper lacks
      {"Kaseikyo", {{"M", 3}, {"N", 1}, {"D", 0}, {"S", 0}, {"F", 5}, {"E", 0}}},  // a vendor Flipper sends otherwise
      {"RC5", {{"D", 0}, {"F", 12}, {"T", 1}}},                          // a toggle the file cannot say
  };
  for (const ProtocolSignal& row : others) {
    Signal signal;
    const Status rendered = render_protocol(row, signal);
    ASSERT_TRUE(rendered) << rendered.message();
    const std::string text = exported(signal);
    EXPECT_NE(text.find("name: B\ntype: raw\nfrequency: "), std::string::npos) << row.protocol << "\n" << text;
  }
  // Timings that no protocol explains.
  Signal odd;
  signal_clear(odd);
  for (std::uint32_t us : {3000u, 1000u, 500u, 1500u, 500u, 30000u}) timing_append(odd.intro, odd.intro.count() % 2 == 0, us);
  odd.repeat = odd.intro;
  odd.carrier_hz = 38000;
  const std::string text = exported(odd);
  EXPECT_NE(text.find("type: raw\nfrequency: 38000\nduty_cycle: 0.500000\ndata: "), std::string::npos) << text;
}

TEST(ProtocolForms, ProntoShortFormsAreSentAsTheirProtocolsAtTheCodesCarrier) {
  const double k36 = 1e6 / (0x73 * 0.241246), k38 = 1e6 / (0x6D * 0.241246);
  const struct {
    const char* code;
    ProtocolSignal row;
    double carrier_hz;
  } cases[] = {
      {"5000 0073 0000 0001 0000 000C", {"RC5", {{"D", 0}, {"F", 12}}}, k36},
      {"5000 0073 0000 0001 0005 0043", {"RC5", {{"D", 5}, {"F", 0x43}}}, k36},  // a command of seven bits
      {"5000 0000 0000 0001 0000 000C", {"RC5", {{"D", 0}, {"F", 12}}}, 36000},  // no carrier: the protocol's
      {"6000 0073 0000 0001 0004 000C", {"RC6", {{"D", 4}, {"F", 12}}}, k36},
      // Device and subdevice, then the command and its complement...
      {"900A 006D 0000 0001 04FB 08F7", {"NEC1", {{"D", 4}, {"S", 0xFB}, {"F", 8}}}, k38},
      // ... or a second command byte that is none, sent as it stands.
      {"900A 006D 0000 0001 04FB 0812", {"NEC-f16", {{"D", 4}, {"S", 0xFB}, {"F", 8}, {"E", 0x12}}}, k38},
  };
  for (const auto& c : cases) {
    SignalFile file;
    std::string error;
    ASSERT_TRUE(read_pronto(std::string("A: ") + c.code + "\n", file, error)) << c.code << ": " << error;
    ASSERT_EQ(file.remotes.at(0).buttons.size(), 1u) << c.code;
    expect_sends(file.remotes[0].buttons[0].signal, c.row, c.carrier_hz, c.code);
  }
  // A value the protocol does not take leaves the code out, saying why.
  SignalFile file;
  std::string error;
  ASSERT_TRUE(read_pronto("A: 0000 006D 0001 0000 0010 0020\nB: 5000 0073 0000 0001 0020 000C\n", file, error));
  EXPECT_EQ(file.remotes.at(0).buttons.size(), 1u);
  EXPECT_TRUE(noted(file.remotes[0], "left out \"B\" (line 2): RC5: D=32 is out of range"));
}

}  // namespace
