// Between signals and the remote as the program keeps it (a Remote): one
// Filler and one DataClock for every button, each button a code of plain bits
// at that clock, and one RepeatCode for the remote. Coding sets Filler,
// DataClock, Repeat (empty: the source says nothing), RepeatCode and Model
// (the remote's name; empty when it has none) and the buttons.
#pragma once

#include <string>
#include <vector>

#include "base/result.h"
#include "formats/signal_remote.h"
#include "model/remote.h"

// Codes the buttons of remote. The time unit is the largest that fits every
// button's marks and spaces (the tolerances tried in turn, tightest first);
// where no unit fits every button within a code's 1023 characters, a key
// that no unit of its own fits in a code text (a whole press of an air
// conditioner's button) is kept in the notation's compact long form; failing
// that, the finest of the units that fit the most buttons, and the others are
// left out (a lone button too long even so is refused by name). A frame's
// final gap less the pause that the play command adds after every copy
// becomes its trailing zeros. A signal whose repeat differs from its intro
// keeps the intro as its code, and the repeat most buttons share becomes the
// RepeatCode. Names are made fit for the table: code page 1251, no "=", at
// most 63 characters, no two alike. notes receives a log line (without its
// line end, code page 1251) for every button left out or renamed and every
// value that could not be kept. An Error when no button can be coded.
Result<Remote> code_remote(const SignalRemote& remote, std::vector<std::string>& notes);

// The buttons as the play command sends them at samples_per_second: each the
// Prefix, its code and the Suffix expanded, one copy with the pause after it,
// and the RepeatCode (where there is one) as what follows while held. Names
// become UTF-8. Buttons that send nothing are left out with a note; an Error
// when none is left. With long_codes (the adaptive analysis on, as the play
// command then expands; and wherever a remote is converted or served) a code
// expands up to kLongCodeBits; without, as the specified play command does.
Result<SignalRemote> signal_remote_from_codes(const Remote& remote, double samples_per_second,
                                              std::vector<std::string>& notes, bool long_codes = true);
