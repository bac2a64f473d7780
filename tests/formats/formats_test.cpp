// The interchange readers: which format a content is, what a malformed file
// is told, and lircd.conf buttons rendered exactly as LIRC itself sends them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/format_codec.h"
#include "formats/remote_coding.h"
#include "support/lirc_tools.h"
#include "support/test_env.h"

namespace {

using vantrel_test::read_file;
using vantrel_test::source_path;

std::string fixture(const std::string& name) { return source_path("tests/data/formats/" + name); }

// Copies the durations into a plain vector so that EXPECT_EQ can compare and print them. Even
// positions are marks and odd ones spaces, the order in which the tests below build their texts.
std::vector<unsigned> entries(const TimingSequence& sequence) {
  return std::vector<unsigned>(sequence.durations_us.begin(), sequence.durations_us.end());
}

// A failed read is only recorded here, not thrown, and the file comes back as the reader left it.
// Callers therefore reach the first remote with at(0), which throws on an empty list instead of
// reading past its end.
SignalFile read_fixture(const std::string& name, const char* codec) {
  SignalFile file;
  std::string error;
  EXPECT_TRUE(find_codec(codec)->read(read_file(fixture(name)), file, error)) << name << ": " << error;
  return file;
}

// Only the text goes to sniff_codec, never a file name, so a fixture and a string written in place
// are judged alike. The near misses matter as much as the hits: a Pronto line with a bad word or a
// Flipper header of another file type must give no codec.
TEST(Formats, TheContentAloneTellsTheFormat) {
  const struct {
    std::string text;
    const char* codec;  // nullptr: none
  } cases[] = {
      {read_file(fixture("nec.conf")), "lirc"},
      {"\n# comment\n   begin   remote\n", "lirc"},
      {read_file(fixture("flipper_tv.ir")), "flipper"},
      {"# made by hand\nFiletype: IR library file\nVersion: 1\n", "flipper"},
      {read_file(fixture("codes.txt")), "pronto"},
      {"0000 006D 0001 0000 0010 0020\n", "pronto"},
      {read_file(fixture("press.mode2")), "mode2"},
      {"timeout 100\nspace 5000\npulse 900\n", "mode2"},
      {read_file(source_path("tests/data/small_remote.ir")), nullptr},
      {"", nullptr},
      {"Power: 0000 006D zz\n", nullptr},
      {"Filetype: Sub-GHz file\n", nullptr},
      {"begin codes\n", nullptr},
  };
  for (const auto& c : cases) {
    const FormatCodec* codec = sniff_codec(c.text);
    // EXPECT_STREQ takes two null pointers as equal and a null and a string as different, so one
    // line checks both the cases that name a codec and those that expect none.
    EXPECT_STREQ(codec ? codec->name : nullptr, c.codec) << c.text.substr(0, 60);
  }
}

TEST(Formats, MalformedInputIsOneErrorNamingTheLine) {
  const std::string nec = read_file(fixture("nec.conf"));
  const struct {
    const char* codec;
    std::string text;
    const char* expected;
  } cases[] = {
      {"lirc", "begin remote\n  flags SPACE_ENC|WOBBLE\n", "line 2: unknown flag \"WOBBLE\""},
      {"lirc", "begin remote\n  flags XMP\n", "line 2: the flag XMP is not supported"},
      {"lirc", "begin remote\n  colour 5\n", "line 2: unknown keyword \"colour\""},
      {"lirc", "begin remote\n  header 9000\n", "line 2: header needs a pulse and a space"},
      {"lirc", "begin remote\n  bits 65\n", "line 2: \"65\" is not a number up to 64"},
      {"lirc", nec.substr(0, nec.find("end codes")), "line 25: the file ends inside a remote"},
      {"lirc", "begin remote\n name x\n flags RAW_CODES\n begin raw_codes\n name A\n 100 200\n end raw_codes\nend remote\n",
       "line 5: raw code \"A\" must end with a pulse"},
      {"lirc", "begin remote\n bits 8\n one 1 1\n begin codes\n A 0xZZ\n", "line 5: \"0xZZ\" is not a number"},
      // A remote for a receiver that decodes by itself gives codes without timings.
      {"lirc", "begin remote\n name rx\n bits 8\n one 0 0\n zero 0 0\n begin codes\n A 0x1\n end codes\nend remote\n",
       "line 1: the remote \"rx\" holds no timings (one and zero are 0 or missing)"},
      {"lirc", "begin remote\n name rx\n bits 8\n begin codes\n A 0x1\n end codes\nend remote\n",
       "line 1: the remote \"rx\" holds no timings"},
      {"pronto", "Power: 0000 006D 0002 0000 0010 0020 0010\n", "line 1: the code is cut short: 7 of 8 words"},
      {"pronto", "A: 0000 006D 0001 0000 0010 0020 0030\n", "line 1: more words than the code's pair counts say"},
      {"pronto", "A: 0000 006D 0001 0000 0010 0020\nB: 0000 00G0\n", "line 2: \"00G0\" is not a word"},
      {"pronto", "A: 0000 0000 0001 0000 0010 0020\n", "line 1: the frequency word is 0000"},
      {"flipper", "Filetype: IR signals file\nname: A\ntype: raw\ndata: 100 200\n", "line 2: signal \"A\" has no frequency: line"},
      {"flipper", "Filetype: IR signals file\nname: A\ntype: parsed\nprotocol: Morse\naddress: 00 00 00 00\ncommand: 01 00 00 00\n",
       "line 2: unknown protocol \"Morse\""},
      {"flipper", "Filetype: IR signals file\nname: A\naddress: 01 02 03\n", "line 3: address must be four hexadecimal bytes"},
      {"flipper", "Filetype: IR signals file\nname: A\ntype: raw\nfrequency: 38000\ndata: 100 -5\n", "line 5: \"-5\" is not a duration"},
      {"flipper", "name: A\n", "line 1: the file does not begin with \"Filetype: IR signals file\""},
      {"mode2", "pulse 100\nspace 100\npuls 100\n", "line 3: expected \"pulse N\" or \"space N\""},
      {"mode2", std::string("pulse 1\nspace 1\n").append(5000, '\n') + "pulse 2x\n", "line 5003: malformed number"},
      // A carrier no remote sends (and no whole number in a Girr file of its own could give again).
      {"girr",
       "<remotes xmlns=\"http://www.harctoolbox.org/Girr\"><remote name=\"r\"><commandSet name=\"c\">"
       "<command name=\"A\">\n<raw frequency=\"999999999999999938000\"><intro>+560 -560</intro></raw>"
       "</command></commandSet></remote></remotes>\n",
       "line 2: frequency \"999999999999999938000\" is above 500 kHz"},
  };
  for (const auto& c : cases) {
    SignalFile file;
    std::string error;
    EXPECT_FALSE(find_codec(c.codec)->read(c.text, file, error)) << c.text;
    // Looking backwards from position 0 can match only at the start, so this is a prefix test: the
    // message may go on after the expected text, but must begin with its line number and reason.
    EXPECT_EQ(error.rfind(c.expected, 0), 0u) << "got: " << error;
    // The message has to stay on one line even when the text at fault spans several.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

// Editors on Windows begin a text with a byte-order mark and end its lines
// with CR LF; every text format reads such a file as the plain one.
TEST(Formats, AByteOrderMarkAndCrLfLineEndsChangeNothing) {
  for (const char* name : {"nec.conf", "raw.conf", "flipper_tv.ir", "codes.txt", "press.mode2", "broadlink_tv.txt",
                           "smartir_climate.json", "globalcache_tv.txt", "c_arrays.h", "esphome_tv.yaml", "tasmota.txt",
                           "girr_remotes.girr", "irdb.csv"}) {
    const std::string plain = read_file(fixture(name));
    std::string windows = "\xEF\xBB\xBF";
    for (char c : plain) windows += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // The codec is found from the plain text, and the changed text must lead to the very same
    // codec object, hence the comparison of pointers. Both texts are then read by that one codec,
    // so a difference below comes from the reader and not from the choice of format.
    const FormatCodec* codec = sniff_codec(plain);
    ASSERT_NE(codec, nullptr) << name;
    EXPECT_EQ(sniff_codec(windows), codec) << name;
    SignalFile a, b;
    std::string error;
    ASSERT_TRUE(codec->read(plain, a, error)) << name << ": " << error;
    ASSERT_TRUE(codec->read(windows, b, error)) << name << ": " << error;
    // The counts are asserted before the loops, because b is indexed with the positions of a and a
    // shorter list would be read out of bounds.
    ASSERT_EQ(a.remotes.size(), b.remotes.size()) << name;
    for (std::size_t r = 0; r < a.remotes.size(); ++r) {
      ASSERT_EQ(a.remotes[r].buttons.size(), b.remotes[r].buttons.size()) << name;
      EXPECT_EQ(a.remotes[r].name, b.remotes[r].name) << name;
      for (std::size_t i = 0; i < a.remotes[r].buttons.size(); ++i) {
        EXPECT_EQ(a.remotes[r].buttons[i].name, b.remotes[r].buttons[i].name) << name;
        EXPECT_EQ(entries(a.remotes[r].buttons[i].signal.intro), entries(b.remotes[r].buttons[i].signal.intro)) << name;
      }
    }
  }
}

// What a recording of one press becomes: an air conditioner's parts with the
// pauses between them (a longer one after a leader mark) stay one intro; a frame that repeats, the same again or
// a short repeat frame after it, is split into the intro and the repeat.
TEST(Formats, AnAirConditionersPressKeepsEveryPartWithItsPauses) {
  // Builds a header mark, a space of half its length, the bits and a closing mark: 2 + 2 * bits +
  // 1 entries, so frame(12, 2400) has 27. The count is odd, which means that a frame both begins
  // and ends on a mark. A different ones_every changes the bits but not the length, which gives
  // two frames that are alike in shape and yet no repeat of each other.
  auto frame = [](int bits, unsigned header_us, int ones_every = 3) {
    std::vector<unsigned> entries{header_us, header_us / 2};
    for (int i = 0; i < bits; ++i) entries.insert(entries.end(), {430u, i % ones_every == 0 ? 1290u : 430u});
    entries.push_back(430);
    return entries;
  };
  // Puts pauses[i] after parts[i]. As every part ends on a mark, the pause falls on a space
  // position and the next part starts on a mark again. With one pause fewer than parts the result
  // ends on a mark, like a recording; with as many it ends in a gap, like a frame ready to be
  // repeated.
  auto join = [](std::vector<std::vector<unsigned>> parts, std::vector<unsigned> pauses) {
    std::vector<unsigned> all;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      all.insert(all.end(), parts[i].begin(), parts[i].end());
      if (i < pauses.size()) all.push_back(pauses[i]);
    }
    return all;
  };
  // Nine entries, five marks with four spaces between them, so it too ends on a mark and can be
  // joined like a frame.
  const std::vector<unsigned> leader{430, 430, 430, 430, 430, 430, 430, 430, 430};
  const std::vector<unsigned> nec = frame(32, 9000), nec_repeat{9000, 2250, 560};
  // The pairs of cases mark the border: different parts 40 ms apart stay one intro, while at 50 ms
  // they are split into frames. Three equal frames of 27 entries, 25 ms apart, come back as one
  // frame with its gap, 28 entries. In the last case the recording stops on a mark, and the repeat
  // frame's closing gap of 96000 is the one recorded between its two copies.
  const struct {
    const char* what;
    std::vector<unsigned> recording;
    std::vector<unsigned> intro;  // and the repeat: the intro again where empty
    std::vector<unsigned> repeat;
  } cases[] = {
      {"three parts 25 and 35 ms apart", join({leader, frame(64, 3440), frame(152, 3440)}, {25000, 35000}),
       join({leader, frame(64, 3440), frame(152, 3440)}, {25000, 35000}), {}},
      {"two parts 40 ms apart", join({frame(35, 9000), frame(32, 9000, 2)}, {40000}),
       join({frame(35, 9000), frame(32, 9000, 2)}, {40000}), {}},
      {"a leader mark 49 ms before the data", join({{29800}, frame(64, 3400)}, {49300}),
       join({{29800}, frame(64, 3400)}, {49300}), {}},
      {"parts 50 ms apart: frames", join({frame(35, 9000), frame(32, 9000, 2), frame(32, 9000, 2)}, {50000, 50000}),
       join({frame(35, 9000)}, {50000}), join({frame(32, 9000, 2)}, {50000})},
      {"a frame held", join({frame(12, 2400), frame(12, 2400), frame(12, 2400)}, {25000, 25000}),
       join({frame(12, 2400)}, {25000}), {}},
      {"a frame and its repeat frames", join({nec, nec_repeat, nec_repeat}, {40000, 96000}), join({nec}, {40000}),
       join({nec_repeat}, {96000})},
  };
  for (const auto& c : cases) {
    std::string flipper = "Filetype: IR signals file\nVersion: 1\nname: A\ntype: raw\nfrequency: 38000\ndata:";
    std::string mode2 = "# name: A\n";
    // Writes the same recording in both formats. Flipper takes the bare numbers on one data line
    // and leaves mark or space to the position; mode2 names the kind on each line, so it is worked
    // out here from whether the index is even.
    for (std::size_t i = 0; i < c.recording.size(); ++i) {
      flipper += " " + std::to_string(c.recording[i]);
      mode2 += (i % 2 == 0 ? "pulse " : "space ") + std::to_string(c.recording[i]) + "\n";
    }
    // The data line of the Flipper text is still open and gets its line end here. Both pairs
    // deduce to a C string and a std::string; the list needs one common type for the loop to
    // compile.
    for (const auto& [codec, text] : {std::pair{"flipper", flipper + "\n"}, std::pair{"mode2", mode2}}) {
      SignalFile file;
      std::string error;
      ASSERT_TRUE(find_codec(codec)->read(text, file, error)) << c.what << ": " << error;
      const Signal& signal = file.remotes.at(0).buttons.at(0).signal;
      EXPECT_EQ(entries(signal.intro), c.intro) << codec << ": " << c.what;
      // An empty repeat in the table stands for the intro, so a case whose frame repeats
      // unchanged, or whose whole press is one intro, expects the same entries in both.
      EXPECT_EQ(entries(signal.repeat), c.repeat.empty() ? c.intro : c.repeat) << codec << ": " << c.what;
    }
  }
}

// A button whose timings fit no unit that the others share is left out and
// named; the rest imports.
TEST(Formats, AButtonThatCannotBeCodedIsLeftOutAndTheRestImports) {
  // The NEC-like timings all lie near multiples of 560 us (1690 is about 3, 4500 about 8, 9000
  // about 16). The odd ones run through 29 lengths from 1009 to 2045 us in steps of 37, which that
  // unit cannot express.
  std::string nec, odd;
  for (unsigned us : {9000u, 4500u}) nec += " " + std::to_string(us);
  for (int i = 0; i < 32; ++i) nec += i % 3 == 0 ? " 560 1690" : " 560 560";
  nec += " 560 40000";
  for (int i = 0; i < 300; ++i) odd += " " + std::to_string(1009 + 37 * (i % 29));
  odd += " 40000";
  std::string text = "Filetype: IR signals file\nVersion: 1\n";
  // The first letter picks the timings, so only "Odd" gets the unfit ones. It stands between the
  // two good buttons, which shows that the one after it is still coded.
  for (const char* name : {"Power", "Odd", "Mute"})
    text += std::string("name: ") + name + "\ntype: raw\nfrequency: 38000\ndata:" + (name[0] == 'O' ? odd : nec) + "\n";
  SignalFile file;
  std::string error;
  ASSERT_TRUE(read_flipper(text, file, error)) << error;
  std::vector<std::string> notes;
  const Result<Remote> coded = code_remote(file.remotes.at(0), notes);
  ASSERT_TRUE(coded.ok()) << coded.message();
  bool named = false;
  // Other notes may stand in the list too, so the result is gathered over all of them; the match
  // is on the start of the note, with the button's name in it.
  for (const std::string& note : notes) named = named || note.rfind("left out \"Odd\": ", 0) == 0;
  EXPECT_TRUE(named) << testing::PrintToString(notes);
  // The reader keeps all three buttons, and it is code_remote that drops one from its result
  // without touching the remote it was given.
  EXPECT_EQ(file.remotes[0].buttons.size(), 3u);
  EXPECT_EQ(coded->buttons.size(), 2u);
}

TEST(Formats, AFileTooBigIsNotRead) {
  // One byte above the limit, so that the size alone decides; the content is never looked at by a
  // format reader here.
  vantrel_test::write_file("big.conf", std::string(kMaxInterchangeFileBytes + 1, '#'));
  const Result<std::string> text = read_whole_file("big.conf");
  ASSERT_FALSE(text);
  EXPECT_EQ(text.message(), "larger than 4 MB, not read");
}

// After the first two words the counts say two pairs for the intro and one for the repeat, 4 + 2 *
// 3 = 10 words over four lines. The line ends must not split the code into several, and without a
// name before it the code still makes one button.
TEST(Formats, ProntoReadsBareCodesWrappedOverLines) {
  SignalFile file;
  std::string error;
  ASSERT_TRUE(read_pronto("0000 006D 0002 0001\n0010 0020\n0010 0030\n0040 0050\n", file, error)) << error;
  ASSERT_EQ(file.remotes.at(0).buttons.size(), 1u);
  const Signal& signal = file.remotes[0].buttons[0].signal;
  // 0x6D is 109, so the period is about 26.296 us and the carrier about 38029 Hz. Each duration is
  // a count of periods rounded to a whole microsecond: 0x10 gives 16 * 26.296 = 420.7, hence 421,
  // and 0x50 gives 80 * 26.296 = 2103.7, hence 2104.
  const double period_us = 0x6D * 0.241246;
  EXPECT_NEAR(signal.carrier_hz, 1e6 / period_us, 1);
  EXPECT_EQ(entries(signal.intro), (std::vector<unsigned>{421, 841, 421, 1262}));
  EXPECT_EQ(entries(signal.repeat), (std::vector<unsigned>{1683, 2104}));
}

// The bit-coded remotes without a toggle bit (LIRC flips toggles between
// presses, so those are judged by irsimreceive instead): every button's
// first frame and the frame it repeats, entry for entry as irsimsend sends them.
TEST(Formats, LircButtonsAreRenderedAsLircSendsThem) {
  SKIP_WITHOUT_LIRC_TOOLS();
  for (const char* name : {"nec.conf", "pulse_distance.conf", "raw.conf", "rcmm.conf", "every_keyword.conf"}) {
    const SignalFile file = read_fixture(name, "lirc");
    for (const SignalButton& button : file.remotes.at(0).buttons) {
      std::vector<unsigned> ours = entries(button.signal.intro);
      const std::vector<unsigned> repeat = entries(button.signal.repeat);
      // Appending works only if the intro ends in its gap: otherwise two marks would stand side by
      // side and every later entry would be shifted against what irsimsend prints.
      ours.insert(ours.end(), repeat.begin(), repeat.end());
      EXPECT_EQ(ours, vantrel_test::irsimsend(fixture(name), button.name, 2)) << name << " " << button.name;
    }
  }
}

TEST(Formats, ToggledShiftCodesAreDecodedByLircAsTheirButtons) {
  SKIP_WITHOUT_LIRC_TOOLS();
  for (const char* name : {"rc5.conf", "rc6.conf"}) {
    const SignalFile file = read_fixture(name, "lirc");
    for (const SignalButton& button : file.remotes.at(0).buttons) {
      // Each button is written alone, so that the recording holds one press and the decoder must
      // answer with exactly that one name. The file is overwritten for every button.
      SignalRemote one;
      one.buttons.push_back(button);
      std::string text, error;
      ASSERT_TRUE(write_mode2_text(one, text, error));
      vantrel_test::write_file("button.mode2", text);
      EXPECT_EQ(vantrel_test::irsimreceive(fixture(name), "button.mode2"), std::vector<std::string>{button.name})
          << name;
    }
  }
}

// A remote exported as the adapter plays it is written bit-coded where its
// buttons share a layout, and LIRC decodes what irsimsend makes of the
// export as the buttons of the original file; a remote of no common layout
// stays raw codes, decoded the same.
TEST(Formats, AnExportedLircFileIsDecodedByLircAsTheOriginalsButtons) {
  SKIP_WITHOUT_LIRC_TOOLS();
  // The buttons member has a default, so most rows give just the fixture and the expected form.
  // The same fixture can thus appear twice, once cut to its first button and once whole, with
  // opposite results.
  const struct {
    const char* fixture;
    bool bit_coded;
    std::size_t buttons = 0;  // 0: all; else the first so many
  } cases[] = {
      {"nec.conf", true},  {"rc5.conf", true},  {"sony.conf", true}, {"raw.conf", true},
      {"every_keyword.conf", true}, {"rc6_mode0.conf", true},
      // plead, pre, post, foot and the frame held without header and foot; with
      // both buttons, each held sends the repeat most buttons share, which no
      // lircd.conf layout says: raw codes.
      {"pulse_distance.conf", true, 1}, {"pulse_distance.conf", false},
      {"rc6.conf", false},  // its start bit is 0: no RC-6 the protocol engine knows
  };
  for (const auto& c : cases) {
    SignalRemote original = read_fixture(c.fixture, "lirc").remotes.at(0);
    // Cut before coding, so the export and the list of names expected below both follow the
    // shortened remote.
    if (c.buttons > 0) original.buttons.resize(c.buttons);
    std::vector<std::string> notes;
    std::string error, text;
    // The remote takes the whole way an export takes: coded at one time unit, turned back into
    // timings at 700000 samples a second, then written. The text therefore carries the rounding of
    // both steps, and LIRC has to decode it in spite of that.
    const Result<Remote> codes = code_remote(original, notes);
    ASSERT_TRUE(codes.ok()) << codes.message();
    const Result<SignalRemote> played = signal_remote_from_codes(*codes, 700000, notes);
    ASSERT_TRUE(played.ok()) << played.message();
    ASSERT_TRUE(write_lirc(*played, text, error)) << error;
    // The layout is recognised by the absence of the RAW_CODES flag. Without this check a fall
    // back to raw codes would pass unseen, since those decode to the same names.
    EXPECT_EQ(text.find("RAW_CODES") == std::string::npos, c.bit_coded) << c.fixture << "\n" << text;
    vantrel_test::write_file("export.conf", text);
    std::vector<unsigned> sent = vantrel_test::irsimsend("export.conf", "");
    std::string lines;
    for (std::size_t i = 0; i < sent.size(); ++i) lines += (i % 2 == 0 ? "pulse " : "space ") + std::to_string(sent[i]) + "\n";
    vantrel_test::write_file("export.mode2", lines);
    std::vector<std::string> names;
    for (const SignalButton& button : original.buttons) names.push_back(button.name);
    // The signals made from the export are decoded with the original fixture as the configuration,
    // not with the export itself, so an error in the export cannot cancel itself out. The names
    // must come back in the order of the file, one for each button.
    EXPECT_EQ(vantrel_test::irsimreceive(fixture(c.fixture), "export.mode2"), names) << c.fixture << "\n" << text;
  }
}

// However long a button's name, its code stays on its line.
TEST(Formats, ABitCodedExportKeepsEveryCodeOfLongNames) {
  SignalRemote remote = read_fixture("nec.conf", "lirc").remotes.at(0);
  // The remote goes straight from read_lirc's result to write_lirc. Passing it through code_remote
  // would cut the name to 63 characters and the long line would never be written.
  remote.buttons[1].name = std::string(200, 'N');
  std::string text, error;
  ASSERT_TRUE(write_lirc(remote, text, error)) << error;
  // The test is about the table of bit codes, so it stops here if the writer chose raw codes
  // instead.
  ASSERT_EQ(text.find("RAW_CODES"), std::string::npos) << text;
  SignalFile again;
  ASSERT_TRUE(read_lirc(text, again, error)) << error;
  // A code pushed off its line would be lost or misread, so the number of buttons is checked
  // first, then the long name and the timings that its code gives.
  ASSERT_EQ(again.remotes.at(0).buttons.size(), remote.buttons.size());
  EXPECT_EQ(again.remotes[0].buttons[1].name, remote.buttons[1].name);
  EXPECT_EQ(entries(again.remotes[0].buttons[1].signal.intro), entries(remote.buttons[1].signal.intro));
}

TEST(Formats, ALircFileMayHoldSeveralRemotes) {
  // The line end between the two texts keeps the second "begin remote" on a line of its own,
  // whatever the first file ends with.
  const std::string both = read_file(fixture("raw.conf")) + "\n" + read_file(fixture("rcmm.conf"));
  SignalFile file;
  std::string error;
  ASSERT_TRUE(read_lirc(both, file, error)) << error;
  ASSERT_EQ(file.remotes.size(), 2u);
  EXPECT_EQ(file.remotes[0].name, "fan_raw");
  EXPECT_EQ(file.remotes[1].name, "stb_rcmm");
  EXPECT_EQ(file.remotes[1].buttons.at(1).name, "BACK");
  // The two remotes have different carriers, one holds raw codes and the other does not, so a
  // setting carried over from the first to the second would show here.
  EXPECT_EQ(file.remotes[0].buttons.at(0).signal.carrier_hz, 38000);
  EXPECT_EQ(file.remotes[1].buttons.at(0).signal.carrier_hz, 36000);
}

}  // namespace
