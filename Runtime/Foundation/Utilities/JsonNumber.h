// Utilities: the exact double of a number in a JSON text, for readers over RapidJSON. Its
// full-precision conversion (kParseFullPrecisionFlag) reads outside its table of powers of ten
// for a long number far below the smallest double and answers garbage past the largest, so every
// reader parses with the normal conversion and takes each double from the number's text here.
// Its reader also refuses a number whose exponent or integer part alone passes the double's range
// (kParseErrorNumberTooBig), in range or not; ParseJsonTakingEveryNumber reads such a text again
// with its doubles spelled anew.
#pragma once

#include <rapidjson/error/error.h>

#include <cstddef>
#include <string>

// The double nearest to the JSON number that ends at `end` (the reader's position just after the
// number) in the text that starts at `text`. A number beyond the largest double reads as the
// largest double with its sign, one too small for the smallest as zero with its sign.
// `approximate` is the reader's own value, kept should the text not read as a number.
double ExactJsonNumber(const char* text, const char* end, double approximate);

// The text with each number the JSON library reads as a double (one with a fraction or an
// exponent, or more digits than a 64-bit integer holds) written as the shortest spelling of the
// double ExactJsonNumber gives it, which the library takes; every other byte as it was. False,
// and nothing written, when the text has no such number.
bool RespellJsonDoubles(const char* text, size_t size, std::string& respelled);

// parse(text, size) reads the text with a RapidJSON reader and answers its error code. When the
// reader refused a number for its spelling, the text is read once more with its doubles
// respelled, so each such number reads as ExactJsonNumber says and the text is refused only for
// what else is wrong with it.
template<typename Parse>
rapidjson::ParseErrorCode ParseJsonTakingEveryNumber(const char* text, size_t size, Parse&& parse)
{
    const rapidjson::ParseErrorCode error = parse(text, size);
    std::string respelled;
    if (error != rapidjson::kParseErrorNumberTooBig || !RespellJsonDoubles(text, size, respelled))
        return error;
    return parse(static_cast<const char*>(respelled.data()), respelled.size());
}
