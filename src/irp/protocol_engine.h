// The protocol engine: what a button sends, said as a protocol of the table
// in irp/protocol_table.cpp and its parameters, and a button built from them.
//
// Every protocol's IRP text is parsed once per process, at first use, into a
// form that both renders (parameters to a Signal) and recognises (timings to
// parameters). Decoding allocates nothing; it works in static storage under
// one lock, and needs an ordinary thread stack (a few tens of kilobytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "signal/signal.h"

inline constexpr int kMaxProtocolParameters = 16;

struct ProtocolParameter {
  char name[8];  // "D", "S", "F", "T", "OEM", ...
  std::int64_t value;
};

struct ProtocolParameters {
  int count;
  ProtocolParameter items[kMaxProtocolParameters];
};

struct ProtocolDecoding {
  const char* protocol;  // the table's name, nullptr when unknown
  ProtocolParameters parameters;
};

// Builds the signal of a protocol (name as in the table, case-insensitive)
// from parameters into out; parameters left out take their defaults. An Error
// (out empty) names the unknown protocol, an unknown parameter letter, a value
// out of range with the valid range, or a parameter without default missing.
Status encode_protocol(std::string_view protocol, const ProtocolParameters& given, Signal& out);

// Builds the signal of an IRP text that is no row of the table (such as the
// generic line of a frame no row explains), with the parameters it declares.
Status encode_irp(std::string_view irp_text, const ProtocolParameters& given, Signal& out);

// Decodes a button's signal: its intro, repeat and ending, one after the
// other. False (out.protocol nullptr) when no protocol fits every bit.
// Reports every parameter of the protocol.
bool decode_signal(const Signal& signal, ProtocolDecoding& out);

// Decodes a recording (marks and spaces of one or several frames, first a
// mark, such as a mode2 file or what the LED sent): the first group of frames
// that a protocol explains.
bool decode_timings(std::span<const std::uint32_t> durations_us, double carrier_hz, ProtocolDecoding& out);

// One parameter as users write it, "D=4" (a letter or name, "=", a whole
// decimal number).
Result<ProtocolParameter> parse_parameter(std::string_view text);

// "NEC1 D=4 F=8" (values decimal; parameters equal to their default left
// out); "unknown" when out.protocol is nullptr. Writes at most size-1 characters.
void format_decoding(const ProtocolDecoding& decoding, char* text, std::size_t size);

// One group of frames of a recording: consecutive frames that one protocol
// explains with the same parameters, entries [first, end).
struct DecodedGroup {
  ProtocolDecoding decoding;
  std::size_t first;
  std::size_t end;
  int frames;
};

// The first group that starts at from or at a frame after it (a mark after a
// space of kFrameStartGapUs or more). False when none does.
inline constexpr std::uint32_t kFrameStartGapUs = 4000;
bool decode_next_group(std::span<const std::uint32_t> durations_us, std::size_t from, double carrier_hz,
                       DecodedGroup& out);

// The table, for lists and for help texts.
int protocol_count();
const char* protocol_name(int index);  // nullptr outside [0, protocol_count())

struct ProtocolParameterInfo {
  char name[8];
  std::int64_t min, max;
  bool has_default;
};

// The parameters of a protocol in the order its table line lists them; -1
// when there is no such protocol. At most capacity are written.
int protocol_parameters(std::string_view protocol, ProtocolParameterInfo* out, int capacity);

// The carrier and the time unit of a protocol's text; false when there is no such protocol.
bool protocol_timing(std::string_view protocol, double& carrier_hz, double& unit_us);

// Why a protocol of the table cannot be built from (its text or its hints did
// not parse), or nullptr when it can; why it cannot be recognised (the table
// says so, or the recogniser lacks what it needs), or nullptr when it can.
const char* protocol_problem(int index);
const char* protocol_decode_problem(int index);

// Whether a button may be built from the protocol: it can be, and the table
// does not keep it for recognising only (a row such as Denon{1} that a
// fuller row sends better).
bool protocol_offered(int index);
bool protocol_offered(std::string_view protocol);

// Whether the table marks the protocol as one of the common ones.
bool protocol_common(int index);

// Whether the decoded row wins against the row named loser when both fit as
// well: it is common and the loser is not, or the table prefers it (the row's
// condition, if it has one, taken on the decoded parameters).
bool protocol_prefers(const ProtocolDecoding& winner, std::string_view loser);

// How often the table has been parsed in this process: once, from its first use on.
int protocol_table_parses();
