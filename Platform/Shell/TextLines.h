// The one line splitter of the shell's text files (the bundle's settings, the stored preferences).
#pragma once

#include <cstddef>
#include <string_view>

// Calls f(line) for each line of text, without its '\n'; a last line without one counts too, and
// an empty text has none.
template <class Function>
void ForEachTextLine(std::string_view text, Function&& f)
{
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        f(text.substr(start, end - start));
        start = end + 1;
    }
}
