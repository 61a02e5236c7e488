// Utilities: the exact double of a number in a JSON text, for readers over RapidJSON. Its
// full-precision conversion (kParseFullPrecisionFlag) reads outside its table of powers of ten
// for a long number far below the smallest double and answers garbage past the largest, so every
// reader parses with the normal conversion and takes each double from the number's text here.
#pragma once

#include <cstddef>

// The double nearest to the JSON number that ends at `end` (the reader's position just after the
// number) in the text that starts at `text`. A number beyond the largest double reads as the
// largest double with its sign, one too small for the smallest as zero with its sign.
// `approximate` is the reader's own value, kept should the text not read as a number.
double ExactJsonNumber(const char* text, const char* end, double approximate);
