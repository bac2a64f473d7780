// The IRP parser: recursive descent over the text, one function per rule.
//
//   protocol   := settings [bitspec] irstream definitions* [parameters]
//   irstream   := "(" [item ("," item)*] ")" ["*" | "+" | number]
//   item       := duration | extent | bitfield | irstream | bitspec irstream
//               | name "=" expression | variation
//   bitfield   := ["~"] primary ":" ["-"] primary [":" primary]
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "irp/irp_model.h"

namespace irp {

namespace {

constexpr std::size_t kMaxNodes = 4096;
constexpr std::size_t kMaxStreams = 1024;
constexpr int kMaxTimes = 64;  // "(...)N": copies of a stream

// The cast matters: isalpha and isalnum are undefined for negative values, which a plain char can
// hold.
bool is_name_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_'; }
bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Each rule returns false on failure, after fail() has noted the message, and hands its result out
// as an index into the protocol's tables. Indices are used because the tables grow while rules are
// running: a reference held across a nested rule may dangle. White space and comments are skipped
// by the peek functions, so most rules need not care about them.
class Parser {
 public:
  Parser(std::string_view text, Protocol& protocol, std::string& error)
      : text_(text), protocol_(protocol), error_(error) {}

  // The protocol is already complete here, so a name it lacks shows up as growth of the name
  // table. The caller has to remove what a failed parse added.
  bool parse_expression(int& node) {
    const std::size_t names = protocol_.variables.size();
    if (!expression(node)) return false;
    space();
    if (pos_ < text_.size()) return fail("unexpected text after the expression");
    if (protocol_.variables.size() != names) return fail("\"" + protocol_.variables.back().name + "\" is no name of the protocol");
    return true;
  }

  // Settings come first because later rules need the carrier. The streams come before the
  // definitions, which must know which names are assigned. Names are checked last, since a stream
  // may use a name that is defined or listed as a parameter only further on.
  bool parse() {
    protocol_ = Protocol{};
    if (!general_settings()) return false;
    space();
    if (peek('<') && !bitspec(protocol_.bitspec)) return false;
    space();
    if (!peek('(')) return fail("expected \"(\" to start the irstream");
    if (!irstream(protocol_.body)) return false;
    space();
    while (peek('{'))
      if (!definitions()) return false;
    space();
    has_parameter_list_ = peek('[');
    if (has_parameter_list_ && !parameter_ranges()) return false;
    space();
    if (pos_ < text_.size()) return fail("unexpected text after the parameters");
    return check_names();
  }

 private:
  // ---- lexical -------------------------------------------------------------

