// What every reader of an interchange format must give for any bytes: a clear
// one-line error, or signals within their capacities that code into a remote
// within the table's limits and that the same format writes and reads back.
#pragma once

#include <string>
#include <string_view>

#include "formats/format_codec.h"
#include "formats/remote_coding.h"
#include "fuzz_support.h"
#include "model/button_table.h"
#include "notation/long_code.h"

namespace fuzz {

inline void check_sequence(const TimingSequence& sequence) {
  FUZZ_CHECK(sequence.count() <= kMaxTimings);
  for (std::uint32_t i = 0; i < sequence.count(); ++i) FUZZ_CHECK(sequence.durations_us[i] > 0);
}

inline void check_reader(const FormatCodec& codec, const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  static SignalFile file;
  file.remotes.clear();
  std::string error;
  if (!codec.read(text, file, error)) {
    FUZZ_CHECK(!error.empty() && error.find('\n') == std::string::npos);
    return;
  }
  for (const SignalRemote& remote : file.remotes) {
    for (const SignalButton& button : remote.buttons) {
      check_sequence(button.signal.intro);
      check_sequence(button.signal.repeat);
    }
    std::vector<std::string> notes;
    if (const Result<Remote> coded = code_remote(remote, notes)) {
      for (const RemoteButton& button : coded->buttons) {
        FUZZ_CHECK(button.code.size() <= kCodeSize - 1 && button.name.size() <= kNameSize - 1);
        // Bits, or a press longer than a code text in the compact long form, which expands to bits.
        if (button.code.find_first_not_of("01") != std::string::npos) {
          static char bits[kLongCodeSize];
          FUZZ_CHECK(expand_long_code(button.code.c_str(), "", "", bits, sizeof bits) >= 0);
          FUZZ_CHECK(std::string_view(bits).find_first_not_of("01") == std::string_view::npos);
        }
        FUZZ_CHECK(button.name.find('=') == std::string::npos);
      }
    }
    // What the readers give the writers back: buttons that send something.
    bool every_button_sends = !remote.buttons.empty();
    for (const SignalButton& button : remote.buttons) every_button_sends = every_button_sends && button.signal.intro.count() > 0;
    std::string written;
    if (!every_button_sends || !codec.write(remote, written, error)) continue;
    static SignalFile again;
    again.remotes.clear();
    FUZZ_CHECK(codec.sniff(written));
    FUZZ_CHECK(codec.read(written, again, error));
  }
}

}  // namespace fuzz
