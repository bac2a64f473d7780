// lircd's socket protocol, as its clients (irsend, irw, irexec, the lirc
// client libraries) speak it: one command a line, each answered
//   BEGIN / the command / SUCCESS or ERROR / [DATA / n / n lines] / END
// and every received press sent to every client as one line of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

// A line longer than this is not a command: the client is told and dropped.
inline constexpr std::size_t kMaxCommandLine = 1024;
// The most repeats one send may ask for, as lircd allows.
inline constexpr int kMaxSendRepeats = 600;
// What VERSION answers: the lircd whose protocol this is.
inline constexpr const char* kLircdProtocolVersion = "0.10.1";

enum class SocketVerb { SendOnce, SendStart, SendStop, List, Version, SetTransmitters, Simulate, SetInputLog };

struct SocketCommand {
  SocketVerb verb = SocketVerb::Version;
  std::string remote;  // empty when not given
  std::string button;
  int repeats = 0;            // SEND_ONCE
  std::uint32_t transmitters = 0;  // SET_TRANSMITTERS: bit n-1 for transmitter n; 0 when a number is not one of 1..32
  std::string event;          // SIMULATE: the press line to send to every client
};

// A command line without its line end. The error's message is the line that
// lircd answers the same line with ("unknown directive: \"X\"", "remote missing", ...).
Result<SocketCommand> parse_socket_command(std::string_view line);

// The reply to a command: echoed as the client sent it, and data lines when there are any.
std::string format_reply(std::string_view echoed, bool success, std::span<const std::string> data = {});
std::string format_error_reply(std::string_view echoed, std::string_view message);

// The line every client receives for a press: code and repeat in hex, button and remote.
std::string format_press_line(std::uint64_t code, int repeat, std::string_view button, std::string_view remote);

// A button of LIST remote: its code in hex and its name.
std::string format_button_line(std::uint64_t code, std::string_view button);
