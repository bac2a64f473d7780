// Evaluating a protocol's expressions over the values its names have now.
// Arithmetic wraps at 64 bits; nothing here allocates.
#pragma once

#include <cstdint>

#include "irp/irp_model.h"

namespace irp {

struct Values {
  std::int64_t value[kMaxVariables];
  std::uint32_t known;  // bit v: variable v has a value (definitions are computed, never stored)
};

inline bool is_known(const Values& values, int variable) { return (values.known >> variable & 1u) != 0; }
inline void set_value(Values& values, int variable, std::int64_t value) {
  values.value[variable] = value;
  values.known |= 1u << variable;
}

// False when a name has no value, a divisor is zero, a shift or bitfield is
// out of bounds, or definitions refer to themselves.
bool evaluate(const Protocol& protocol, int node, const Values& values, std::int64_t& out);

// A bitfield node as it is sent: its value and its width in bits.
bool evaluate_bitfield(const Protocol& protocol, int node, const Values& values, std::uint64_t& bits, int& width);

// The width of a bitfield node whose length is a constant; -1 when it is not.
int constant_bitfield_width(const Protocol& protocol, int node);

// The names that streams assign and the definitions give a first value: set
// in values (after the parameters, which the first values may use).
bool set_initial_values(const Protocol& protocol, Values& values);

// value's lowest width bits in reverse order.
std::uint64_t reverse_bits(std::uint64_t value, int width);

}  // namespace irp
