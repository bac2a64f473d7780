// Makes a program's manual page from its own --help, so that the page and the
// help never disagree: a command or an option added to the help reaches the
// page by itself. The parts that the help has no place for (the name line, the
// files, the port rights, the other pages) stay in a roff template; its line
// "@HELP@" becomes the usage as SYNOPSIS, the rest of --help as DESCRIPTION
// and, for a program with commands, each command's --help as a subsection of
// COMMANDS, and "@PROJECT_VERSION@" becomes the version.
//
// usage: vantrel-manual-page PROGRAM VERSION TEMPLATE OUT
//
// The help texts are read as the programs write them: a usage block first
// ("usage: PROGRAM ..." and lines that start with PROGRAM), then paragraphs at
// the left margin, lists indented by two ("  TERM  description", longer
// descriptions continued further in) and examples indented by two that start
// with PROGRAM; blank lines between.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace {

constexpr std::string_view kUsagePrefix = "usage: ";
constexpr std::string_view kHelpMarker = "@HELP@";
constexpr std::string_view kVersionMarker = "@PROJECT_VERSION@";

std::string shell_quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// What `program arguments` prints on standard output; an error unless it exits with 0.
Result<std::string> run(const std::string& program, const std::string& arguments) {
  const std::string command = shell_quoted(program) + " " + arguments;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return fail(ErrorKind::Io, command + ": cannot be started");
  std::string output;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
  if (pclose(pipe) != 0) return fail(ErrorKind::Io, command + ": failed");
  return output;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::size_t indent_of(std::string_view line) {
  const std::size_t first = line.find_first_not_of(' ');
  return first == std::string_view::npos ? line.size() : first;
}

std::string_view trimmed(std::string_view line) {
  line.remove_prefix(indent_of(line));
  while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
  return line;
}

bool starts_with_word(std::string_view text, std::string_view word) {
  return text.starts_with(word) && (text.size() == word.size() || text[word.size()] == ' ');
}

// UTF-8 text as roff text: characters that roff reads as requests or escapes
// are escaped, hyphens become minus signs (so that options copy as typed), and
// every character beyond ASCII is named by its code point, so the page reads
// the same whatever encoding groff assumes.
Result<std::string> roff_text(std::string_view text) {
  std::string out = text.starts_with('.') ? "\\&" : "";
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      switch (byte) {
        case '\\': out += "\\e"; break;
        case '-': out += "\\-"; break;
        case '\'': out += "\\(aq"; break;
        case '`': out += "\\(ga"; break;
        case '~': out += "\\(ti"; break;
        case '^': out += "\\(ha"; break;
        default: out += static_cast<char>(byte);
      }
      ++i;
      continue;
    }
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 0;
    if (length == 0 || i + length > text.size())
      return fail(ErrorKind::BadInput, "the help text is not UTF-8: \"" + std::string(text) + "\"");
    char32_t code_point = byte & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80)
        return fail(ErrorKind::BadInput, "the help text is not UTF-8: \"" + std::string(text) + "\"");
      code_point = (code_point << 6) | (next & 0x3F);
    }
    char name[16];
    std::snprintf(name, sizeof name, "\\[u%04X]", static_cast<unsigned>(code_point));
    out += name;
    i += length;
  }
  return out;
}

// A usage line or a list's term with the usual fonts of a synopsis: the first
// word and the literal words bold, the words to be replaced (those with capital
// letters, such as REMOTE.ir) italic, brackets, bars and "..." upright.
Result<std::string> synopsis_words(std::string_view text) {
  std::string out;
  bool first = true;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t end = text.find_first_of(" []|", i);
    const std::size_t word_end = end == std::string_view::npos ? text.size() : end;
    if (word_end == i) {
      out += text[i];
      ++i;
      continue;
    }
    const std::string_view word = text.substr(i, word_end - i);
    Result<std::string> escaped = roff_text(word);
    if (!escaped) return escaped.error();
    const bool upright = word == "...";
    const bool replaced = !first && word.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string_view::npos;
    out += upright ? *escaped : (replaced ? "\\fI" : "\\fB") + *escaped + "\\fR";
    first = false;
    i = word_end;
  }
  return out;
}

// The usage block at the start of a help text; its lines are removed from lines.
Result<std::string> synopsis(std::vector<std::string>& lines, const std::string& name) {
  if (lines.empty() || !lines.front().starts_with(kUsagePrefix))
    return fail(ErrorKind::BadInput, "the help text does not start with \"" + std::string(kUsagePrefix) + "\"");
  std::string out;
  std::size_t count = 0;
  for (; count < lines.size(); ++count) {
    std::string_view line = lines[count];
    if (count == 0) line.remove_prefix(kUsagePrefix.size());
    else if (indent_of(line) == 0 || !starts_with_word(trimmed(line), name)) break;
    Result<std::string> words = synopsis_words(trimmed(line));
    if (!words) return words.error();
    out += (count == 0 ? "" : ".br\n") + *words + "\n";
  }
  lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(count));
  return out;
}

