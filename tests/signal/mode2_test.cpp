#include "signal/mode2.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_env.h"

namespace {

using vantrel_test::read_file;
using vantrel_test::write_file;

std::vector<std::uint32_t> entries(const TimingSequence& sequence) {
  return std::vector<std::uint32_t>(sequence.durations_us.begin(), sequence.durations_us.end());
}

TEST(Mode2, ReadsPulsesAndSpacesAndSkipsWhatOtherToolsAdd) {
  const struct {
    const char* what;
    const char* text;
    std::vector<std::uint32_t> expected;
  } cases[] = {
      {"plain", "pulse 9000\nspace 4500\npulse 560\n", {9000, 4500, 560}},
      {"leading space dropped", "space 16777215\npulse 900\nspace 800\n", {900, 800}},
      {"same kinds merged", "pulse 100\npulse 50\nspace 10\nspace 20\npulse 7\n", {150, 30, 7}},
      {"comments, timeout, code, blanks and CRLF",
       "# recorded\r\n\r\ntimeout 120000\r\n  pulse 600 \r\ncode 0x10\r\n\tspace 1200\r\n#x\r\npulse 600",
       {600, 1200, 600}},
      {"a zero joins its neighbours", "pulse 100\nspace 0\npulse 100\n", {200}},
      {"empty file", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_file("in.mode2", c.text);
    const Result<TimingSequence> sequence = load_mode2("in.mode2");
    ASSERT_TRUE(sequence) << sequence.message();
    EXPECT_EQ(entries(*sequence), c.expected);
  }
}

TEST(Mode2, AMalformedLineIsAnErrorNamingIt) {
  const struct {
    const char* text;
    const char* line;
  } cases[] = {
      {"pulse 100\nspace x\n", "line 2:"},
      {"pulse 100\n\nspace 10.5\n", "line 3:"},
      {"pulse -5\n", "line 1:"},
      {"pulse\n", "line 1:"},
      {"pulse 4294967296\n", "line 1:"},
      {"# ok\npulse 10 20\n", "line 2:"},
      {"pulses 10\n", "line 1:"},
      {"pulse 1\nspace 1\nfrequency 38000\n", "line 3:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    write_file("bad.mode2", c.text);
    const Result<TimingSequence> sequence = load_mode2("bad.mode2");
    ASSERT_FALSE(sequence);
    EXPECT_NE(sequence.message().find(c.line), std::string::npos) << sequence.message();
  }
}

TEST(Mode2, TooManyEntriesAndMissingFilesAreErrors) {
  std::string text;
  for (std::uint32_t i = 0; i <= kMaxTimings; ++i) text += i % 2 == 0 ? "pulse 500\n" : "space 500\n";
  write_file("long.mode2", text);
  const Result<TimingSequence> too_long = load_mode2("long.mode2");
  ASSERT_FALSE(too_long);
  EXPECT_NE(too_long.message().find("line " + std::to_string(kMaxTimings + 1)), std::string::npos)
      << too_long.message();

  const Result<TimingSequence> absent = load_mode2("absent.mode2");
  ASSERT_FALSE(absent);
  EXPECT_EQ(absent.message().rfind("cannot open absent.mode2: ", 0), 0u) << absent.message();
}

TEST(Mode2, WrittenFilesReadBackTheSame) {
  TimingSequence sequence{};
  const std::uint32_t timings[] = {9000, 4500, 560, 1690, 560, UINT32_MAX};
  for (const std::uint32_t us : timings) sequence.durations_us.push_back(us);
  const Status saved = save_mode2("out.mode2", sequence);
  ASSERT_TRUE(saved) << saved.message();
  EXPECT_EQ(read_file("out.mode2"), "pulse 9000\nspace 4500\npulse 560\nspace 1690\npulse 560\nspace 4294967295\n");
  const Result<TimingSequence> again = load_mode2("out.mode2");
  ASSERT_TRUE(again) << again.message();
  EXPECT_EQ(entries(*again), entries(sequence));

  const Status refused = save_mode2("no/such/folder/out.mode2", sequence);
  EXPECT_FALSE(refused);
  EXPECT_NE(refused.message().find("no/such/folder/out.mode2"), std::string::npos);
}

// Callers tell a missing file from a malformed one, and either from a
// recording longer than they asked for, by the error's kind.
TEST(Mode2, ErrorsSayWhatKindOfFailureTheyAre) {
  write_file("three.mode2", "pulse 500\nspace 500\npulse 500\n");
  write_file("bad.mode2", "pulse 500\nspace x\n");
  const struct {
    const char* path;
    std::uint32_t most;
    ErrorKind kind;
  } cases[] = {
      {"absent.mode2", kMaxTimings, ErrorKind::NotFound},
      {"bad.mode2", kMaxTimings, ErrorKind::BadInput},
      {"three.mode2", 2, ErrorKind::Capacity},
  };
  for (const auto& c : cases) {
    const Result<TimingSequence> read = load_mode2(c.path, c.most);
    ASSERT_FALSE(read.ok()) << c.path;
    EXPECT_EQ(read.error().kind, c.kind) << c.path << ": " << read.message();
  }
  const Result<TimingSequence> read = load_mode2("three.mode2", 3);
  ASSERT_TRUE(read.ok()) << read.message();
  EXPECT_EQ(read->count(), 3u);
  EXPECT_EQ(save_mode2("no/such/folder/out.mode2", *read).error().kind, ErrorKind::Io);
}

}  // namespace
