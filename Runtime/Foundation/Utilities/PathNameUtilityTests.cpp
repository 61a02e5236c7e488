// Tests of the path helpers: joining, extensions, splitting, Windows prefixes and normalising.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Foundation/Utilities/PathNameUtility.h"

TEST(PathNameUtility, JoinPathPutsOneSlashBetween)
{
    struct Case { const char* a; const char* b; const char* joined; };
    const Case cases[] = {
        { "", "b", "b" },
        { "a", "", "a" },
        { "a", "b", "a/b" },
        { "a/", "/b", "a/b" },
        { "a/", "b", "a/b" },
        { "a", "/b", "a/b" },
        { "x//", "/y", "x//y" }, // only one '/' is dropped
        { "a\\", "b", "a\\/b" },
        { "/", "/", "/" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.joined, JoinPath(c.a, c.b)) << c.a << " + " << c.b;
}

TEST(PathNameUtility, ExtensionsBelongToTheLastComponent)
{
    struct Case { const char* path; const char* extension; const char* removed; };
    const Case cases[] = {
        { "dir.d/file", "", "dir.d/file" },
        { "file.tar.gz", "gz", "file.tar" },
        { "a.b.c", "c", "a.b" },
        { "name.", "", "name" },
        { "dir/name.txt", "txt", "dir/name" },
        { "", "", "" },
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.extension, GetExtension(c.path)) << c.path;
        EXPECT_EQ(c.removed, RemoveExtension(c.path)) << c.path;
    }
    EXPECT_EQ("a/b.txt", AppendExtension("a/b", "txt"));
    EXPECT_EQ("a/b", AppendExtension("a/b", ""));
}

TEST(PathNameUtility, ParentAndFileName)
{
    EXPECT_EQ("", GetParentPath("name"));
    EXPECT_EQ("a/b", GetParentPath("a/b/c"));
    EXPECT_EQ("", GetParentPath("/root"));
    EXPECT_EQ("c", GetFileName("a/b/c"));
    EXPECT_EQ("", GetFileName("a/b/"));
    EXPECT_EQ("name", GetFileName("name"));
}

TEST(PathNameUtility, SplitsComponentsAndDropsLeadingSlash)
{
    const char* path = "/a//b/";
    EXPECT_EQ((std::vector<std::string> { "a", "b" }), SplitPathComponents(path, std::strlen(path), '/'));
    EXPECT_EQ((std::vector<std::string> { "x" }), SplitPathComponents("x/yz", 2, '/'));
    EXPECT_TRUE(SplitPathComponents("///", 3, '/').empty());

    EXPECT_EQ("a/b", DropLeadingSlash("/a/b"));
    EXPECT_EQ("/", DropLeadingSlash("/"));
    EXPECT_EQ("//net", DropLeadingSlash("//net"));
    EXPECT_EQ("a", DropLeadingSlash("a"));

    char windows[] = "C:\\dir\\file.txt";
    BackslashesToSlashes(windows);
    EXPECT_STREQ("C:/dir/file.txt", windows);
}

TEST(PathNameUtility, StripsWindowsPrefixes)
{
    struct Case { const char* path; const char* stripped; };
    const Case cases[] = {
        { "\\\\?\\UNC\\server\\share\\dir\\f", "/dir/f" },
        { "//?/C:/dir/f", "/dir/f" },
        { "//./C:/dir", "/dir" },
        { "//server/share/dir/f", "/dir/f" },
        { "//server", "//server" }, // no further '/', nothing removed
        { "C:\\dir\\f", "/dir/f" },
        { "C:dir", "dir" },
        { "/plain/path", "/plain/path" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.stripped, StripWindowsPathPrefix(c.path)) << c.path;
}

TEST(PathNameUtility, NormalizePathResolvesDotsAndDoubledSlashes)
{
    struct Case { const char* path; bool relative; const char* normalized; };
    const Case cases[] = {
        { "a/./b/../c", true, "a/c" },
        { "../x", true, "x" },
        { "/a/b/", true, "a/b/" },
        { "/a/b/..", false, "/a" },
        { "../a", false, "../a" },
        { "../../a", false, "a" }, // the second ".." removes the first
        { "a/../../b", false, "../b" },
        { "a/../../b", true, "b" },
        { "/a///b//c", false, "/a/b/c" },
        { "//server/share//x", false, "/x" }, // a leading "//" names a server and share
        { "a/..", false, "" },
        { "", false, "" },
        { "C:\\Data\\.\\file", false, "/Data/file" },
        { "./a/", false, "a/" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.normalized, NormalizePath(c.path, c.relative)) << c.path << (c.relative ? " relative" : "");
}

TEST(PathNameUtility, SkipPathPrefixAnchoredOrAnywhere)
{
    const char* path = "mem://data/file";
    EXPECT_STREQ("data/file", SkipPathPrefix(path, "mem:", 4, true));
    EXPECT_STREQ("mem://data/file", SkipPathPrefix(path, "data", 4, true));
    EXPECT_STREQ("file", SkipPathPrefix(path, "data", 4, false));
    EXPECT_STREQ("mem://data/file", SkipPathPrefix(path, "none", 4, false));
    EXPECT_STREQ("x", SkipPathPrefix("//x", "", 0, true));
    // A prefix shorter than its count stops at the end of the path.
    EXPECT_STREQ("", SkipPathPrefix("ab", "ab", 5, true));
}
