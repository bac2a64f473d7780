// A readable answer for marks and spaces that no protocol of the table
// explains: each part of the press (a run of marks and spaces up to a long
// pause) classified by how it sends its bits, its lead and trailer, its bits
// as bytes in both bit orders, and one IRP text that sends the whole press
// back, parts and pauses included.
//
// Not a decoding path: it builds strings, and checks its IRP text by
// rendering it with the engine.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

enum class Modulation : std::uint8_t { PulseDistance, PulseWidth, PulseDistanceWidth, BiPhase, Irregular };

// A space this long ends a part: what follows is sent as a part of its own.
inline constexpr std::uint32_t kGenericPartGapUs = 10000;

struct GenericPart {
  Modulation modulation = Modulation::Irregular;
  double unit_us = 0;
  std::uint32_t lead_mark_us = 0, lead_space_us = 0;  // 0: no lead
  std::uint32_t trailer_us = 0;                       // the last mark, when it is no bit; 0: none
  std::uint32_t gap_us = 0;                           // the pause after the part; 0 at the end of the recording
  std::vector<std::uint8_t> bits;                     // in the order sent
  std::string irp;                                    // the part's items in the IRP text
};

struct GenericDecoding {
  double carrier_hz = 0;
  double unit_us = 0;  // the IRP text's unit: the first part's
  std::vector<GenericPart> parts;
  std::string irp;  // the whole press
};

const char* modulation_name(Modulation modulation);

// Analyses a recording (marks and spaces, first a mark). False for an empty one.
bool analyse_generic(std::span<const std::uint32_t> durations_us, double carrier_hz, GenericDecoding& out);

// The bits as hexadecimal bytes: "lsb" packs the first bit sent into each
// byte's lowest bit, "msb" into its highest. "" without bits.
std::string bit_bytes(const std::vector<std::uint8_t>& bits, bool msb_first);

// "pulse distance, lead +9024 -4512, trailer +564, 32 bits, lsb 04 FB 08 F7, msb 20 DF 10 EF"
// for each part ("; " between them), then "; IRP " and the text.
std::string format_generic(const GenericDecoding& decoding);

// The first part in a few words, for a line beside a code: "pulse distance,
// 40 bits, lsb 78 56 34 12 01" (at most 8 bytes, then "..."), and "+ N parts"
// where more follow.
std::string format_generic_briefly(const GenericDecoding& decoding);

// What buttons of one kind share: each part's class and bit count, such as
// "pulse distance 35 + pulse distance 32 bits".
std::string generic_layout(const GenericDecoding& decoding);

// Where decodings of one layout differ: "part 1 bits 8-11, 20; part 2 bit 3",
// counting bits from 0 in the order sent; "" where they never differ.
std::string differing_bits(const std::vector<const GenericDecoding*>& decodings);
