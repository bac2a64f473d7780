// Girr, the XML of IrScrutinizer and its kin: <remotes> of <remote name>,
// each with <commandSet>s of <command name>. A command holds <parameters
// protocol> with <parameter name value> (a protocol's values), <raw
// frequency> with <intro>, <repeat> and <ending> (timings "+9024 -4512 ...",
// or <flash> and <gap> elements, in microseconds), a <ccf> Pronto code, or
// several: the raw timings are read where there are any, else the
// parameters through the protocol table. A file may also be one <remote>,
// <commandSet> or <command>. Written: each button's raw timings, and its
// parameters where it decodes to a protocol of the table.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "formats/format_codec.h"
#include "formats/protocol_bridge.h"
#include "formats/text_lines.h"
#include "irp/protocol_engine.h"
#include "text/cp1251.h"

namespace {

// Bounds the recursion of element(), and with it that of read_commands() over the finished tree.
// The root has depth 0, so depth 32 is the last one accepted.
constexpr int kMaxDepth = 32;
// Shared by write_girr and sniff_girr, so that what is written here is recognised again.
constexpr std::string_view kNamespace = "http://www.harctoolbox.org/Girr";
constexpr double kMaxCarrierHz = 500000;  // as the other readers take

// One node of the parsed tree, which owns its children by value. The text is all character data
// directly inside the element, joined across child elements and comments, with entities already
// decoded. The line is where the opening tag starts and serves the messages given after parsing.
struct Element {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::vector<Element> children;
  std::string text;
  unsigned line = 0;

  // Gives the first direct child of that name, or null. The pointer goes into children, so it
  // holds only while the tree stays unchanged.
  const Element* child(std::string_view wanted) const {
    for (const Element& c : children)
      if (c.name == wanted) return &c;
    return nullptr;
  }
  // A missing attribute and an empty one both come back as an empty string; callers treat the two
  // alike.
  std::string attribute(const std::string& key) const {
    const auto found = attributes.find(key);
    return found == attributes.end() ? std::string() : found->second;
  }
};

// A small XML reader: elements, attributes, text and the five entities;
// declarations, comments and processing instructions are skipped.
class XmlReader {
 public:
  // Keeps only a view, so the text must outlive the reader.
  explicit XmlReader(std::string_view text) : text_(text) {}

  // Parses one root element with nothing but blanks, comments and declarations around it. In the
  // returns below the assignment binds tighter than the comma, so error is set first and false is
  // what is returned.
  bool document(Element& root, std::string& error) {
    skip_misc();
    if (!element(root, 0)) return error = problem_, false;
    skip_misc();
    if (at_ < text_.size()) return error = line_error(line(), "text after the document's element"), false;
    return true;
  }