  void space() {
    for (;;) {
      while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_])) != 0) ++pos_;
      // compare throws when pos_ lies beyond the end of the text, so pos_ may reach text_.size()
      // but never pass it. A comment that is not closed runs to the end of the text.
      if (text_.compare(pos_, 2, "/*") != 0) return;
      const std::size_t end = text_.find("*/", pos_ + 2);
      pos_ = end == std::string_view::npos ? text_.size() : end + 2;
    }
  }

  bool peek(char c) {
    space();
    return pos_ < text_.size() && text_[pos_] == c;
  }

  bool peek2(const char* two) {
    space();
    return text_.compare(pos_, 2, two) == 0;
  }

  bool eat(char c) {
    if (!peek(c)) return false;
    ++pos_;
    return true;
  }

  bool expect(char c) {
    if (eat(c)) return true;
    return fail(std::string("expected \"") + c + "\"");
  }

  // Keeps the first message only: the callers unwinding after it may fail again with less exact
  // ones. It returns false so that a rule can fail in one statement. Positions are shown counting
  // from 1.
  bool fail(const std::string& message) {
    if (error_.empty()) error_ = "at character " + std::to_string(pos_ + 1) + ": " + message;
    return false;
  }

  // A decimal number with an optional fraction, a hexadecimal one ("0x1F"), a
  // binary one ("0b1010"), or one of the limits UINT8_MAX .. UINT64_MAX.
  // Whole numbers are read exactly (integer_), up to 2^64 - 1.
  bool number(double& value) {
    space();
    const std::size_t start = pos_;
    for (const auto& [word, limit] : {std::pair{"UINT8_MAX", 0xFFull}, std::pair{"UINT16_MAX", 0xFFFFull},
                                      std::pair{"UINT24_MAX", 0xFFFFFFull}, std::pair{"UINT32_MAX", 0xFFFFFFFFull},
                                      std::pair{"UINT64_MAX", ~0ull}}) {
      const std::size_t length = std::char_traits<char>::length(word);
      // The character after the word must not continue a name, or a longer name starting with a
      // limit would be cut in two.
      if (text_.compare(pos_, length, word) == 0 && (pos_ + length == text_.size() || !is_name_char(text_[pos_ + length]))) {
        pos_ += length;
        integer_ = limit;
        value = static_cast<double>(limit);
        return true;
      }
    }
    const bool hex = text_.compare(pos_, 2, "0x") == 0 || text_.compare(pos_, 2, "0X") == 0;
    const bool binary = text_.compare(pos_, 2, "0b") == 0 || text_.compare(pos_, 2, "0B") == 0;
    if (hex || binary) {
      pos_ += 2;
      const unsigned base = hex ? 16 : 2;
      std::uint64_t whole = 0;
      const std::size_t digits = pos_;
      while (pos_ < text_.size()) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text_[pos_])));
        // 99 stands for a character that is no digit in either base and so ends the number.
        const unsigned digit = is_digit(c) ? static_cast<unsigned>(c - '0') : (c >= 'a' && c <= 'f' ? static_cast<unsigned>(c - 'a' + 10) : 99);
        if (digit >= base) break;
        if (whole > (~0ull - digit) / base) return fail("number too large");
        whole = whole * base + digit;
        ++pos_;
      }
      if (pos_ == digits) return fail(hex ? "expected hexadecimal digits" : "expected binary digits");
      integer_ = whole;
      value = static_cast<double>(whole);
      return true;
    }
    std::uint64_t whole = 0;
    while (pos_ < text_.size() && is_digit(text_[pos_])) {
      const auto digit = static_cast<std::uint64_t>(text_[pos_] - '0');
      // Tests for overflow before multiplying. With 1844674407370955161 read so far, a further 5
      // gives exactly 2^64 - 1 and passes; for a further 6 the bound drops to 1844674407370955160
      // and the number is refused.
      if (whole > (~0ull - digit) / 10) return fail("number too large");
      whole = whole * 10 + digit;
      ++pos_;
    }
    // Holds only the part before a fraction, so it is to be used only once the number is known to
    // be whole.
    integer_ = whole;
    // "0..255" is a range, not the number "0.".
    if (pos_ + 1 < text_.size() && text_[pos_] == '.' && is_digit(text_[pos_ + 1])) {
      ++pos_;
      while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
    }
    if (pos_ == start) return fail("expected a number");
    // strtod needs a terminated string, which a view into the text is not.
    const std::string digits(text_.substr(start, pos_ - start));
    value = std::strtod(digits.c_str(), nullptr);
    return true;
  }

  // The double serves only to find a fraction, so "2.0" passes as 2 while "2.5" fails. The value
  // itself comes from integer_, because a double cannot hold every whole number above 2^53.
  bool whole_number(std::int64_t& value) {
    double number_value = 0;
    const std::size_t start = pos_;
    if (!number(number_value)) return false;
    if (number_value != std::floor(number_value)) {
      // Goes back so that the message points at the number and not behind it.
      pos_ = start;
      return fail("expected a whole number");
    }
    // Values are 64-bit and wrap like the arithmetic: UINT64_MAX is -1.
    value = static_cast<std::int64_t>(integer_);
    return true;
  }

  bool name(std::string& out) {
    space();
    if (pos_ >= text_.size() || !is_name_start(text_[pos_])) return fail("expected a name");
    const std::size_t start = pos_;
    while (pos_ < text_.size() && is_name_char(text_[pos_])) ++pos_;
    out.assign(text_.substr(start, pos_ - start));
    if (out.size() > 7) return fail("name \"" + out + "\" is longer than 7 characters");
    return true;
  }

  bool next_is_name() {
    space();
    return pos_ < text_.size() && is_name_start(text_[pos_]);
  }

  // The limits such as UINT8_MAX also begin like names, so where both are possible this must be
  // asked before next_is_name().
  bool next_is_number() {
    space();
    return pos_ < text_.size() && (is_digit(text_[pos_]) || text_[pos_] == '.' || text_.compare(pos_, 5, "UINT") == 0);
  }

  // ---- names ---------------------------------------------------------------

  int variable(const std::string& variable_name) {
    for (std::size_t i = 0; i < protocol_.variables.size(); ++i)
      if (protocol_.variables[i].name == variable_name) return static_cast<int>(i);
    if (protocol_.variables.size() >= static_cast<std::size_t>(kMaxVariables)) {
      fail("more than " + std::to_string(kMaxVariables) + " names");
      return -1;
    }
    Variable added;
    added.name = variable_name;
    protocol_.variables.push_back(added);
    return static_cast<int>(protocol_.variables.size() - 1);
  }

  // A text without a parameter list ("data:length") takes the names it sends
  // and neither assigns nor defines as its parameters, of any value a
  // bitfield can send: 0 to 63 for a length, any positive 64-bit value else.
  bool check_names() {
    for (std::size_t i = 0; i < protocol_.variables.size(); ++i) {
      Variable& v = protocol_.variables[i];
      if (v.kind != VariableKind::Local || v.assigned) continue;
      if (has_parameter_list_) return fail("\"" + v.name + "\" is neither a parameter nor defined");
      v.kind = VariableKind::Parameter;
      v.min = 0;
      v.max = v.is_length ? kMaxFieldBits : INT64_MAX;
      protocol_.parameters.push_back(static_cast<int>(i));
    }
    return true;
  }

  // ---- nesting -------------------------------------------------------------

  struct Nest {
    explicit Nest(Parser& parser) : parser_(parser) { ++parser_.depth_; }
    ~Nest() { --parser_.depth_; }
    // fail() returns false, so this is true exactly when the limit is passed. One pair of
    // parentheses in an expression costs four levels (expression, binary, unary, primary_), so a
    // number parsed as an expression of its own may stand in five pairs, at depth 24, but not in
    // six.
    bool too_deep() const { return parser_.depth_ > kMaxNesting && !parser_.fail("nested too deeply"); }
    Parser& parser_;
  };

  // ---- general settings ---------------------------------------------------------

  bool general_settings() {
    if (!expect('{')) return false;
    bool unit_in_periods = false;
    double unit = 1;
    do {
      // Allows empty settings and a comma before the closing brace.
      if (peek('}')) break;
      if (next_is_name()) {
        std::string word;
        if (!name(word)) return false;
        if (word == "msb") {
          protocol_.msb = true;
        } else if (word == "lsb") {
          protocol_.msb = false;
        } else {
          return fail("unknown word \"" + word + "\" in the general settings");
        }
        // In a do loop, continue goes to the condition, so the comma after the word is still
        // consumed.
        continue;
      }
      double value = 0;
      if (!number(value)) return false;
      if (eat('k')) {
        protocol_.carrier_hz = value * 1000;
      } else if (eat('%')) {
        if (!(value > 0 && value < 100)) return fail("a duty cycle lies between 0 and 100 %");
        protocol_.duty = value / 100;
      } else if (eat('p')) {
        unit = value;
        unit_in_periods = true;
      } else {
        // The "u" may be left out: a bare number is a unit in microseconds.
        eat('u');
        unit = value;
        unit_in_periods = false;
      }
    } while (eat(','));
    if (!expect('}')) return false;
    // Converted only after the loop, since the carrier may be given after the unit. "{36k,32p}"
    // gives 32 * 1000000 / 36000, about 888.9 us.
    if (unit_in_periods) {
      if (!(protocol_.carrier_hz > 0)) return fail("a unit in carrier periods needs a carrier");
      unit = unit * 1e6 / protocol_.carrier_hz;
    }
    if (!(unit > 0)) return fail("the unit must be positive");
    protocol_.unit_us = unit;
    return true;
  }

  // ---- streams ---------------------------------------------------------------

  int new_stream() {
    // Adding a stream may move the others in memory, so callers hold the index and look the stream
    // up again.
    if (protocol_.streams.size() >= kMaxStreams) {
      fail("too many streams");
      return -1;
    }
    protocol_.streams.emplace_back();
    return static_cast<int>(protocol_.streams.size() - 1);
  }

  // Items up to (not including) the closing character.
  bool bare_items(int stream, char closing) {
    // An empty list is fine. The closing character is only looked at, and after the last item it
    // is not tested at all: the caller must demand it.
    if (peek(closing)) return true;
    do {
      Item item;
      if (!item_(item)) return false;
      // The stream is looked up only now, because reading the item may have added streams and
      // moved this one.
      protocol_.streams[static_cast<std::size_t>(stream)].items.push_back(std::move(item));
    } while (eat(','));
    return true;
  }

  bool irstream(int& stream) {
    Nest nest(*this);
    if (nest.too_deep()) return false;
    if (!expect('(')) return false;
    // The stream takes its index before its items are read, so it comes ahead of the streams
    // nested in it.
    stream = new_stream();
    if (stream < 0 || !bare_items(stream, ')') || !expect(')')) return false;
    // This reference is good because nothing below adds a stream.
    Stream& s = protocol_.streams[static_cast<std::size_t>(stream)];
    space();
    if (eat('*')) {
      s.repetition = Repetition::ZeroOrMore;
    } else if (eat('+')) {
      s.repetition = Repetition::OneOrMore;
    } else if (next_is_number()) {
      std::int64_t times = 0;
      if (!whole_number(times)) return false;
      // The copies are bounded so that a short text cannot ask for a huge sequence.
      if (times < 1 || times > kMaxTimes) return fail("a stream repeats 1 to 64 times");
      protocol_.streams[static_cast<std::size_t>(stream)].repetition = Repetition::Times;
      protocol_.streams[static_cast<std::size_t>(stream)].times = static_cast<int>(times);
      // "(...)3+": three copies, then more while the button is held.
      if (eat('+')) protocol_.streams[static_cast<std::size_t>(stream)].repetition = Repetition::OneOrMore;
      if (peek('*')) return fail("\"N*\" repetitions are not supported");
    }
    return true;
  }

  // Reads "<entry|entry|...>", where an entry's position is the symbol value it stands for.
  // Entries may hold bitspecs of their own, which enter the table first, so this one's index is
  // known only after it is added.
  bool bitspec(int& index) {
    Nest nest(*this);
    if (nest.too_deep()) return false;
    if (!expect('<')) return false;
    BitSpec bitspec_read;
    // Saved and put back, as a bitspec may stand inside another one's entry, where the flag must
    // stay on afterwards.
    const bool held = in_bitspec_;
    in_bitspec_ = true;
    do {
      const int entry = new_stream();
      if (entry < 0) return false;
      // An entry with nothing in it stays an empty stream but still counts as a symbol value.
      if (!peek('|') && !peek('>') && !bare_items(entry, '|')) return false;
      bitspec_read.entries.push_back(entry);
    } while (eat('|'));
    in_bitspec_ = held;
    if (!expect('>')) return false;
    const std::size_t count = bitspec_read.entries.size();
    // The smallest number of bits that can tell all entries apart: 4 entries give 2. Three entries
    // give 2 as well, but 1 << 2 is 4 and not 3, so they are refused below.
    int bits = 0;
    while ((std::size_t{1} << bits) < count) ++bits;
    if (count < 2 || (std::size_t{1} << bits) != count || bits > kMaxSymbolBits)
      return fail("a bitspec has 2, 4, 8, ... or 256 entries");
    bitspec_read.bits_per_symbol = bits;
    protocol_.bitspecs.push_back(std::move(bitspec_read));
    index = static_cast<int>(protocol_.bitspecs.size() - 1);
    return true;
  }

  // Reads what follows the sign that told the kind. The letter of the unit must follow the number
  // directly, and without one the amount counts in the protocol's unit.
  bool duration(Item& item, ItemKind kind) {
    item.kind = kind;
    if (next_is_name()) {  // "-zeroGap": as many units as the name's value now
      std::string word;
      if (!name(word)) return false;
      const int v = variable(word);
      if (v < 0) return false;
      // One unit; the name's node in expression says how many of them.
      item.amount = 1;
      item.expression = add_variable(v);
      return item.expression >= 0;
    }
    if (!number(item.amount)) return false;
    if (pos_ < text_.size()) {
      switch (text_[pos_]) {
        case 'u': item.unit = DurationUnit::Micros; ++pos_; break;
        case 'm': item.unit = DurationUnit::Millis; ++pos_; break;
        case 'p': item.unit = DurationUnit::Periods; ++pos_; break;
        default: break;
      }
    }
    // duration_us() divides by the carrier for this unit, so a carrier of zero must be refused
    // here.
    if (item.unit == DurationUnit::Periods && !(protocol_.carrier_hz > 0))
      return fail("a duration in carrier periods needs a carrier");
    return true;
  }

  bool bitfield_item(Item& item, int primary, bool complement) {
    item.kind = ItemKind::Bitfield;
    if (!expect(':')) return false;
    // The first colon is already consumed, so a second one here means "::".
    if (peek(':')) return fail("an infinite bitfield \"::\" cannot be sent");
    return bitfield_rest(primary, complement, item.expression);
  }

  // The first character picks the rule, except that "(", a number and a name each need a look
  // further on. Numbers are tried before names because of the limits that begin like names.
  bool item_(Item& item) {
    Nest nest(*this);
    if (nest.too_deep()) return false;
    space();
    if (pos_ >= text_.size()) return fail("the text ends inside an irstream");
    const char c = text_[pos_];
    if (c == '<') {
      int own_bitspec = -1;
      if (!bitspec(own_bitspec)) return false;
      item.kind = ItemKind::Stream;
      if (!peek('(')) return fail("a bitspec in a stream is followed by its irstream");
      if (!irstream(item.stream)) return false;
      // Set after irstream() has made the stream, and through the index.
      protocol_.streams[static_cast<std::size_t>(item.stream)].bitspec = own_bitspec;
      return true;
    }
    if (c == '(') {
      // "(expression):length" is a bitfield; anything else a nested irstream.
      const std::size_t start = pos_;
      // What the trial parse may have to take back. An expression adds nodes and names but no
      // streams; the names may stay, since reading the text again finds them in the table.
      const std::size_t nodes = protocol_.nodes.size();
      const std::string saved_error = error_;
      int primary = -1;
      ++pos_;
      // "(D-1):3" passes all three tests and is settled as a bitfield. In "(1,-1)" the expression
      // ends at the comma, so the text is read again as a stream. Once the colon is seen there is
      // no way back, and an error after it is final.
      if (expression(primary) && eat(')') && peek(':')) return bitfield_item(item, primary, false);
      pos_ = start;
      protocol_.nodes.resize(nodes);
      // Without this the message of the trial would remain, and fail() would keep it in place of a
      // later, real one.
      error_ = saved_error;
      item.kind = ItemKind::Stream;
      return irstream(item.stream);
    }
    if (c == '[') {
      item.kind = ItemKind::Variation;
      // Each alternative becomes a stream of its own and may be empty, so "[][...]" keeps the
      // second in its place.
      while (eat('[')) {
        const int alternative = new_stream();
        if (alternative < 0 || !bare_items(alternative, ']') || !expect(']')) return false;
        item.alternatives.push_back(alternative);
        if (item.alternatives.size() > 3) return fail("a variation has at most three alternatives");
      }
      return true;
    }
    if (c == '^') {
      ++pos_;
      return duration(item, ItemKind::Extent);
    }
    if (c == '-') {
      ++pos_;
      return duration(item, ItemKind::Gap);
    }
    if (c == '~') {
      ++pos_;
      int primary = -1;
      return primary_(primary) && bitfield_item(item, primary, true);
    }
    if (next_is_number()) {
      // A number is a duration unless a colon follows, which shows only after reading it. It is
      // then read again, as a bitfield needs it whole and exact.
      const std::size_t start = pos_;
      std::int64_t value = 0;
      double ignored = 0;
      if (!number(ignored)) return false;
      if (peek(':')) {
        pos_ = start;
        if (!whole_number(value)) return false;
        return bitfield_item(item, add_number(value), false);
      }
      pos_ = start;
      return duration(item, ItemKind::Flash);
    }
    if (next_is_name()) {
      std::string word;
      if (!name(word)) return false;
      const int v = variable(word);
      if (v < 0) return false;
      // A single "=" assigns; "==" is a comparison and does not belong here.
      if (peek('=') && !peek2("==")) {
        ++pos_;
        item.kind = ItemKind::Assignment;
        item.variable = v;
        // definitions() relies on this mark to tell a first value from a fixed definition, which
        // is one reason the streams are parsed before it.
        protocol_.variables[static_cast<std::size_t>(v)].assigned = true;
        return expression(item.expression);
      }
      if (peek(':')) return bitfield_item(item, add_variable(v), false);
      return fail("\"" + word + "\" here must be a bitfield or an assignment");
    }
    return fail(std::string("unexpected \"") + c + "\"");
  }

  // ---- expressions -------------------------------------------------------------

  int add(const ExpressionNode& node) {
    if (protocol_.nodes.size() >= kMaxNodes) {
      fail("expressions too long");
      return -1;
    }
    protocol_.nodes.push_back(node);
    return static_cast<int>(protocol_.nodes.size() - 1);
  }

  int add_number(std::int64_t value) {
    ExpressionNode node;
    node.op = Op::Number;
    node.number = value;
    return add(node);
  }

  int add_variable(int v) {
    ExpressionNode node;
    node.op = Op::Variable;
    node.variable = v;
    return add(node);
  }

  int add_operation(Op op, int a, int b = -1, int c = -1) {
    // Relies on the order of Op: from Power on, an operator needs its b. An operand of -1 means
    // that adding it failed, with the error already noted, and is passed on. A bitfield's c is not
    // tested, as -1 there means no offset.
    if (a < 0 || (b < 0 && op >= Op::Power) || (c < 0 && op == Op::Conditional)) return -1;
    ExpressionNode node;
    node.op = op;
    node.a = a;
    node.b = b;
    node.c = c;
    return add(node);
  }

  // After "primary:": ["-"] length [":" offset].
  bool bitfield_rest(int primary, bool complement, int& out) {
    int length = -1;
    const bool reversed = eat('-');
    // Length and offset are primaries and not whole expressions, so "D:8+1" is the field D:8 plus
    // 1; a computed length needs parentheses.
    if (!primary_(length)) return false;
    // Only a bare name as length is marked, not one within parentheses. check_names() gives a
    // marked name the range 0 to 63 when the text has no parameter list.
    if (const ExpressionNode& named = protocol_.nodes[static_cast<std::size_t>(length)]; named.op == Op::Variable)
      protocol_.variables[static_cast<std::size_t>(named.variable)].is_length = true;
    // A reversed field is stored as a negated length, "D:-8" as length -8, and the evaluator
    // reverses the bits when it finds the length negative.
    if (reversed) length = add_operation(Op::Negate, length);
    int offset = -1;
    if (eat(':') && !primary_(offset)) return false;
    out = add_operation(Op::Bitfield, primary, length, offset);
    if (out < 0) return false;
    protocol_.nodes[static_cast<std::size_t>(out)].complement = complement;
    return true;
  }

  bool primary_(int& out) {
    Nest nest(*this);
    if (nest.too_deep()) return false;
    if (eat('(')) {
      const bool held = in_condition_;
      const bool held_bitspec = in_bitspec_;
      in_condition_ = false;  // inside parentheses a ":" is a bitfield's again, "|" and ">" operators
      in_bitspec_ = false;
      // The result is held back so that both flags are restored on failure too; the trial parse in
      // item_() goes on after a failed expression and needs them as they were.
      const bool ok = expression(out) && expect(')');
      in_condition_ = held;
      in_bitspec_ = held_bitspec;
      return ok;
    }
    if (next_is_number()) {
      std::int64_t value = 0;
      if (!whole_number(value)) return false;
      out = add_number(value);
      return out >= 0;
    }
    std::string word;
    if (!name(word)) return false;
    const int v = variable(word);
    if (v < 0) return false;
    out = add_variable(v);
    return out >= 0;
  }

  bool postfix(int& out) {
    if (!primary_(out)) return false;
    // Must be tested before the single colon, which would otherwise take the first half of "::".
    if (peek2("::")) {
      pos_ += 2;
      int offset = -1;
      if (!primary_(offset)) return false;
      out = add_operation(Op::InfiniteBitfield, out, -1, offset);
      return out >= 0;
    }
    // The primary is passed by value, so out may safely be both the operand and the result.
    if (!in_condition_ && eat(':')) return bitfield_rest(out, false, out);
    return true;
  }

  bool unary(int& out) {
    Nest nest(*this);
    if (nest.too_deep()) return false;
    for (const auto& [symbol, op] : {std::pair{'-', Op::Negate}, std::pair{'~', Op::Complement},
                                     std::pair{'!', Op::Not}, std::pair{'#', Op::BitCount}}) {
      if (peek(symbol) && !(symbol == '!' && peek2("!="))) {
        ++pos_;
        int operand = -1;
        // The operand is another unary, so signs can be stacked, and it takes in a following
        // power: -2 ** 2 is -(2 ** 2), that is -4.
        if (!unary(operand)) return false;
        out = add_operation(op, operand);
        return out >= 0;
      }
    }
    if (!postfix(out)) return false;
    if (peek2("**")) {  // right-associative, above the other binary operators
      pos_ += 2;
      int exponent = -1;
      // Reading the exponent as a unary gives both a sign there and grouping from the right: 2 **
      // 3 ** 2 is 2 ** 9, or 512.
      if (!unary(exponent)) return false;
      out = add_operation(Op::Power, out, exponent);
      return out >= 0;
    }
    return true;
  }

  struct BinaryOperator {
    const char* symbol;
    Op op;
    int level;  // higher binds tighter
  };

  // The first match in this order is taken, so a symbol must stand before any that is its
  // beginning: "<<" and "<=" before "<", "&&" before "&", "||" before "|".
  static constexpr BinaryOperator kBinary[] = {
      {"*", Op::Multiply, 9},       {"/", Op::Divide, 9},      {"%", Op::Modulo, 9},
      {"+", Op::Add, 8},            {"-", Op::Subtract, 8},    {"<<", Op::ShiftLeft, 7},
      {">>", Op::ShiftRight, 7},    {"<=", Op::LessEqual, 6},  {">=", Op::GreaterEqual, 6},
      {"<", Op::Less, 6},           {">", Op::Greater, 6},     {"==", Op::Equal, 5},
      {"!=", Op::NotEqual, 5},      {"&&", Op::LogicalAnd, 1}, {"||", Op::LogicalOr, 0},
      {"&", Op::And, 4},            {"^", Op::Xor, 3},         {"|", Op::Or, 2},
  };

  // Looks without consuming, so that binary() can leave an operator of a lower level to its
  // caller.
  const BinaryOperator* next_operator() {
    space();
    for (const BinaryOperator& candidate : kBinary) {
      const std::size_t length = std::char_traits<char>::length(candidate.symbol);
      if (text_.compare(pos_, length, candidate.symbol) != 0) continue;
      // "**" is a power, not two products.
      if (candidate.op == Op::Multiply && text_.compare(pos_, 2, "**") == 0) continue;
      // In a bitspec's entry, "|" parts the entries and ">" closes them.
      if (in_bitspec_ && (candidate.op == Op::Or || candidate.op == Op::Greater)) continue;
      return &candidate;
    }
    return nullptr;
  }

  // Takes operators of min_level or higher. In 1+2*3 the "+" reads its right side from level 9 up,
  // which takes in 2*3 and gives 7. In 10-4-3 that right side stops at the second "-", of level 8,
  // so the loop joins 10-4 first and the result is 3.
  bool binary(int& out, int min_level) {
    Nest nest(*this);
    if (nest.too_deep()) return false;
    if (!unary(out)) return false;
    for (const BinaryOperator* op; (op = next_operator()) != nullptr && op->level >= min_level;) {
      pos_ += std::char_traits<char>::length(op->symbol);
      int right = -1;
      if (!binary(right, op->level + 1)) return false;
      out = add_operation(op->op, out, right);
      if (out < 0) return false;
    }
    return true;
  }

  bool expression(int& out) {
    Nest nest(*this);
    if (nest.too_deep()) return false;
    if (!binary(out, 0)) return false;
    if (eat('?')) {
      int yes = -1;
      int no = -1;
      // "a ? b : c": the ":" after b ends it, rather than making b a bitfield.
      const bool held = in_condition_;
      in_condition_ = true;
      const bool yes_ok = expression(yes);
      in_condition_ = held;
      // The last part is a whole expression, so a?b:c?d:e groups as a?b:(c?d:e). It is read with
      // the outer flag, so within an outer "a ? ..." its colon is still left alone.
      if (!yes_ok || !expect(':') || !expression(no)) return false;
      out = add_operation(Op::Conditional, out, yes, no);
      return out >= 0;
    }
    return true;
  }

  // ---- definitions and parameters ------------------------------------------------

  bool definitions() {
    if (!expect('{')) return false;
    if (eat('}')) return true;
    do {
      std::string word;
      if (!name(word)) return false;
      // A name the streams did not use is added here, as a definition may serve other definitions
      // alone.
      const int v = variable(word);
      if (v < 0 || !expect('=')) return false;
      Variable& defined = protocol_.variables[static_cast<std::size_t>(v)];
      if (defined.kind != VariableKind::Local || defined.initial >= 0)
        return fail("\"" + word + "\" is defined twice");
      int value = -1;
      if (!expression(value)) return false;
      // Looked up again: the expression may have added names and moved the table, leaving the
      // reference above dangling.
      Variable& now = protocol_.variables[static_cast<std::size_t>(v)];
      // A name the streams assign is defined only for its start (B&O's gaps).
      if (now.assigned) {
        now.initial = value;
        // Goes to the comma test; the name stays a Local, as its value changes while sending.
        continue;
      }
      now.kind = VariableKind::Definition;
      now.definition = value;
    } while (eat(','));
    return expect('}');
  }

  bool parameter_ranges() {
    if (!expect('[')) return false;
    do {
      std::string word;
      if (!name(word)) return false;
      const int v = variable(word);
      if (v < 0) return false;
      // A definition cannot also be a parameter. A name the streams assign can, since it is still
      // a Local.
      if (protocol_.variables[static_cast<std::size_t>(v)].kind != VariableKind::Local)
        return fail("\"" + word + "\" is declared twice");
      eat('@');  // a name the sender remembers between presses, such as a toggle
      // Collected apart from the table, because parsing the default value may add names and move
      // the table's entries.
      Variable range;
      if (!expect(':') || !whole_number(range.min)) return false;
      if (!peek2("..")) return fail("expected \"..\" in a parameter range");
      pos_ += 2;
      if (!whole_number(range.max)) return false;
      if (range.max < range.min) return fail("\"" + word + "\" has an empty range");
      // The default may use a parameter listed further on: such a name is added as a Local now and
      // gets its range when its turn comes.
      if (eat('=') && !expression(range.default_value)) return false;
      Variable& parameter = protocol_.variables[static_cast<std::size_t>(v)];
      parameter.kind = VariableKind::Parameter;
      parameter.min = range.min;
      parameter.max = range.max;
      parameter.default_value = range.default_value;
      protocol_.parameters.push_back(v);
    } while (eat(','));
    return expect(']');
  }

  // Only a view: the caller's text must outlive the parser.
  std::string_view text_;
  Protocol& protocol_;
  std::string& error_;
  std::size_t pos_ = 0;
  std::uint64_t integer_ = 0;  // the last number read, when it is whole
  int depth_ = 0;
  bool in_condition_ = false;  // between "?" and its ":"
  bool has_parameter_list_ = false;
  bool in_bitspec_ = false;  // in a bitspec's entries, outside parentheses
};

}  // namespace

