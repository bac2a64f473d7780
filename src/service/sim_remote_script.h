// A script for the virtual remote: which loaded buttons it presses, when and
// for how long, one a line:
//   AT_MS HOLD_MS REMOTE BUTTON      (BUTTON is the rest of the line; "#" starts a comment)
// rendered as the mode2 stream the receiver then gets.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "service/service_remotes.h"

// The longest script read, and the longest a press may be held.
inline constexpr std::size_t kMaxScriptLines = 10000;
inline constexpr unsigned kMaxHoldMs = 60000;

// The mode2 text of the script's presses over the remotes, in the order of
// their times; a press that begins before the one before it has ended is
// refused. The error names the line.
Result<std::string> render_sim_remote_script(std::string_view script, const std::vector<ServiceRemote>& remotes,
                                             std::string_view script_name);