 private:
  // The line at the reading position, counted on from where it was last asked.
  unsigned line() {
    const std::size_t at = std::min(at_, text_.size());
    if (at < counted_) counted_ = 0, line_ = 1;
    line_ += static_cast<unsigned>(std::count(text_.begin() + static_cast<std::ptrdiff_t>(counted_),
                                              text_.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
    counted_ = at;
    return line_;
  }
  bool fail(const std::string& why) {
    // The first problem is kept, because callers may run on into a second one: after skip_misc
    // stops at an unterminated comment, element() also fails there, for want of a name, and must
    // not replace the real reason.
    if (problem_.empty()) problem_ = line_error(line(), why);
    return false;
  }
  bool starts(std::string_view s) const { return text_.substr(at_, s.size()) == s; }
  void skip_blanks() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) ++at_;
  }
  bool skip_past(std::string_view end) {
    const std::size_t found = text_.find(end, at_);
    if (found == std::string_view::npos) return fail("unterminated " + std::string(end == "-->" ? "comment" : "declaration"));
    at_ = found + end.size();
    return true;
  }
  void skip_misc() {
    for (;;) {
      skip_blanks();
      if (starts("<?")) {
        if (!skip_past("?>")) return;
      } else if (starts("<!--")) {
        if (!skip_past("-->")) return;
      } else if (starts("<!")) {
        if (!skip_past(">")) return;
      } else {
        return;
      }
    }
  }
  // Bytes from 0x80 up count as name characters, so UTF-8 names pass whole. The cast is needed
  // because isalnum is undefined for negative char values.
  static bool name_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-' || c == '.' || c == ':' ||
           static_cast<unsigned char>(c) >= 0x80;
  }
  // Returns an empty string, without moving, when no name starts here; callers take that as a
  // syntax error. The prefix is cut from element and attribute names alike, so xmlns:girr is
  // stored under the key girr.
  std::string read_name() {
    const std::size_t begin = at_;
    while (at_ < text_.size() && name_char(text_[at_])) ++at_;
    std::string name(text_.substr(begin, at_ - begin));
    const std::size_t colon = name.find(':');  // a namespace prefix: girr:command
    return colon == std::string::npos ? name : name.substr(colon + 1);
  }
  // Appends to out rather than replacing it, which lets element() collect text in pieces. Output
  // is not scanned again: in "&amp;lt;" the entity amp gives "&", i moves to the first semicolon,
  // and "lt;" is then copied as it stands, leaving "&lt;".
  bool decode(std::string_view raw, std::string& out) {
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] != '&') {
        out += raw[i];
        continue;
      }
      const std::size_t semi = raw.find(';', i);
      if (semi == std::string_view::npos) return fail("an & without ;");
      const std::string_view entity = raw.substr(i + 1, semi - i - 1);
      if (entity == "amp") out += '&';
      else if (entity == "lt") out += '<';
      else if (entity == "gt") out += '>';
      else if (entity == "quot") out += '"';
      else if (entity == "apos") out += '\'';
      else if (entity.size() > 1 && entity[0] == '#') {
        std::uint64_t code = 0;
        const bool hex = entity[1] == 'x';
        // Both notations go through parse_unsigned: "&#x41;" is handed over as "0x41" and "&#65;"
        // as "65", each meaning "A". Values above 0x10FFFF lie outside Unicode and are refused
        // before encoding.
        if (!(hex ? parse_unsigned("0x" + std::string(entity.substr(2)), code) : parse_unsigned(entity.substr(1), code)) || code > 0x10FFFF)
          return fail("a malformed character reference");
        append_utf8(out, static_cast<char32_t>(code));
      } else {
        return fail("unknown entity " + quoted_excerpt("&" + std::string(entity) + ";"));
      }
      i = semi;
    }
    return true;
  }
  // Parses from "<" through the matching end tag, calling itself for each child, and leaves at_
  // just behind the element. On false the tree is only partly filled and problem_ holds the
  // reason.
  bool element(Element& out, int depth) {
    if (depth > kMaxDepth) return fail("elements nested deeper than " + std::to_string(kMaxDepth));
    if (!starts("<")) return fail("expected an element");
    out.line = line();
    ++at_;
    out.name = read_name();
    if (out.name.empty()) return fail("an element without a name");
    for (;;) {
      skip_blanks();
      if (starts("/>")) {
        at_ += 2;
        return true;
      }
      if (starts(">")) {
        ++at_;
        break;
      }
      const std::string key = read_name();
      if (key.empty()) return fail("malformed attributes of <" + out.name + ">");
      skip_blanks();
      if (!starts("=")) return fail("attribute " + key + " without a value");
      ++at_;
      skip_blanks();
      if (at_ >= text_.size() || (text_[at_] != '"' && text_[at_] != '\'')) return fail("attribute " + key + " without quotes");
      const char quote = text_[at_++];
      const std::size_t end = text_.find(quote, at_);
      if (end == std::string_view::npos) return fail("attribute " + key + " is not closed");
      std::string value;
      if (!decode(text_.substr(at_, end - at_), value)) return false;
      // A repeated attribute overwrites the earlier value, so the last one counts.
      out.attributes[key] = value;
      at_ = end + 1;
    }
    // Each round takes the text up to the next "<", then decides by what follows it. The specific
    // openers come first, because anything left over is taken as a child element.
    for (;;) {
      const std::size_t lt = text_.find('<', at_);
      if (lt == std::string_view::npos) return fail("<" + out.name + "> is not closed");
      if (!decode(text_.substr(at_, lt - at_), out.text)) return false;
      at_ = lt;
      if (starts("<!--")) {
        if (!skip_past("-->")) return false;
      } else if (starts("<![CDATA[")) {
        const std::size_t end = text_.find("]]>", at_);
        if (end == std::string_view::npos) return fail("unterminated CDATA");
        // CDATA is copied without decoding, so an "&" inside stays as it is. The 9 is the length
        // of "<![CDATA[".
        out.text += text_.substr(at_ + 9, end - at_ - 9);
        at_ = end + 3;
      } else if (starts("<?")) {
        if (!skip_past("?>")) return false;
      } else if (starts("</")) {
        at_ += 2;
        const std::string name = read_name();
        skip_blanks();
        if (name != out.name || !starts(">")) return fail("</" + name + "> closes <" + out.name + ">");
        ++at_;
        return true;
      } else {
        out.children.emplace_back();
        // The reference to the new child stays valid during the call, since the recursion adds
        // only to that child's own children and not to this vector.
        if (!element(out.children.back(), depth + 1)) return false;
      }
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
  std::size_t counted_ = 0;
  unsigned line_ = 1;
  std::string problem_;
};

// "+9024 -4512 +564" (signs optional) or <flash>/<gap> children, appended to out.
bool read_timings(const Element& part, TimingSequence& out, std::string& why) {
  out.clear();
  bool mark = true;
  auto add = [&](std::string_view word, bool is_mark) {
    double us = 0;
    if (!parse_decimal(word, us) || us <= 0 || us > UINT32_MAX) return why = quoted_excerpt(word) + " is not a duration", false;
    if (!timing_append(out, is_mark, static_cast<std::uint32_t>(std::lround(us)))) return why = "more timings than a signal holds", false;
    return true;
  };
  for (const Element& c : part.children)
    if ((c.name == "flash" || c.name == "gap") && !add(trim_blanks(c.text), c.name == "flash")) return false;
  std::string_view rest = part.text;
  for (std::string_view word = next_word(rest); !word.empty(); word = next_word(rest)) {
    // Words may be separated by commas too.
    while (!word.empty()) {
      const std::size_t comma = word.find(',');
      std::string_view piece = word.substr(0, comma);
      word = comma == std::string_view::npos ? std::string_view{} : word.substr(comma + 1);
      if (piece.empty()) continue;
      bool is_mark = mark;
      if (piece.front() == '+' || piece.front() == '-') {
        is_mark = piece.front() == '+';
        piece.remove_prefix(1);
      }
      if (!add(piece, is_mark)) return false;
      // A word without a sign takes the opposite kind of the one before it, signed or not. In
      // "+9024 -4512 564" the 4512 is a space, which sets mark to true, so 564 becomes a mark.
      mark = !is_mark;
    }
  }
  return true;
}

// Turns one command into a button. False means malformed data and ends the whole read; a command
// that is well formed but cannot be used is left out with a note in the remote, and the result is
// still true.
bool read_command(const Element& command, SignalRemote& remote, std::string& error) {
  SignalButton button(command.attribute("name"));
  // Numbered by the buttons kept so far: after two of them, a nameless command becomes "Button 3".
  if (button.name.empty()) button.name = "Button " + std::to_string(remote.buttons.size() + 1);
  std::string why;
  if (const Element* raw = command.child("raw")) {
    // Stands when the frequency attribute is missing or empty.
    double frequency = 38000;
    const std::string given = raw->attribute("frequency");
    if (!given.empty() && !parse_decimal(given, frequency))
      return error = line_error(raw->line, "frequency " + quoted_excerpt(given) + " is not a number"), false;
    // As the other readers: no infrared carrier lies above it (nor would it write back as a whole number).
    if (frequency > kMaxCarrierHz)
      return error = line_error(raw->line, "frequency " + quoted_excerpt(given) + " is above 500 kHz"), false;
    button.signal.carrier_hz = frequency;
    const std::string duty = raw->attribute("dutyCycle");
    if (!duty.empty()) parse_decimal(duty, button.signal.duty);
    struct Part {
      const char* name;
      TimingSequence Signal::*sequence;
    };
    // The member pointers let one loop fill all three sequences; a part missing from the file
    // leaves its sequence untouched.
    for (const Part& part : {Part{"intro", &Signal::intro}, Part{"repeat", &Signal::repeat}, Part{"ending", &Signal::ending}})
      if (const Element* element = raw->child(part.name))
        if (!read_timings(*element, button.signal.*part.sequence, why))
          return error = line_error(element->line, why), false;
    // An ending alone does not make a signal here. With neither intro nor repeat, control falls
    // through to the parameters.
    if (button.signal.intro.count() + button.signal.repeat.count() > 0) {
      remote.buttons.push_back(std::move(button));
      return true;
    }
  }
  if (const Element* parameters = command.child("parameters")) {
    ProtocolSignal signal{parameters->attribute("protocol"), {}};
    for (const Element& parameter : parameters->children) {
      if (parameter.name != "parameter") continue;
      std::uint64_t value = 0;
      // The value is read as unsigned but stored as int64_t, so anything above INT64_MAX is
      // refused before the cast.
      if (!parse_unsigned(parameter.attribute("value"), value) || value > INT64_MAX)
        return error = line_error(parameter.line, "parameter " + quoted_excerpt(parameter.attribute("name")) + " has no whole value"), false;
      signal.values.push_back({parameter.attribute("name"), static_cast<std::int64_t>(value)});
    }
    if (const Status rendered = render_protocol(signal, button.signal); rendered) {
      remote.buttons.push_back(std::move(button));
    } else {
      remote.notes.push_back("left out \"" + button.name + "\" (line " + std::to_string(command.line) +
                             "): " + rendered.message());
    }
    return true;
  }
  // A command with only a ccf child ends up here too, as that element is not looked at.
  remote.notes.push_back("left out \"" + button.name + "\" (line " + std::to_string(command.line) +
                         "): it holds neither raw timings nor a protocol's parameters");
  return true;
}

// Flattens nested command sets into one button list in document order; the names of the sets are
// not kept, and other elements are ignored.
bool read_commands(const Element& element, SignalRemote& remote, std::string& error) {
  for (const Element& c : element.children) {
    if (c.name == "command") {
      if (!read_command(c, remote, error)) return false;
    } else if (c.name == "commandSet") {
      if (!read_commands(c, remote, error)) return false;
    }
  }
  return true;
}

// Makes text fit for a double-quoted attribute, which is why the apostrophe needs no entity.
// Control characters, line breaks among them, become blanks, since XML 1.0 forbids most of them
// and parsers normalise the rest in attributes.
std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += (static_cast<unsigned char>(c) < 0x20) ? ' ' : c;
    }
  }
  return out;
}

