// A protocol's IRP text, parsed: the general settings, the expressions, the
// irstreams and bitspecs, and the names they use. Built once per protocol
// (standard containers are fine here); the renderer and the decoder only read it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace irp {

// Names a protocol may use: parameters, definitions and names assigned in its streams.
inline constexpr int kMaxVariables = 32;
// How deeply streams, bitspecs and expressions may nest in a text.
inline constexpr int kMaxNesting = 24;
// The longest bitfield; values are 64-bit.
inline constexpr int kMaxFieldBits = 63;
// Bits one symbol of a bitspec may carry (a bitspec has 2 to 256 entries).
inline constexpr int kMaxSymbolBits = 8;

enum class Op : std::uint8_t {
  Number,
  Variable,
  Bitfield,          // a: primary, b: length (negative: reversed), c: offset (-1: none); complement
  InfiniteBitfield,  // a :: c, the primary shifted right by the offset
  Negate,
  Complement,
  Not,
  BitCount,
  Power,
  Multiply,
  Divide,
  Modulo,
  Add,
  Subtract,
  ShiftLeft,
  ShiftRight,
  Less,
  LessEqual,
  Greater,
  GreaterEqual,
  Equal,
  NotEqual,
  And,
  Xor,
  Or,
  LogicalAnd,
  LogicalOr,
  Conditional,  // a ? b : c
};

struct ExpressionNode {
  Op op = Op::Number;
  bool complement = false;
  std::int64_t number = 0;
  int variable = -1;
  int a = -1, b = -1, c = -1;
};

enum class DurationUnit : std::uint8_t { Units, Micros, Millis, Periods };

enum class ItemKind : std::uint8_t { Flash, Gap, Extent, Bitfield, Stream, Assignment, Variation };

struct Item {
  ItemKind kind = ItemKind::Flash;
  double amount = 0;  // Flash, Gap, Extent, in unit
  DurationUnit unit = DurationUnit::Units;
  int expression = -1;            // Bitfield: its node; Assignment: the value; a duration given by a name: the name
  int variable = -1;              // Assignment: the name assigned
  int stream = -1;                // Stream
  std::vector<int> alternatives;  // Variation: a stream per alternative (first frame, repeats, ending)
};

enum class Repetition : std::uint8_t { Once, ZeroOrMore, OneOrMore, Times };

struct Stream {
  std::vector<Item> items;
  int bitspec = -1;  // the stream's own bitspec; -1: the enclosing one
  Repetition repetition = Repetition::Once;
  int times = 1;
};

struct BitSpec {
  std::vector<int> entries;  // a stream per symbol value
  int bits_per_symbol = 1;
};

enum class VariableKind : std::uint8_t { Local, Parameter, Definition };

struct Variable {
  std::string name;
  VariableKind kind = VariableKind::Local;
  int definition = -1;  // Definition: its expression
  std::int64_t min = 0, max = 0;
  int default_value = -1;  // Parameter: an expression, -1 when it has none
  bool assigned = false;   // a stream assigns it
  bool is_length = false;  // a bitfield's length is this name
  int initial = -1;        // assigned, and defined too: the value it starts with (an expression)
};

struct Protocol {
  double carrier_hz = 38000;
  double unit_us = 1;
  bool msb = false;
  double duty = 0;  // 0: not given
  std::vector<ExpressionNode> nodes;
  std::vector<Stream> streams;
  std::vector<BitSpec> bitspecs;
  std::vector<Variable> variables;
  std::vector<int> parameters;  // variables, in the order of the parameter list
  int body = -1;                // the top stream
  int bitspec = -1;             // the bitspec before it
};

// Parses a whole IRP text. An Error's message names the place.
Result<Protocol> parse_irp(std::string_view text);

// Parses an expression over the names of a parsed protocol (such as a decoder
// hint's condition) into its nodes, and returns its top node. An Error (the
// protocol unchanged) also when the expression names what the protocol does not have.
Result<int> parse_irp_expression(std::string_view text, Protocol& protocol);

// A duration item in microseconds.
double duration_us(const Protocol& protocol, const Item& item);

}  // namespace irp
