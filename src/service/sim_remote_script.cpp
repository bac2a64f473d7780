#include "service/sim_remote_script.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "signal/mode2.h"

namespace {

Error at_line(std::string_view name, std::size_t line, const std::string& what) {
  return fail(ErrorKind::BadInput, std::string(name) + " line " + std::to_string(line) + ": " + what);
}

bool read_number(std::string_view& text, std::uint64_t& out) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  std::size_t digits = 0;
  out = 0;
  while (digits < text.size() && digits < 12 && text[digits] >= '0' && text[digits] <= '9')
    out = out * 10 + static_cast<std::uint64_t>(text[digits++] - '0');
  if (digits == 0 || (digits < text.size() && text[digits] != ' ' && text[digits] != '\t')) return false;
  text.remove_prefix(digits);
  return true;
}

std::string_view next_word(std::string_view& text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  std::size_t end = 0;
  while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
  const std::string_view word = text.substr(0, end);
  text.remove_prefix(end);
  return word;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

void append_entry(std::string& out, std::uint32_t& index, std::uint64_t duration_us) {
  char line[kMode2LineSize];
  format_mode2_line(index++, static_cast<std::uint32_t>(duration_us), line);
  out += line;
  out += '\n';
}

}  // namespace

Result<std::string> render_sim_remote_script(std::string_view script, const std::vector<ServiceRemote>& remotes,
                                             std::string_view script_name) {
  std::string out;
  std::uint64_t clock_us = 0;  // the end of what has been rendered
  std::size_t number = 0;
  auto held = std::make_unique<TimingSequence>();
  while (!script.empty()) {
    const std::size_t end = script.find('\n');
    std::string_view line = script.substr(0, end);
    script.remove_prefix(end == std::string_view::npos ? script.size() : end + 1);
    if (++number > kMaxScriptLines) return at_line(script_name, number, "more lines than a script may have");
    if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    if (trimmed(line).empty()) continue;
    std::uint64_t at_ms = 0, hold_ms = 0;
    if (!read_number(line, at_ms) || !read_number(line, hold_ms))
      return at_line(script_name, number, "not AT_MS HOLD_MS REMOTE BUTTON");
    if (hold_ms > kMaxHoldMs) return at_line(script_name, number, "a press held longer than 60000 ms");
    const std::string_view remote_name = next_word(line);
    const std::string_view button_name = trimmed(line);
    const ServiceRemote* remote = find_service_remote(remotes, remote_name);
    if (remote == nullptr) return at_line(script_name, number, "no remote \"" + std::string(remote_name) + "\" is loaded");
    const ServiceButton* button = find_service_button(*remote, button_name);
    if (button == nullptr)
      return at_line(script_name, number, remote->name + " has no button \"" + std::string(button_name) + "\"");
    const std::uint64_t at_us = at_ms * 1000;
    if (at_us < clock_us) return at_line(script_name, number, "begins before the press before it has ended");
    held_press(*button->signal, std::max(static_cast<double>(hold_ms) * 1000, 1.0), *held);  // 0: one frame
    // The press ends on its last mark; the silence after it is the next line's.
    const std::uint32_t count = held->count() % 2 == 0 && held->count() > 0 ? held->count() - 1 : held->count();
    if (count == 0) continue;
    std::uint32_t index = 1;
    if (at_us > clock_us) append_entry(out, index, at_us - clock_us);
    clock_us = at_us;
    index = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
      append_entry(out, index, held->durations_us[i]);
      clock_us += held->durations_us[i];
    }
  }
  std::uint32_t index = 1;
  append_entry(out, index, 500000);  // and silence after the last press
  return out;
}
