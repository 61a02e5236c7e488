// Shell: URL text for web requests: the form escape of values sent in a request body, and the
// split of credentials out of a URL so they go to its own host only and never into a log.
#pragma once

#include <string>

// A blank becomes "+"; every byte below 0x20 or above 0x7E and each of @&;:<>=?"'/\!#%+
// becomes "%xx" in lower-case hex; every other byte stays.
std::string FormUrlEscape(const std::string& value);

struct SplitURL
{
    // The URL without "user:password@"; the query and fragment are kept, so the request goes
    // where the caller meant.
    std::string url;
    std::string user;
    std::string password;
    bool hasCredentials = false;
};
// Credentials sit between "scheme://" and the host, before the first '/', '?' or '#'.
SplitURL SplitCredentialsFromURL(const std::string& url);