// The sign comes from the position alone: even entries are marks, odd ones spaces, so 9024, 4512,
// 564 gives "+9024 -4512 +564". An empty sequence gives an empty element, which read_timings
// accepts.
void write_timings(const char* name, const TimingSequence& sequence, std::string& text) {
  text += std::string("<") + name + ">";
  for (std::uint32_t i = 0; i < sequence.count(); ++i) {
    if (i > 0) text += ' ';
    text += i % 2 == 0 ? '+' : '-';
    text += std::to_string(sequence.durations_us[i]);
  }
  text += std::string("</") + name + ">";
}

}  // namespace

// Looks only at the first 4096 bytes, so large files stay cheap to test. A file whose root is a
// lone remote, commandSet or command is recognised only if it carries the namespace or girrVersion
// there.
bool sniff_girr(std::string_view text) {
  const std::string_view content = trim_blanks(without_byte_order_mark(text));
  if (content.empty() || content.front() != '<') return false;
  const std::size_t head = std::min<std::size_t>(content.size(), 4096);
  const std::string_view start = content.substr(0, head);
  return start.find(kNamespace) != std::string_view::npos || start.find("girrVersion") != std::string_view::npos ||
         start.find("<remotes") != std::string_view::npos;
}

bool read_girr(std::string_view text, SignalFile& out, std::string& error) {
  out.remotes.clear();
  Element root;
  XmlReader reader(without_byte_order_mark(text));
  if (!reader.document(root, error)) return false;
  // Appends a remote and fills it before the next one is added, as growing the vector would
  // invalidate the reference.
  auto read_remote = [&](const Element& element) {
    SignalRemote& remote = out.remotes.emplace_back();
    remote.name = element.attribute("name");
    return read_commands(element, remote, error);
  };
  if (root.name == "remotes") {
    for (const Element& c : root.children)
      if (c.name == "remote" && !read_remote(c)) return false;
  } else if (root.name == "remote" || root.name == "commandSet") {
    if (!read_remote(root)) return false;
  } else if (root.name == "command") {
    SignalRemote& remote = out.remotes.emplace_back();
    if (!read_command(root, remote, error)) return false;
  } else {
    return error = line_error(root.line, "<" + root.name + "> is no Girr element"), false;
  }
  // Only a remotes root without a remote child gets here empty. A remote whose commands were all
  // left out still counts, and its notes say why.
  if (out.remotes.empty()) return error = "holds no remote", false;
  return true;
}

