#include "windowing/display_language.h"

#include <cstring>
#include <vector>

namespace {

DisplayLanguage g_language = DisplayLanguage::Russian;
TextTable g_english{nullptr, 0};

// A form cut into its literal runs and its conversions.
struct Piece {
  std::string literal;
  bool conversion;
};

// The length of the printf conversion at form[at] ('%' there), 0 when none starts there.
std::size_t conversion_length(std::string_view form, std::size_t at) {
  std::size_t i = at + 1;
  auto skip = [&](const char* set) {
    while (i < form.size() && std::strchr(set, form[i]) != nullptr) ++i;
  };
  skip("-+ #0");
  skip("0123456789");
  if (i < form.size() && form[i] == '.') {
    ++i;
    skip("0123456789");
  }
  skip("hlLqjzt");
  if (i < form.size() && std::strchr("diouxXeEfFgGaAcsp", form[i]) != nullptr) return i + 1 - at;
  return 0;
}

std::vector<Piece> pieces_of(std::string_view form) {
  std::vector<Piece> pieces;
  std::string literal;
  for (std::size_t i = 0; i < form.size();) {
    if (form[i] == '%' && i + 1 < form.size() && form[i + 1] == '%') {
      literal += '%';
      i += 2;
      continue;
    }
    if (const std::size_t length = form[i] == '%' ? conversion_length(form, i) : 0; length > 0) {
      if (!literal.empty()) pieces.push_back({std::move(literal), false});
      literal.clear();
      pieces.push_back({{}, true});
      i += length;
      continue;
    }
    literal += form[i++];
  }
  if (!literal.empty()) pieces.push_back({std::move(literal), false});
  return pieces;
}

// Matches text[at..] against pieces[index..]; each conversion takes the shortest
// run that lets the rest match.
bool match(const std::vector<Piece>& pieces, std::size_t index, std::string_view text, std::size_t at,
           std::vector<std::string_view>& captures) {
  if (index == pieces.size()) return at == text.size();
  const Piece& piece = pieces[index];
  if (!piece.conversion) {
    if (text.substr(at, piece.literal.size()) != piece.literal) return false;
    return match(pieces, index + 1, text, at + piece.literal.size(), captures);
  }
  for (std::size_t end = at; end <= text.size(); ++end) {
    captures.push_back(text.substr(at, end - at));
    if (match(pieces, index + 1, text, end, captures)) return true;
    captures.pop_back();
  }
  return false;
}

std::string fill_in(std::string_view form, const std::vector<std::string_view>& captures) {
  std::string out;
  std::size_t next = 0;
  for (const Piece& piece : pieces_of(form)) {
    if (!piece.conversion)
      out += piece.literal;
    else if (next < captures.size())
      out += captures[next++];
  }
  return out;
}

}  // namespace

void set_display_language(DisplayLanguage language, TextTable english) {
  g_language = language;
  g_english = english;
}

DisplayLanguage display_language() { return g_language; }

const TextTranslation* find_translation(const TextTable& table, std::string_view text, std::string* shown) {
  for (int i = 0; i < table.count; ++i) {
    const TextTranslation& row = table.rows[i];
    std::vector<std::string_view> captures;
    const bool has_conversions = std::strchr(row.russian, '%') != nullptr;
    if (has_conversions ? !match(pieces_of(row.russian), 0, text, 0, captures) : text != row.russian)
      continue;
    if (shown != nullptr) *shown = fill_in(row.english, captures);
    return &row;
  }
  return nullptr;
}

std::string shown_form(std::string_view text) {
  std::string shown(text);
  if (g_language == DisplayLanguage::English && !text.empty()) find_translation(g_english, text, &shown);
  return shown;
}