Result<Protocol> parse_irp(std::string_view text) {
  Protocol protocol;
  std::string error;
  Parser parser(text, protocol, error);
  if (parser.parse()) return protocol;
  // The fallback covers a rule that failed without noting a message.
  return fail(ErrorKind::BadInput, error.empty() ? "malformed IRP" : error);
}

// On success the new nodes stay at the end of the protocol's table, and the indices handed out
// earlier remain valid.
Result<int> parse_irp_expression(std::string_view text, Protocol& protocol) {
  std::string error;
  const std::size_t names = protocol.variables.size();
  const std::size_t nodes = protocol.nodes.size();
  Parser parser(text, protocol, error);
  int node = -1;
  if (parser.parse_expression(node)) return node;
  // Names and nodes are only appended, so cutting both tables back to their old sizes removes what
  // the failed parse added.
  protocol.variables.resize(names);
  protocol.nodes.resize(nodes);
  return fail(ErrorKind::BadInput, error.empty() ? "malformed expression" : error);
}

// For a duration given by a name this is the length of one unit, since its amount is 1; the name's
// value is not applied here.
double duration_us(const Protocol& protocol, const Item& item) {
  switch (item.unit) {
    case DurationUnit::Units: return item.amount * protocol.unit_us;
    case DurationUnit::Micros: return item.amount;
    case DurationUnit::Millis: return item.amount * 1000;
    // At 36000 Hz, 9 periods are 9 * 1000000 / 36000 = 250 us. The parser accepts this unit only
    // with a carrier above zero.
    case DurationUnit::Periods: return item.amount * 1e6 / protocol.carrier_hz;
  }
  return 0;
}

}  // namespace irp
