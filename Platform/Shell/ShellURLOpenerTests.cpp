// The addresses a script opens: which are handed on, what is said when they cannot be opened, and
// the desktop's opener started with the address as its one argument, no shell between.
#include "Platform/Shell/ShellURLOpener.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Shell/PlatformServices.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"

namespace
{
std::vector<std::string> g_Handed;
bool g_Answer = true;
bool Recording(const std::string& url)
{
    g_Handed.push_back(url);
    return g_Answer;
}

class URLOpenerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Before = SetURLOpener(nullptr);
        ResetURLOpenerNotesForTests();
        g_Handed.clear();
        g_Answer = true;
    }
    void TearDown() override
    {
        SetURLOpener(m_Before);
        ResetURLOpenerNotesForTests();
    }
    URLOpener m_Before = nullptr;
};

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
} // namespace

TEST(URLOpenableTest, OnlyWebAndMailAddressesOfPrintableTextAreHandedOn)
{
    const struct
    {
        std::string url;
        bool openable;
    } cases[] = {
        {"https://velto.example/golf/review", true},
        {"http://example.com", true},
        {"HTTPS://Example.com/a?b=c#d", true},
        {"mailto:golf@example.com", true},
        {"", false},
        {"https://", false},
        {"http:///etc/passwd", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com", false},
        {"--help", false},
        {" https://example.com", false},
        {"https://example.com/a b", false},
        {"https://example.com/\n", false},
        {"https://example.com/\x7f", false},
        {"https://example.com/\xc3\xa9", false},
        {"https://example.com/" + std::string(2028, 'a'), true},
        {"https://example.com/" + std::string(2029, 'a'), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsOpenableURL(c.url), c.openable) << c.url;
}

TEST_F(URLOpenerTest, AnOpenableAddressGoesToTheOpenerAndTheRestAreNamedWithoutCredentials)
{
    SetURLOpener(&Recording);
    TestConsoleCapture capture;
    ClearOpenedURLs();
    OpenURL("https://example.com/golf");
    OpenURL("x\"; touch /tmp/velto-openurl-ran; \"");
    OpenURL("https://user:secret@example.com/a b");
    OpenURL(nullptr);
    EXPECT_EQ(g_Handed, std::vector<std::string>{"https://example.com/golf"});
    // Every request is still recorded.
    EXPECT_EQ(GetOpenedURLs().size(), 4u);
    EXPECT_EQ(capture.CountContaining("is not opened: only http, https and mailto addresses are"), 3);
    EXPECT_TRUE(capture.Contains("The address 'https://example.com/a b' is not opened")) << capture.Text();
    EXPECT_FALSE(capture.Contains("secret"));
    ClearOpenedURLs();
}

TEST_F(URLOpenerTest, WithoutAnOpenerOrWithOneThatFailsItIsSaidOnce)
{
    {
        TestConsoleCapture capture;
        OpenURLWithOpener("https://example.com/a");
        OpenURLWithOpener("https://example.com/b");
        EXPECT_EQ(capture.CountContaining("is not opened: a run without a window opens no addresses"), 1) << capture.Text();
    }
    g_Answer = false;
    SetURLOpener(&Recording);
    TestConsoleCapture capture;
    OpenURLWithOpener("https://example.com/c");
    OpenURLWithOpener("https://example.com/d");
    EXPECT_EQ(g_Handed.size(), 2u);
    EXPECT_EQ(capture.CountContaining("cannot be opened: no desktop opener (xdg-open) could be started"), 1) << capture.Text();
}

// A stand-in xdg-open on PATH writes what it was given: the address arrives whole as the one
// argument (the shell's own characters in it do nothing), and the player's files stay its own.
TEST_F(URLOpenerTest, TheDesktopOpenerTakesTheAddressAsItsOneArgument)
{
    char pattern[] = "/tmp/velto-opener-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    const std::string opener = folder + "/xdg-open";
    std::ofstream(opener) << "#!/bin/sh\n"
                             "{ echo \"$#\"; echo \"$1\"; for f in /proc/$$/fd/*; do echo \"${f##*/}\"; done; } > \"${0%/*}/args.tmp\"\n"
                             "mv \"${0%/*}/args.tmp\" \"${0%/*}/args\"\n";
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    const std::string oldPath = path ? path : "";
    setenv("PATH", (folder + ":/usr/bin:/bin").c_str(), 1);
    // A file of the player's, open without close-on-exec, on a number of its own.
    const int file = open((folder + "/held").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(file, 0);
    ASSERT_EQ(dup2(file, 77), 77);

    const std::string url = "https://example.org/$(touch${IFS}" + folder + "/ran)';`touch${IFS}" + folder + "/ran`";
    EXPECT_TRUE(OpenURLOnDesktop(url));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(folder + "/args") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    close(77);
    close(file);
    const std::string args = ReadWhole(folder + "/args");
    EXPECT_EQ(args.rfind("1\n" + url + "\n", 0), 0u) << args;
    EXPECT_EQ(args.find("\n77\n"), std::string::npos) << "the player's file was passed on\n" << args;
    EXPECT_FALSE(std::filesystem::exists(folder + "/ran"));

    // No opener on PATH: nothing is started.
    setenv("PATH", (folder + "/none").c_str(), 1);
    EXPECT_FALSE(OpenURLOnDesktop("https://example.org/"));
    setenv("PATH", oldPath.c_str(), 1);
    std::filesystem::remove_all(folder);
}
