#include "service/lircd_protocol.h"

#include <strings.h>

#include <cinttypes>
#include <cstdio>
#include <vector>

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The words of a line, split at blanks; at most capacity are kept, and the
// count says how many there were.
struct Words {
  static constexpr std::size_t kCapacity = 8;
  std::string_view items[kCapacity];
  std::size_t count = 0;
};

Words split_words(std::string_view line) {
  Words words;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && is_blank(line[at])) ++at;
    if (at >= line.size()) break;
    const std::size_t start = at;
    while (at < line.size() && !is_blank(line[at])) ++at;
    if (words.count < Words::kCapacity) words.items[words.count] = line.substr(start, at - start);
    ++words.count;
  }
  return words;
}

bool same_word(std::string_view word, const char* name) {
  const std::size_t length = std::char_traits<char>::length(name);
  return word.size() == length && strncasecmp(word.data(), name, length) == 0;
}

Error lircd_error(std::string message) { return fail(ErrorKind::BadInput, std::move(message)); }

bool is_hex(std::string_view word, std::size_t digits) {
  if (word.size() != digits) return false;
  for (char c : word)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

// A repeat count as lircd reads one: a whole number, at most kMaxSendRepeats.
Result<int> read_repeats(std::string_view word) {
  std::size_t at = word.front() == '-' ? 1 : 0;
  if (at == word.size()) return lircd_error("bad send packet (reps/eol)");
  std::uint64_t value = 0;
  for (; at < word.size(); ++at) {
    if (word[at] < '0' || word[at] > '9') return lircd_error("bad send packet (reps/eol)");
    if (value <= kMaxSendRepeats) value = value * 10 + static_cast<std::uint64_t>(word[at] - '0');
  }
  if (word.front() == '-' || value > kMaxSendRepeats)
    return lircd_error("too many repeats: \"" + std::string(word) + "\" > \"" + std::to_string(kMaxSendRepeats) + "\"");
  return static_cast<int>(value);
}

// remote and button, required; then up to extra more words.
Status read_target(const Words& words, std::size_t extra, SocketCommand& command) {
  if (words.count < 2) return lircd_error("remote missing");
  if (words.count < 3) return lircd_error("code missing");
  if (words.count > 3 + extra) return lircd_error("bad send packet (trailing ws)");
  command.remote = words.items[1];
  command.button = words.items[2];
  return {};
}

}  // namespace

Result<SocketCommand> parse_socket_command(std::string_view line) {
  const Words words = split_words(line);
  if (words.count == 0) return lircd_error("bad send packet");
  const std::string_view verb = words.items[0];
  SocketCommand command;
  if (same_word(verb, "SEND_ONCE")) {
    command.verb = SocketVerb::SendOnce;
    if (Status target = read_target(words, 1, command); !target) return target.error();
    if (words.count == 4) {
      Result<int> repeats = read_repeats(words.items[3]);
      if (!repeats) return repeats.error();
      command.repeats = *repeats;
    }
    return command;
  }
  if (same_word(verb, "SEND_START")) {
    command.verb = SocketVerb::SendStart;
    if (Status target = read_target(words, 0, command); !target) return target.error();
    return command;
  }
  if (same_word(verb, "SEND_STOP")) {
    command.verb = SocketVerb::SendStop;
    if (words.count > 3) return lircd_error("bad send packet (trailing ws)");
    if (words.count > 1) command.remote = words.items[1];
    if (words.count > 2) command.button = words.items[2];
    return command;
  }
  if (same_word(verb, "LIST")) {
    command.verb = SocketVerb::List;
    if (words.count > 3) return lircd_error("bad send packet (trailing ws)");
    if (words.count > 1) command.remote = words.items[1];
    if (words.count > 2) command.button = words.items[2];
    return command;
  }
  if (same_word(verb, "VERSION")) {
    command.verb = SocketVerb::Version;
    return command;
  }
  if (same_word(verb, "SET_INPUTLOG")) {
    command.verb = SocketVerb::SetInputLog;
    return command;
  }
  if (same_word(verb, "SET_TRANSMITTERS")) {
    command.verb = SocketVerb::SetTransmitters;
    if (words.count < 2) return lircd_error("no arguments given");
    // Whether the numbers are good is for the adapter to say: one that cannot
    // choose answers every line alike, as lircd does.
    for (std::size_t i = 1; i < words.count; ++i) {
      const std::string_view word = i < Words::kCapacity ? words.items[i] : std::string_view{};
      const bool number = (word.size() == 1 && word[0] >= '1' && word[0] <= '9') ||
                          (word.size() == 2 && word[0] >= '1' && word[0] <= '3' && word[1] >= '0' && word[1] <= '9' &&
                           (word[0] < '3' || word[1] <= '2'));
      if (!number) {
        command.transmitters = 0;
        break;
      }
      const unsigned n = static_cast<unsigned>(std::stoul(std::string(word)));
      command.transmitters |= 1u << (n - 1);
    }
    return command;
  }
  if (same_word(verb, "SIMULATE")) {
    command.verb = SocketVerb::Simulate;
    if (words.count < 2) return lircd_error("no arguments given");
    if (words.count != 5 || !is_hex(words.items[1], 16) || !is_hex(words.items[2], 2))
      return lircd_error("invalid event");
    command.remote = words.items[4];
    command.button = words.items[3];
    command.event = std::string(words.items[1]) + " " + std::string(words.items[2]) + " " + command.button + " " +
                    command.remote + "\n";
    return command;
  }
  return lircd_error("unknown directive: \"" + std::string(verb) + "\"");
}

std::string format_reply(std::string_view echoed, bool success, std::span<const std::string> data) {
  std::string reply = "BEGIN\n";
  reply.append(echoed);
  reply += success ? "\nSUCCESS\n" : "\nERROR\n";
  if (!data.empty()) {
    reply += "DATA\n" + std::to_string(data.size()) + "\n";
    for (const std::string& line : data) reply += line + "\n";
  }
  reply += "END\n";
  return reply;
}

std::string format_error_reply(std::string_view echoed, std::string_view message) {
  const std::string line(message);
  return format_reply(echoed, false, std::span<const std::string>(&line, 1));
}

std::string format_press_line(std::uint64_t code, int repeat, std::string_view button, std::string_view remote) {
  char prefix[40];
  std::snprintf(prefix, sizeof prefix, "%016" PRIx64 " %02x ", code, static_cast<unsigned>(repeat));
  return std::string(prefix) + std::string(button) + " " + std::string(remote) + "\n";
}

std::string format_button_line(std::uint64_t code, std::string_view button) {
  char prefix[24];
  std::snprintf(prefix, sizeof prefix, "%016" PRIx64 " ", code);
  return std::string(prefix) + std::string(button);
}
