// Any bytes as the lines a socket client sends: each line is a command with
// the words it names, or one line of error, and its reply is well formed.
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "service/lircd_protocol.h"

namespace {

bool one_line(std::string_view text) { return !text.empty() && text.find('\n') == std::string_view::npos; }

bool one_word(std::string_view word) {
  return !word.empty() && word.find(' ') == std::string_view::npos && word.find('\t') == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t at = 0;
  while (at <= input.size()) {
    std::size_t end = input.find('\n', at);
    if (end == std::string_view::npos) end = input.size();
    const std::string_view line = input.substr(at, end - at);
    at = end + 1;
    const Result<SocketCommand> command = parse_socket_command(line);
    if (!command) {
      FUZZ_CHECK(one_line(command.message()) || line.find('\n') != std::string_view::npos);
      const std::string reply = format_error_reply(line, command.message());
      FUZZ_CHECK(reply.starts_with("BEGIN\n") && reply.ends_with("\nEND\n"));
      continue;
    }
    FUZZ_CHECK(command->repeats >= 0 && command->repeats <= kMaxSendRepeats);
    switch (command->verb) {
      case SocketVerb::SendOnce:
      case SocketVerb::SendStart:
        FUZZ_CHECK(one_word(command->remote) && one_word(command->button));
        FUZZ_CHECK(line.find(command->remote) != std::string_view::npos);
        break;
      case SocketVerb::Simulate:
        FUZZ_CHECK(one_word(command->remote) && one_word(command->button));
        FUZZ_CHECK(command->event.size() > 20 && command->event.back() == '\n');
        FUZZ_CHECK(command->event.find('\n') == command->event.size() - 1);
        break;
      default:
        FUZZ_CHECK(command->remote.empty() || one_word(command->remote));
        FUZZ_CHECK(command->button.empty() || (one_word(command->button) && !command->remote.empty()));
        break;
    }
    const std::string reply = format_reply(line, true);
    FUZZ_CHECK(reply == "BEGIN\n" + std::string(line) + "\nSUCCESS\nEND\n");
  }
  return 0;
}
