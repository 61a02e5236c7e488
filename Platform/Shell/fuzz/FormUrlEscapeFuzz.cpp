// The form escape and the credential split over arbitrary text: the escape leaves only safe
// bytes, and decoding it gives the input back; the split never lengthens the URL and puts
// nothing of the credentials back into it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Platform/Shell/ShellURL.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string input(reinterpret_cast<const char*>(data), size);
    std::string escaped = FormUrlEscape(input);
    std::string decoded;
    for (size_t i = 0; i < escaped.size(); ++i)
    {
        char c = escaped[i];
        // '%' opens a code and '+' is a blank; no other reserved byte may remain.
        if (c < 0x20 || c > 0x7E || (c && strchr("@&;:<>=?\"'/\\!# ", c)))
            abort();
        if (c == '%')
        {
            if (i + 2 >= escaped.size())
                abort();
            decoded += char(strtol(escaped.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        }
        else
            decoded += c == '+' ? ' ' : c;
    }
    if (decoded != input)
        abort();

    SplitURL split = SplitCredentialsFromURL(input);
    if (split.url.size() > input.size())
        abort();
    if (split.hasCredentials)
    {
        size_t scheme = split.url.find("://");
        size_t authorityEnd = split.url.find_first_of("/?#", scheme + 3);
        std::string authority = split.url.substr(scheme + 3, authorityEnd == std::string::npos ? std::string::npos
                                                                                             : authorityEnd - scheme - 3);
        if (authority.find('@') != std::string::npos)
            abort();
    }
    else if (split.url != input)
        abort();
    return 0;
}
