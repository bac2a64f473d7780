// The manual pages say what the programs' --help says: the page's synopsis is
// the usage of --help, and every paragraph, list and example of --help and of
// each command's --help is on the page as man shows it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/test_env.h"

namespace {

struct Page {
  const char* program;
  const char* name;
  bool has_commands;
};

const std::vector<Page>& pages() {
  static const std::vector<Page> list{
#ifdef VANTREL_CLI_PROGRAM
      {VANTREL_CLI_PROGRAM, "vantrel-cli", true},
#endif
#ifdef VANTREL_SIM_PROGRAM
      {VANTREL_SIM_PROGRAM, "vantrel-sim", false},
#endif
  };
  return list;
}

// Text with each run of white space as one space, and the typographic
// characters that groff may print for hyphens and quotes as typed.
std::string collapsed(const std::string& text) {
  static const std::pair<const char*, const char*> kTypeset[] = {
      {"\u2212", "-"}, {"\u2010", "-"}, {"\u2018", "'"}, {"\u2019", "'"}, {"\u201c", "\""}, {"\u201d", "\""}};
  std::string plain = text;
  for (const auto& [typeset, typed] : kTypeset)
    for (std::size_t at; (at = plain.find(typeset)) != std::string::npos;)
      plain.replace(at, std::string(typeset).size(), typed);
  std::string out;
  std::istringstream words(plain);
  for (std::string word; words >> word;) out += (out.empty() ? "" : " ") + word;
  return out;
}

// A help text's blocks (the parts between blank lines), whitespace collapsed;
// the first, the usage, without its "usage:".
std::vector<std::string> blocks(const std::string& help) {
  std::vector<std::string> list;
  std::istringstream in(help);
  std::string block;
  for (std::string line; std::getline(in, line);) {
    if (line.find_first_not_of(' ') != std::string::npos) {
      block += line + "\n";
      continue;
    }
    if (!block.empty()) list.push_back(collapsed(block));
    block.clear();
  }
  if (!block.empty()) list.push_back(collapsed(block));
  if (!list.empty() && list.front().starts_with("usage: ")) list.front().erase(0, 7);
  return list;
}

// The lines of text from the line after heading to the line before the next
// heading, each collapsed.
std::vector<std::string> section_lines(const std::string& shown, const std::string& heading) {
  std::vector<std::string> lines;
  std::istringstream in(shown);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] != ' ') {
      if (inside) break;
      inside = line == heading;
    } else if (inside && !collapsed(line).empty()) {
      lines.push_back(collapsed(line));
    }
  }
  return lines;
}

// The commands that the list under "Commands:" names.
std::vector<std::string> commands(const std::string& help) {
  std::vector<std::string> names;
  const std::size_t list = help.find("\nCommands:\n");
  if (list == std::string::npos) return names;
  std::istringstream in(help.substr(list + 11));
  for (std::string line; std::getline(in, line) && line.starts_with("  ");)
    names.push_back(line.substr(2, line.find(' ', 2) - 2));
  return names;
}

vantrel_test::ShellOutput help_of(const Page& page, const std::string& command) {
  return vantrel_test::run_shell(std::string("'") + page.program + "' " + command + " --help");
}

TEST(ManualPage, TheSynopsisIsTheUsageAndEveryPartOfTheHelpIsOnThePage) {
  ASSERT_FALSE(pages().empty());
  for (const Page& page : pages()) {
    SCOPED_TRACE(page.name);
    const std::string path = std::string(VANTREL_BINARY_DIR) + "/packaging/" + page.name + ".1";
    // No hyphenation, so that every word stays whole, and lines long enough for any usage line.
    const vantrel_test::ShellOutput shown =
        vantrel_test::run_shell("groff -man -Tutf8 -P-cbou -rHY=0 -rLL=250n '" + path + "'");
    ASSERT_TRUE(shown.ok) << shown.text;
    const std::string text = collapsed(shown.text);
    const vantrel_test::ShellOutput overview = help_of(page, "");
    ASSERT_TRUE(overview.ok) << overview.text;

    // The synopsis has the usage's lines, one for one.
    std::vector<std::string> usage;
    std::istringstream in(overview.text);
    for (std::string line; std::getline(in, line) && !collapsed(line).empty();)
      usage.push_back(collapsed(line.starts_with("usage: ") ? line.substr(7) : line));
    EXPECT_EQ(section_lines(shown.text, "SYNOPSIS"), usage);
    const std::size_t description = text.find(" DESCRIPTION ");
    ASSERT_NE(description, std::string::npos) << text;
    const std::vector<std::string> overview_blocks = blocks(overview.text);

    std::vector<std::pair<std::string, std::vector<std::string>>> helps{
        {"--help", {overview_blocks.begin() + 1, overview_blocks.end()}}};
    const std::vector<std::string> names = commands(overview.text);
    EXPECT_EQ(names.empty(), !page.has_commands);
    for (const std::string& command : names) {
      const vantrel_test::ShellOutput help = help_of(page, command);
      ASSERT_TRUE(help.ok) << command << ": " << help.text;
      helps.emplace_back(command + " --help", blocks(help.text));
    }
    // Each help's blocks in their order, the commands' after the overview's.
    std::size_t at = description;
    for (const auto& [help, parts] : helps)
      for (const std::string& part : parts) {
        const std::size_t found = text.find(part, at);
        EXPECT_NE(found, std::string::npos) << help << " says what the page does not (in this order):\n"
                                            << part << "\n\npage:\n" << text.substr(at);
        if (found != std::string::npos) at = found + part.size();
      }
  }
}

}  // namespace