// The help text after its usage block: paragraphs, lists and examples.
Result<std::string> body(const std::vector<std::string>& lines, const std::string& name) {
  enum class Block { None, Paragraph, List, Example };
  Block block = Block::None;
  std::size_t term_indent = 0;
  std::string out;
  auto start = [&](Block next, const char* opening) {
    if (block == Block::Example) out += ".RE\n.fi\n";
    block = next;
    out += opening;
  };
  for (const std::string& line : lines) {
    const std::string_view content = trimmed(line);
    const std::size_t indent = indent_of(line);
    if (content.empty()) {
      start(Block::None, "");
      continue;
    }
    if (indent == 0) {
      if (block != Block::Paragraph) start(Block::Paragraph, ".PP\n");
    } else if (starts_with_word(content, name)) {
      if (block != Block::Example) start(Block::Example, ".PP\n.nf\n.RS\n");
    } else if (block != Block::List || indent <= term_indent) {
      // A list's entry: its term, two spaces or more, and its description, if on this line.
      if (block != Block::List) start(Block::List, "");
      term_indent = indent;
      const std::size_t gap = content.find("  ");
      Result<std::string> term = synopsis_words(content.substr(0, gap));
      if (!term) return term.error();
      out += ".TP\n" + *term + "\n";
      if (gap == std::string_view::npos) continue;
      Result<std::string> description = roff_text(trimmed(content.substr(gap)));
      if (!description) return description.error();
      out += *description + "\n";
      continue;
    }
    Result<std::string> text = roff_text(content);
    if (!text) return text.error();
    out += *text + "\n";
  }
  start(Block::None, "");
  // A section's heading starts a paragraph of its own.
  if (out.starts_with(".PP\n")) out.erase(0, 4);
  return out;
}

// The commands that the help's list under "Commands:" names.
std::vector<std::string> commands(const std::vector<std::string>& lines) {
  std::vector<std::string> names;
  bool in_list = false;
  for (const std::string& line : lines) {
    if (line == "Commands:") {
      in_list = true;
    } else if (in_list) {
      if (indent_of(line) == 0 || trimmed(line).empty()) break;
      const std::string_view content = trimmed(line);
      names.emplace_back(content.substr(0, content.find(' ')));
    }
  }
  return names;
}

Result<std::string> sections(const std::string& program) {
  const std::string name = program.substr(program.find_last_of('/') + 1);
  Result<std::string> overview = run(program, "--help");
  if (!overview) return overview.error();
  std::vector<std::string> lines = lines_of(*overview);
  const std::vector<std::string> names = commands(lines);
  Result<std::string> usage = synopsis(lines, name);
  if (!usage) return usage.error();
  Result<std::string> description = body(lines, name);
  if (!description) return description.error();
  std::string out = ".SH SYNOPSIS\n" + *usage + ".SH DESCRIPTION\n" + *description;
  if (!names.empty()) out += ".SH COMMANDS\n";
  for (const std::string& command : names) {
    Result<std::string> help = run(program, shell_quoted(command) + " --help");
    if (!help) return help.error();
    std::vector<std::string> command_lines = lines_of(*help);
    Result<std::string> command_usage = synopsis(command_lines, name);
    if (!command_usage) return fail(ErrorKind::BadInput, command + " --help: " + command_usage.message());
    Result<std::string> command_body = body(command_lines, name);
    if (!command_body) return command_body.error();
    Result<std::string> heading = roff_text(command);
    if (!heading) return heading.error();
    out += ".SS " + *heading + "\n" + *command_usage + ".PP\n" + *command_body;
  }
  return out;
}

Status make_page(const std::string& program, const std::string& version, const std::string& template_path,
                 const std::string& out_path) {
  std::ifstream in(template_path, std::ios::binary);
  if (!in) return fail(ErrorKind::NotFound, template_path + ": cannot be read");
  const std::string page_template{std::istreambuf_iterator<char>(in), {}};
  Result<std::string> generated = sections(program);
  if (!generated) return generated.error();
  std::string page;
  for (const std::string& line : lines_of(page_template)) {
    if (line == kHelpMarker) {
      page += *generated;
      continue;
    }
    std::string expanded = line;
    for (std::size_t at; (at = expanded.find(kVersionMarker)) != std::string::npos;)
      expanded.replace(at, kVersionMarker.size(), version);
    page += expanded + "\n";
  }
  std::ofstream out(out_path, std::ios::binary);
  out << page;
  out.close();
  if (!out) return fail(ErrorKind::Io, out_path + ": cannot be written");
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fputs("usage: vantrel-manual-page PROGRAM VERSION TEMPLATE OUT\n", stderr);
    return 2;
  }
  const Status made = make_page(argv[1], argv[2], argv[3], argv[4]);
  if (!made) {
    std::fprintf(stderr, "vantrel-manual-page: %s\n", made.message().c_str());
    return 1;
  }
  return 0;
}
