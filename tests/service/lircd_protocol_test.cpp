// The socket's command reader and replies, against what lircd answers the same lines with.
#include "service/lircd_protocol.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LircdProtocol, CommandsAreReadAsLircdReadsThem) {
  const struct {
    const char* line;
    SocketVerb verb;
    const char* remote;
    const char* button;
    int repeats;
  } cases[] = {
      {"SEND_ONCE tv KEY_POWER", SocketVerb::SendOnce, "tv", "KEY_POWER", 0},
      {"send_once  tv\tKEY_POWER 3", SocketVerb::SendOnce, "tv", "KEY_POWER", 3},
      {"SEND_ONCE tv KEY_POWER 600", SocketVerb::SendOnce, "tv", "KEY_POWER", 600},
      {"SEND_START tv KEY_UP", SocketVerb::SendStart, "tv", "KEY_UP", 0},
      {"SEND_STOP", SocketVerb::SendStop, "", "", 0},
      {"SEND_STOP tv KEY_UP", SocketVerb::SendStop, "tv", "KEY_UP", 0},
      {"LIST", SocketVerb::List, "", "", 0},
      {"LIST tv", SocketVerb::List, "tv", "", 0},
      {"list tv KEY_UP", SocketVerb::List, "tv", "KEY_UP", 0},
      {"VERSION", SocketVerb::Version, "", "", 0},
      {"VERSION anything", SocketVerb::Version, "", "", 0},
      {"SET_TRANSMITTERS 1 2", SocketVerb::SetTransmitters, "", "", 0},
      {"SIMULATE 0000000000000001 00 KEY_UP tv", SocketVerb::Simulate, "tv", "KEY_UP", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const Result<SocketCommand> command = parse_socket_command(c.line);
    ASSERT_TRUE(command.ok()) << command.message();
    EXPECT_EQ(command->verb, c.verb);
    EXPECT_EQ(command->remote, c.remote);
    EXPECT_EQ(command->button, c.button);
    EXPECT_EQ(command->repeats, c.repeats);
  }
  const struct {
    const char* line;
    std::uint32_t mask;
  } transmitters[] = {{"SET_TRANSMITTERS 1 2", 3}, {"SET_TRANSMITTERS 32", 0x80000000u}, {"SET_TRANSMITTERS 3 3", 4},
                      {"SET_TRANSMITTERS 33", 0}, {"SET_TRANSMITTERS 0", 0}, {"SET_TRANSMITTERS 1 x", 0}};
  for (const auto& t : transmitters) EXPECT_EQ(parse_socket_command(t.line)->transmitters, t.mask) << t.line;
  EXPECT_EQ(parse_socket_command("SIMULATE 0000000000000001 0a KEY_UP tv")->event,
            "0000000000000001 0a KEY_UP tv\n");
}

TEST(LircdProtocol, MalformedCommandsGetLircdsErrors) {
  const struct {
    const char* line;
    const char* error;
  } cases[] = {
      {"", "bad send packet"},
      {"   ", "bad send packet"},
      {"garbage", "unknown directive: \"garbage\""},
      {"SEND_ONCE", "remote missing"},
      {"SEND_ONCE tv", "code missing"},
      {"SEND_START", "remote missing"},
      {"SEND_ONCE tv KEY_POWER x", "bad send packet (reps/eol)"},
      {"SEND_ONCE tv KEY_POWER 3 extra", "bad send packet (trailing ws)"},
      {"SEND_ONCE tv KEY_POWER -1", "too many repeats: \"-1\" > \"600\""},
      {"SEND_ONCE tv KEY_POWER 601", "too many repeats: \"601\" > \"600\""},
      {"SEND_ONCE tv KEY_POWER 99999999999999999999999", "too many repeats: \"99999999999999999999999\" > \"600\""},
      {"LIST tv KEY_POWER x", "bad send packet (trailing ws)"},
      {"SET_TRANSMITTERS", "no arguments given"},
      {"SIMULATE", "no arguments given"},
      {"SIMULATE 0000000000000001 00 KEY_POWER", "invalid event"},
      {"SIMULATE 000000000000000g 00 KEY_POWER tv", "invalid event"},
      {"SIMULATE 1 00 KEY_POWER tv", "invalid event"},
      {"SIMULATE 0000000000000001 0x KEY_POWER tv", "invalid event"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const Result<SocketCommand> command = parse_socket_command(c.line);
    ASSERT_FALSE(command.ok());
    EXPECT_EQ(command.message(), c.error);
  }
}

TEST(LircdProtocol, RepliesAndPressLinesHaveLircdsForm) {
  const std::string data[] = {"00000000000010ef KEY_POWER", "000000000000906f KEY_MUTE"};
  EXPECT_EQ(format_reply("LIST tv", true, data),
            "BEGIN\nLIST tv\nSUCCESS\nDATA\n2\n00000000000010ef KEY_POWER\n000000000000906f KEY_MUTE\nEND\n");
  EXPECT_EQ(format_reply("SEND_ONCE tv KEY_POWER", true), "BEGIN\nSEND_ONCE tv KEY_POWER\nSUCCESS\nEND\n");
  EXPECT_EQ(format_error_reply("x", "unknown directive: \"x\""),
            "BEGIN\nx\nERROR\nDATA\n1\nunknown directive: \"x\"\nEND\n");
  EXPECT_EQ(format_press_line(0x10ef, 0, "KEY_POWER", "tv"), "00000000000010ef 00 KEY_POWER tv\n");
  EXPECT_EQ(format_press_line(0x20df10ef, 0x1a, "KEY_UP", "tv"), "0000000020df10ef 1a KEY_UP tv\n");
}

}  // namespace
