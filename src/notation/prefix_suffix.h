// The optimiser steps that work on all button codes together.
#pragma once

#include "notation/code_notation.h"

// Gives every code the same number of trailing "0" characters: the rounded
// average of the counts the codes had. Neither a code nor its expansion ever
// passes 1023 characters; a code that would gets as many zeros as fit.
void normalize_final_zeroes();

// Moves the longest text that begins every code into fields' prefix and the
// longest text that ends every remaining code into its suffix, so that prefix
// + new code + suffix is each old code. An empty table: nothing.
void extract_prefix_suffix(CodeFields& fields);
