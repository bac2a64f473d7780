/*
 * Computes expression trees by recursion over a protocol's node table, in which operands are
 * indices and -1 stands for none. Each call to evaluate or evaluate_bitfield builds its own
 * Evaluator, whose depth and visit counters run on through the definitions a tree uses, so a
 * circle of definitions ends in failure and not in endless recursion. Arithmetic that could
 * overflow is done on unsigned copies, where it wraps, and the bits are then read back as signed.
 * A failure anywhere below travels up as false, and the output is then not to be used.
 */
#include "irp/irp_eval.h"

#include <bit>

namespace irp {

namespace {

// Definitions may use definitions; deeper than this they go round in a circle.
constexpr int kMaxDepth = 64;
// Nodes one evaluation may visit: definitions that each use another twice
// would otherwise double the work at every level.
constexpr int kMaxVisits = 100000;

// Shifting a 64-bit value by 64 is undefined in C++, so that width gets its mask without a shift.
std::uint64_t low_mask(int width) { return width >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << width) - 1; }

class Evaluator {
 public:
  Evaluator(const Protocol& protocol, const Values& values) : protocol_(protocol), values_(values) {}

  // An index of -1 is refused here, so an operator without its operand fails with no check of its
  // own. depth_ falls again on the way out, but visits_ only grows, as it bounds the total work.
  bool value(int index, std::int64_t& out) {
    if (index < 0 || static_cast<std::size_t>(index) >= protocol_.nodes.size() || depth_ >= kMaxDepth ||
        ++visits_ > kMaxVisits)
      return false;
    ++depth_;
    const bool ok = node(protocol_.nodes[static_cast<std::size_t>(index)], out);
    --depth_;
    return ok;
  }

  // The complement covers all 64 bits before the field is cut out. Primary 0xD2 with length 4 and
  // offset 4 gives 0xD, with length -4 the same bits reversed, 0xB, and complemented 0x2.
  bool bitfield(const ExpressionNode& field, std::uint64_t& bits, int& width) {
    std::int64_t primary = 0;
    std::int64_t length = 0;
    std::int64_t offset = 0;
    if (!value(field.a, primary) || !value(field.b, length)) return false;
    if (field.c >= 0 && !value(field.c, offset)) return false;
    // At most 63 bits remain, so a field's value read as signed is never negative.
    if (length < -kMaxFieldBits || length > kMaxFieldBits || offset < 0) return false;
    width = static_cast<int>(length < 0 ? -length : length);
    auto raw = static_cast<std::uint64_t>(primary);
    if (field.complement) raw = ~raw;
    bits = offset >= 64 ? 0 : (raw >> offset) & low_mask(width);
    if (length < 0) bits = reverse_bits(bits, width);
    return true;
  }

 private:
  // A definition is computed afresh at each use, under the same counters; other names need their
  // known bit set.
  bool variable(int v, std::int64_t& out) {
    if (v < 0 || v >= kMaxVariables) return false;
    const Variable& named = protocol_.variables[static_cast<std::size_t>(v)];
    if (named.kind == VariableKind::Definition) return value(named.definition, out);
    if (!is_known(values_, v)) return false;
    out = values_.value[v];
    return true;
  }

