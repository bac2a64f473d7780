// Bounded text operations on fixed NUL-terminated buffers. None allocates and
// none writes at or beyond the size it is given.
#pragma once

#include <cstddef>

// Bytes before the first NUL within the first bound bytes; bound when there is none.
std::size_t bounded_length(const char* text, std::size_t bound);

// Copies min(size - 1, bounded_length(source, source_bound)) bytes and zero-fills
// the rest of destination, so the result is always terminated. size >= 1.
void bounded_copy(char* destination, std::size_t size, const char* source, std::size_t source_bound);

// Appends as much of source as fits; a full buffer (size - 1 bytes) is left alone.
void bounded_append(char* destination, std::size_t size, const char* source, std::size_t source_bound);

// Removes n characters at position; past the end nothing happens, and an n that
// reaches the end cuts the text there. Freed bytes become 0.
void delete_chars(char* text, std::size_t size, std::size_t position, std::size_t n);

// Removes leading and trailing spaces (0x20 only; tabs stay).
void trim_spaces(char* text, std::size_t size);

// snprintf into a fixed buffer; the result is cut to fit, never overrun.
void format_text(char* destination, std::size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
