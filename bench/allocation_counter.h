// Counts the heap allocations of every thread between a start and a stop, by
// replacing the global operator new and the C allocation functions of the
// benchmark programs. Sanitizer builds keep their own allocator: no counting.
#pragma once

#include <cstdint>

// False in builds whose allocator a sanitizer owns, and wherever the
// replacement functions are not reached.
bool allocation_counting_available();

void start_counting_allocations();
// The allocations since the matching start.
std::uint64_t stop_counting_allocations();

// Runs fn once and gives the allocations it made.
template <class Fn>
std::uint64_t allocations_of(Fn&& fn) {
  start_counting_allocations();
  fn();
  return stop_counting_allocations();
}
