// Shell: the form escape and the credential split of URLs.
#include "Platform/Shell/ShellURL.h"

#include <cstring>

// Works byte by byte: "a b&c" becomes "a+b%26c", and a two-byte UTF-8 letter becomes two escapes.
std::string FormUrlEscape(const std::string& value)
{
    static const char kHex[] = "0123456789abcdef";
    static const char kReserved[] = "@&;:<>=?\"'/\\!#%+";
    std::string out;
    out.reserve(value.size());
    for (char c : value)
    {
        // Unsigned, as a negative char would index outside kHex after the shift.
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte == ' ')
            out += '+';
        else if (byte < 0x20 || byte > 0x7E || strchr(kReserved, c))
        {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
        else
            out += c;
    }
    return out;
}

SplitURL SplitCredentialsFromURL(const std::string& url)
{
    SplitURL split;
    split.url = url;
    size_t scheme = url.find("://");
    if (scheme == std::string::npos)
        return split;
    size_t start = scheme + 3;
    size_t authorityEnd = url.find_first_of("/?#", start);
    if (authorityEnd == std::string::npos)
        authorityEnd = url.size();
    size_t at = url.rfind('@', authorityEnd - 1);
    if (at == std::string::npos || at < start || authorityEnd == start)
        return split;
    std::string userInfo = url.substr(start, at - start);
    size_t colon = userInfo.find(':');
    // Without a colon, npos makes the whole text the user and the password stays empty.
    split.user = userInfo.substr(0, colon);
    if (colon != std::string::npos)
        split.password = userInfo.substr(colon + 1);
    split.hasCredentials = true;
    split.url = url.substr(0, start) + url.substr(at + 1);
    return split;
}
