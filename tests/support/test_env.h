// Shared helpers of the test programs.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vantrel_test {

// Every test works in a scratch folder of its own, made as it starts and
// removed as it ends, so that tests never share the dump files and settings
// files of the current directory, whether ctest runs them in processes of
// their own and in parallel or a test program runs many in one process;
// XDG_CONFIG_HOME points at its "config" folder, so no test meets the user's settings.
class ScratchPerTest : public testing::EmptyTestEventListener {
 public:
  void OnTestStart(const testing::TestInfo& test) override;
  void OnTestEnd(const testing::TestInfo& test) override;
};

// The scratch folder of the running test (absolute, no trailing "/").
const std::string& scratch_dir();

// A file of the source tree, such as "config/vantrel.ini".
std::string source_path(const std::string& relative);

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
bool file_exists(const std::string& path);

// Runs body as an unprivileged user, for the tests of permission bits, which do
// not stop root. Run as root, body runs in a child process as user "nobody",
// to whom the scratch folder is handed first, and its failures fail the test;
// run as any other user, it runs here.
void as_unprivileged_user(const std::function<void()>& body);

// Runs a shell command: whether it succeeded, and what it printed (errors too).
struct ShellOutput {
  bool ok;
  std::string text;
};
ShellOutput run_shell(const std::string& command);

// xmllint, which scripts/setup.sh installs, on an XML file: whether it is well
// formed, and how many nodes an XPath expression (without single quotes)
// finds in it (-1 when the file cannot be read).
ShellOutput xml_problems(const std::string& path);
long xpath_count(const std::string& path, const std::string& expression);

// The XPath of the mark rectangles of one lane ("capture", "envelope", "bits",
// "code", "replay") in a signal plot.
std::string svg_lane_marks(const std::string& lane);

}  // namespace vantrel_test
