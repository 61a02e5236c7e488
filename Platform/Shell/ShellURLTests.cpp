// Shell: the form escape and the credential split.
#include <gtest/gtest.h>

#include "Platform/Shell/ShellURL.h"

namespace
{
TEST(ShellURLTest, FormEscapeTurnsBlanksAndReservedBytesIntoCodes)
{
    EXPECT_EQ(FormUrlEscape("a b"), "a+b");
    EXPECT_EQ(FormUrlEscape("@&;:<>=?\"'/\\!#%+"), "%40%26%3b%3a%3c%3e%3d%3f%22%27%2f%5c%21%23%25%2b");
    EXPECT_EQ(FormUrlEscape(std::string("\x01\x1f\x7f\xff", 4)), "%01%1f%7f%ff");
    EXPECT_EQ(FormUrlEscape("Az09-_.~*()$,[]"), "Az09-_.~*()$,[]");
    EXPECT_EQ(FormUrlEscape(std::string("a\0b", 3)), "a%00b");
}

TEST(ShellURLTest, CredentialsLeaveTheURLAndTheQueryStays)
{
    struct Case
    {
        const char* url;
        const char* rest;
        const char* user;
        const char* password;
        bool credentials;
    };
    const Case cases[] = {
        {"http://me:pw@host:8080/p/a?q=1#f", "http://host:8080/p/a?q=1#f", "me", "pw", true},
        {"http://me@host", "http://host", "me", "", true},
        {"http://host/a@b", "http://host/a@b", "", "", false},
        {"http://host?x=a@b", "http://host?x=a@b", "", "", false},
        {"http://a:b@c@host/", "http://host/", "a", "b@c", true},
        {"mailto:x@y", "mailto:x@y", "", "", false},
        {"http://@host", "http://host", "", "", true},
    };
    for (const Case& c : cases)
    {
        SplitURL split = SplitCredentialsFromURL(c.url);
        EXPECT_EQ(split.url, c.rest) << c.url;
        EXPECT_EQ(split.user, c.user) << c.url;
        EXPECT_EQ(split.password, c.password) << c.url;
        EXPECT_EQ(split.hasCredentials, c.credentials) << c.url;
    }
}
} // namespace