// Replaces text and always succeeds. The timings are written for every button, even beside
// parameters, and read_command prefers them, so reading back does not depend on the protocol table
// as long as intro or repeat has timings.
bool write_girr(const SignalRemote& remote, std::string& text, std::string& /*error*/) {
  text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<remotes xmlns=\"" + std::string(kNamespace) +
         "\" girrVersion=\"1.0\">\n  <remote name=\"" + escaped(remote.name.empty() ? "remote" : remote.name) +
         "\">\n    <commandSet name=\"commands\">\n";
  for (std::size_t i = 0; i < remote.buttons.size(); ++i) {
    const SignalButton& button = remote.buttons[i];
    // Uses the position in the remote, so the second button gets "Button 2" if it has no name.
    text += "      <command name=\"" + escaped(button.name.empty() ? "Button " + std::to_string(i + 1) : button.name) + "\">\n";
    ProtocolSignal decoded;
    if (recognise_protocol(button.signal, decoded)) {
      text += "        <parameters protocol=\"" + escaped(decoded.protocol) + "\">";
      for (const ProtocolValue& value : decoded.values)
        text += "<parameter name=\"" + escaped(value.name) + "\" value=\"" + std::to_string(value.value) + "\"/>";
      text += "</parameters>\n";
    }
    char number[32];
    std::snprintf(number, sizeof number, "%ld", std::lround(button.signal.carrier_hz));
    text += std::string("        <raw frequency=\"") + number + "\"";
    // A duty of zero or less is left out, and the reader then leaves its own default in place.
    // Three significant digits are kept: 0.3333 is written as 0.333.
    if (button.signal.duty > 0) {
      std::snprintf(number, sizeof number, "%.3g", button.signal.duty);
      text += std::string(" dutyCycle=\"") + number + "\"";
    }
    text += ">";
    write_timings("intro", button.signal.intro, text);
    write_timings("repeat", button.signal.repeat, text);
    write_timings("ending", button.signal.ending, text);
    text += "</raw>\n      </command>\n";
  }
  text += "    </commandSet>\n  </remote>\n</remotes>\n";
  return true;
}
