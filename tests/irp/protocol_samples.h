// Shared by the protocol tests: random parameters of a protocol, what a
// decoding should say, and signals as the timings a recording holds.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "irp/protocol_engine.h"
#include "signal/signal.h"

namespace irp_test {

// Every parameter of the protocol, each drawn evenly from its range.
ProtocolParameters random_parameters(const char* protocol, std::mt19937_64& random);

// "NEC1 D=4 S=251 F=8": every parameter given.
std::string describe(const char* protocol, const ProtocolParameters& parameters);

// The decoding names the protocol and gives each parameter the value given.
bool decodes_to(const ProtocolDecoding& decoding, const char* protocol, const ProtocolParameters& parameters);

// The signal's intro, repeat and ending one after the other.
std::vector<std::uint32_t> joined_timings(const Signal& signal);

// What the decoding describes sends exactly the timings the signal sends: a
// signal that two protocols of the table describe alike, reported as the more specific.
bool sends_the_same(const ProtocolDecoding& decoding, const Signal& signal);

// The decoding is a row that the table prefers over the protocol when both fit
// (Denon over Denon{1}), and agrees with every parameter the two share or
// sends the signal's first frame as it is.
bool decodes_as_preferred(const ProtocolDecoding& decoding, const char* protocol, const ProtocolParameters& parameters,
                          const Signal& signal);

// The decoding is the protocol and parameters, another description of exactly
// that signal, or a row that the table prefers over it.
bool decodes_exactly(const ProtocolDecoding& decoding, const char* protocol, const ProtocolParameters& parameters,
                     const Signal& signal);

}  // namespace irp_test