  bool node(const ExpressionNode& n, std::int64_t& out) {
    switch (n.op) {
      case Op::Number: out = n.number; return true;
      case Op::Variable: return variable(n.variable, out);
      case Op::Bitfield: {
        std::uint64_t bits = 0;
        int width = 0;
        if (!bitfield(n, bits, width)) return false;
        out = static_cast<std::int64_t>(bits);
        return true;
      }
      case Op::InfiniteBitfield: {
        std::int64_t primary = 0;
        std::int64_t offset = 0;
        if (!value(n.a, primary) || !value(n.c, offset) || offset < 0) return false;
        // The shift is unsigned and fills with zeros: -1 shifted by 60 gives 15.
        out = offset >= 64 ? 0 : static_cast<std::int64_t>(static_cast<std::uint64_t>(primary) >> offset);
        return true;
      }
      default: break;
    }
    std::int64_t a = 0;
    if (!value(n.a, a)) return false;
    const auto ua = static_cast<std::uint64_t>(a);
    switch (n.op) {
      case Op::Negate: out = static_cast<std::int64_t>(0 - ua); return true;
      case Op::Complement: out = static_cast<std::int64_t>(~ua); return true;
      case Op::Not: out = a == 0; return true;
      case Op::BitCount: out = std::popcount(ua); return true;
      case Op::LogicalAnd:
        // The left side decides alone, so a right side that could not be evaluated does no harm
        // here.
        if (a == 0) return out = 0, true;
        break;
      case Op::LogicalOr:
        if (a != 0) return out = 1, true;
        break;
      // Only the chosen branch is evaluated; the other may use names without a value.
      case Op::Conditional: return value(a != 0 ? n.b : n.c, out);
      default: break;
    }
    std::int64_t b = 0;
    if (!value(n.b, b)) return false;
    const auto ub = static_cast<std::uint64_t>(b);
    switch (n.op) {
      case Op::Power: {
        if (b < 0) return false;
        std::uint64_t result = 1;
        // Squares base once per bit of the exponent: for 3 ** 5 the result goes 3, then stays
        // while base becomes 81, then 243.
        for (std::uint64_t base = ua, e = ub; e != 0; e >>= 1, base *= base)
          if ((e & 1) != 0) result *= base;
        out = static_cast<std::int64_t>(result);
        return true;
      }
      case Op::Multiply: out = static_cast<std::int64_t>(ua * ub); return true;
      case Op::Divide:
        if (b == 0) return false;
        // The lowest 64-bit value divided by -1 does not fit and is undefined in C++; negating it
        // unsigned wraps instead.
        out = b == -1 ? static_cast<std::int64_t>(0 - ua) : a / b;
        return true;
      case Op::Modulo:
        if (b == 0) return false;
        out = b == -1 ? 0 : a % b;
        return true;
      case Op::Add: out = static_cast<std::int64_t>(ua + ub); return true;
      case Op::Subtract: out = static_cast<std::int64_t>(ua - ub); return true;
      case Op::ShiftLeft:
        if (b < 0) return false;
        out = b >= 64 ? 0 : static_cast<std::int64_t>(ua << b);
        return true;
      case Op::ShiftRight:
        if (b < 0) return false;
        out = b >= 64 ? 0 : static_cast<std::int64_t>(ua >> b);
        return true;
      case Op::Less: out = a < b; return true;
      case Op::LessEqual: out = a <= b; return true;
      case Op::Greater: out = a > b; return true;
      case Op::GreaterEqual: out = a >= b; return true;
      case Op::Equal: out = a == b; return true;
      case Op::NotEqual: out = a != b; return true;
      case Op::And: out = a & b; return true;
      case Op::Xor: out = a ^ b; return true;
      case Op::Or: out = a | b; return true;
      case Op::LogicalAnd:
      case Op::LogicalOr: out = b != 0; return true;
      default: return false;
    }
  }

  const Protocol& protocol_;
  const Values& values_;
  int depth_ = 0;
  int visits_ = 0;
};

}  // namespace

// Bit i moves to width - 1 - i, so 0b0011 in 4 bits becomes 0b1100; bits above width are dropped.
std::uint64_t reverse_bits(std::uint64_t value, int width) {
  std::uint64_t reversed = 0;
  for (int i = 0; i < width; ++i) reversed |= ((value >> i) & 1) << (width - 1 - i);
  return reversed;
}

bool evaluate(const Protocol& protocol, int node, const Values& values, std::int64_t& out) {
  Evaluator evaluator(protocol, values);
  return evaluator.value(node, out);
}

bool evaluate_bitfield(const Protocol& protocol, int node, const Values& values, std::uint64_t& bits, int& width) {
  if (node < 0 || static_cast<std::size_t>(node) >= protocol.nodes.size()) return false;
  const ExpressionNode& field = protocol.nodes[static_cast<std::size_t>(node)];
  if (field.op != Op::Bitfield) return false;
  Evaluator evaluator(protocol, values);
  return evaluator.bitfield(field, bits, width);
}

// Goes through the names in table order, so a first value may use those set before it. On failure
// the earlier ones stay set.
bool set_initial_values(const Protocol& protocol, Values& values) {
  for (std::size_t v = 0; v < protocol.variables.size(); ++v) {
    if (protocol.variables[v].initial < 0) continue;
    std::int64_t value = 0;
    if (!evaluate(protocol, protocol.variables[v].initial, values, value)) return false;
    set_value(values, static_cast<int>(v), value);
  }
  return true;
}

int constant_bitfield_width(const Protocol& protocol, int node) {
  if (node < 0 || static_cast<std::size_t>(node) >= protocol.nodes.size()) return -1;
  const ExpressionNode& field = protocol.nodes[static_cast<std::size_t>(node)];
  if (field.op != Op::Bitfield) return -1;
  // With no name known, a length that needs a parameter fails, while one given by a definition
  // made of constants still works.
  const Values none{};
  std::int64_t length = 0;
  if (!evaluate(protocol, field.b, none, length) || length < -kMaxFieldBits || length > kMaxFieldBits) return -1;
  return static_cast<int>(length < 0 ? -length : length);
}

}  // namespace irp
