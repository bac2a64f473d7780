// LIRC's own tools as an independent judge: irsimsend renders a lircd.conf's
// buttons as mode2, irsimreceive decodes mode2 against a lircd.conf.
#pragma once

#include <string>
#include <vector>

namespace vantrel_test {

// True when both tools are installed (the Debian package lirc).
bool lirc_tools_available();
#define SKIP_WITHOUT_LIRC_TOOLS()                                                                     \
  if (!vantrel_test::lirc_tools_available())                                                         \
  GTEST_SKIP() << "irsimsend and irsimreceive are not installed (Debian package lirc); nothing to judge with"

// The durations irsimsend sends for button of conf (every button when empty),
// count presses each, without the start space it is given.
std::vector<unsigned> irsimsend(const std::string& conf, const std::string& button, int count = 1);

// The button names irsimreceive decodes from the mode2 file against conf, one a press.
std::vector<std::string> irsimreceive(const std::string& conf, const std::string& mode2);

}  // namespace vantrel_test
