// The command lines of README.md's "Tests" section, each taken as far as a test can without
// building: a CTest selection and a test program's filter must find at least one test in the
// build folder this program runs from, and a script that builds must still be in the tree.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Tools/DoorsTable/TreeTestSupport.h"

namespace fs = std::filesystem;

namespace
{
// The body of a document's "## <heading>" section, up to the next heading of its level.
std::string SectionOf(const std::string& document, const std::string& heading)
{
    const std::string start = "\n## " + heading + "\n";
    const size_t begin = document.find(start);
    if (begin == std::string::npos)
        return "";
    const size_t end = document.find("\n## ", begin + start.size() - 1);
    return document.substr(begin + start.size(), end == std::string::npos ? std::string::npos : end - begin - start.size());
}

// The lines of a text's fenced blocks, continuation lines joined.
std::vector<std::string> FencedLines(const std::string& text)
{
    std::istringstream lines(text);
    std::vector<std::string> out;
    bool fenced = false, continued = false;
    for (std::string line; std::getline(lines, line);)
    {
        if (line.starts_with("```"))
        {
            fenced = !fenced;
            continued = false;
            continue;
        }
        if (!fenced)
            continue;
        const bool continues = line.ends_with("\\");
        if (continues)
            line.pop_back();
        if (continued)
            out.back() += " " + line;
        else
            out.push_back(line);
        continued = continues;
    }
    return out;
}

// A command line split as the shell splits it: quotes and backslashes, a comment from an unquoted
// "#" that starts a word. False for what one command cannot hold here (pipes, lists, redirections,
// substitutions, an open quote).
bool ShellWords(const std::string& line, std::vector<std::string>& words)
{
    words.clear();
    std::string word;
    bool inWord = false;
    for (size_t i = 0; i < line.size(); ++i)
    {
        const char c = line[i];
        if (c == ' ' || c == '\t')
        {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
            continue;
        }
        if (c == '#' && !inWord)
            break;
        if (c == '|' || c == '&' || c == ';' || c == '<' || c == '>' || c == '`' || c == '$' || c == '(' || c == ')')
            return false;
        inWord = true;
        if (c == '\\')
        {
            if (++i == line.size())
                return false;
            word += line[i];
        }
        else if (c == '\'')
        {
            const size_t close = line.find('\'', i + 1);
            if (close == std::string::npos)
                return false;
            word += line.substr(i + 1, close - i - 1);
            i = close;
        }
        else if (c == '"')
        {
            for (++i; i < line.size() && line[i] != '"'; ++i)
            {
                if (line[i] == '$' || line[i] == '`')
                    return false;
                if (line[i] == '\\' && i + 1 < line.size() && std::string("\"\\$`").find(line[i + 1]) != std::string::npos)
                    ++i;
                word += line[i];
            }
            if (i == line.size())
                return false;
        }
        else
            word += c;
    }
    if (inWord)
        words.push_back(word);
    return true;
}

enum CommandKind
{
    kNoCommand,   // a blank or comment line
    kCTest,       // a CTest selection: listed with -N
    kTestProgram, // a test program of the build: listed with --gtest_list_tests
    kBuildScript, // a script of the tree that builds (test.sh, the sanitizer runs): not run
    kUnknown,     // nothing this test knows how to check
};

struct Command
{
    CommandKind kind = kNoCommand;
    std::vector<std::string> environment; // NAME=value words before the program
    std::string program;
    std::vector<std::string> arguments;
};

bool IsAssignment(const std::string& word)
{
    static const std::regex kAssignment(R"(^[A-Za-z_][A-Za-z0-9_]*=.*)");
    return std::regex_match(word, kAssignment);
}

Command ReadCommand(const std::string& line)
{
    Command command;
    std::vector<std::string> words;
    if (!ShellWords(line, words))
    {
        command.kind = kUnknown;
        command.program = line;
        return command;
    }
    size_t i = 0;
    while (i < words.size() && IsAssignment(words[i]))
        command.environment.push_back(words[i++]);
    if (i == words.size())
    {
        command.kind = command.environment.empty() ? kNoCommand : kUnknown;
        return command;
    }
    command.program = words[i];
    command.arguments.assign(words.begin() + long(i) + 1, words.end());
    const std::string name = fs::path(command.program).filename().string();
    if (command.program == "ctest")
        command.kind = kCTest;
    else if (command.program.starts_with("build/") && name.ends_with("_tests"))
        command.kind = kTestProgram;
    else if (command.program.find('/') != std::string::npos && name.ends_with(".sh"))
        command.kind = kBuildScript;
    else
        command.kind = kUnknown;
    return command;
}

std::string Quoted(const std::string& word)
{
    std::string out = "'";
    for (char c : word)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs the words through the shell with stderr joined to stdout; false when it does not exit 0.
bool Run(const std::vector<std::string>& environment, const std::vector<std::string>& words, std::string& output)
{
    std::string line = "env";
    for (const std::string& assignment : environment)
        line += " " + Quoted(assignment);
    for (const std::string& word : words)
        line += " " + Quoted(word);
    line += " 2>&1";
    output.clear();
    FILE* pipe = popen(line.c_str(), "r");
    if (pipe == nullptr)
        return false;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    return pclose(pipe) == 0;
}

// The "build" folder of a README line is the build folder this test runs from.
std::string InBuild(const std::string& path)
{
    if (path == "build")
        return g_BuildRoot.string();
    if (path.starts_with("build/"))
        return (g_BuildRoot / path.substr(6)).string();
    return path;
}

// The tests in a CTest listing ("  Test  #12: Name"), the placeholders of unbuilt programs apart.
int CountCTests(const std::string& output)
{
    static const std::regex kTest(R"(^\s*Test\s+#\d+: (\S+))");
    int count = 0;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
    {
        std::smatch match;
        if (std::regex_search(line, match, kTest) && !match[1].str().ends_with("_NOT_BUILT"))
            ++count;
    }
    return count;
}

// The tests of a --gtest_list_tests listing: the indented lines under a suite's "Name." line (the
// program's own log lines apart).
int CountListedTests(const std::string& output)
{
    static const std::regex kSuite(R"(^[A-Za-z_][\w/]*\.(\s.*)?$)");
    std::istringstream lines(output);
    int count = 0;
    bool inSuite = false;
    for (std::string line; std::getline(lines, line);)
    {
        if (!line.starts_with(" "))
            inSuite = std::regex_match(line, kSuite);
        else if (inSuite && line.starts_with("  ") && line.find_first_not_of(' ') != std::string::npos)
            ++count;
    }
    return count;
}

// ctest -N over a folder of the build from a scratch folder that includes it: CTest writes its
// Testing/Temporary logs into the folder it is given, and the build's own are the running suite's.
bool ListCTests(const std::vector<std::string>& environment, const fs::path& folder,
                const std::vector<std::string>& arguments, std::string& output)
{
    std::string pattern = (fs::temp_directory_path() / "velto-readme-ctest-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
    {
        output = "no scratch folder could be made";
        return false;
    }
    const fs::path scratch = pattern;
    {
        std::ofstream list(scratch / "CTestTestfile.cmake");
        list << "subdirs([==[" << fs::absolute(folder).string() << "]==])\n";
    }
    std::vector<std::string> words = {"ctest", "--test-dir", scratch.string(), "-N"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    const bool ran = Run(environment, words, output);
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    return ran;
}

// Each check answers why the line fails, empty when it selects a test.
std::string CheckCTest(const Command& command)
{
    std::vector<std::string> arguments;
    std::string folder;
    for (size_t i = 0; i < command.arguments.size(); ++i)
    {
        if (command.arguments[i] == "--test-dir" && i + 1 < command.arguments.size())
            folder = command.arguments[++i];
        else
            arguments.push_back(command.arguments[i]);
    }
    if (folder != "build" && !folder.starts_with("build/"))
        return "selects in no folder of the build folder \"build\" (--test-dir build)";
    std::string output;
    if (!ListCTests(command.environment, InBuild(folder), arguments, output))
        return "ctest -N failed:\n" + output;
    return CountCTests(output) > 0 ? "" : "selects no built test in " + g_BuildRoot.string();
}

std::string CheckTestProgram(const Command& command)
{
    const fs::path program = InBuild(command.program);
    if (!fs::exists(program))
        return "no such test program in " + g_BuildRoot.string() + " (the whole tree is built before this test runs)";
    std::vector<std::string> words = {program.string()};
    words.insert(words.end(), command.arguments.begin(), command.arguments.end());
    words.push_back("--gtest_list_tests");
    std::string output;
    if (!Run(command.environment, words, output))
        return "listing its tests failed:\n" + output;
    return CountListedTests(output) > 0 ? "" : "its filter selects no test";
}

std::string CheckBuildScript(const Command& command)
{
    struct stat info;
    const fs::path script = g_TreeRoot / command.program;
    if (stat(script.c_str(), &info) != 0)
        return "no such script in the tree";
    if (!(info.st_mode & S_IXUSR))
        return "the script is not executable";
    return "";
}

TEST(ReadmeCommandsTest, EveryTestsCommandLineRunsATest)
{
    const std::string section = SectionOf(ReadFile(g_TreeRoot / "README.md"), "Tests");
    ASSERT_FALSE(section.empty()) << "README.md has no \"Tests\" section";
    ASSERT_TRUE(fs::exists(g_BuildRoot / "CTestTestfile.cmake")) << g_BuildRoot << " is no configured build folder";
    int checked = 0;
    for (const std::string& line : FencedLines(section))
    {
        const Command command = ReadCommand(line);
        std::string failure;
        switch (command.kind)
        {
        case kNoCommand:
            continue;
        case kCTest:
            failure = CheckCTest(command);
            break;
        case kTestProgram:
            failure = CheckTestProgram(command);
            break;
        case kBuildScript:
            failure = CheckBuildScript(command);
            break;
        case kUnknown:
            failure = "is no command line this test can check (a ctest selection, a build/…_tests program or a "
                      "script of the tree)";
            break;
        }
        ++checked;
        EXPECT_EQ("", failure) << "README.md's \"Tests\" line `" << line << "`";
    }
    EXPECT_GT(checked, 0) << "README.md's \"Tests\" section has no command lines";
}

// How a line is read: its words, and the kind of command they make.
TEST(ReadmeCommandsTest, LinesAreReadAsTheShellReadsThem)
{
    using Words = std::vector<std::string>;
    struct Case
    {
        const char* line;
        bool readable;
        Words words;
    };
    const Case cases[] = {
        {"ctest --test-dir build -R 'Sound\\.' # tests by name", true, {"ctest", "--test-dir", "build", "-R", "Sound\\."}},
        {"x --gtest_filter=\"A.*\" a\\ b it's#not", false, {}},
        {"x --gtest_filter=\"A.*\" a\\ b c#d", true, {"x", "--gtest_filter=A.*", "a b", "c#d"}},
        {"  # a comment alone", true, {}},
        {"ctest -N | grep Total", false, {}},
        {"x > out", false, {}},
        {"echo \"$HOME\"", false, {}},
    };
    for (const Case& c : cases)
    {
        Words words;
        EXPECT_EQ(c.readable, ShellWords(c.line, words)) << c.line;
        if (c.readable)
        {
            EXPECT_EQ(c.words, words) << c.line;
        }
    }

    struct Kind
    {
        const char* line;
        CommandKind kind;
    };
    const Kind kinds[] = {
        {"ctest --test-dir build -L fuzz", kCTest},
        {"VELTO_ALLOW_NO_GL=1 build/Runtime/Audio/velto_audio_tests --gtest_filter='A.*'", kTestProgram},
        {"./test.sh", kBuildScript},
        {"BUILD_DIR=build-asan scripts/asan.sh", kBuildScript},
        {"build/bin/velto-player -headless", kUnknown},
        {"cmake --build build", kUnknown},
        {"A=1", kUnknown},
        {"", kNoCommand},
    };
    for (const Kind& k : kinds)
        EXPECT_EQ(k.kind, ReadCommand(k.line).kind) << k.line;
    EXPECT_EQ(2, CountListedTests("log line\n  indented log\nAudioSourceTest.\n  Plays\n  Stops\n"));
    EXPECT_EQ(0, CountListedTests("Running main() from gmock_main.cc\n"));
    EXPECT_EQ(1, CountListedTests("Typed/0.  # TypeParam = int\n  Works\n"));
    const Command program = ReadCommand(kinds[1].line);
    EXPECT_EQ(Words{"VELTO_ALLOW_NO_GL=1"}, program.environment);
    EXPECT_EQ(Words{"--gtest_filter=A.*"}, program.arguments);
}

TEST(ReadmeCommandsTest, SectionsAndBlocksAreFoundByTheirFences)
{
    const std::string document = "# Title\n\n## Tests\n\ntext\n```sh\na \\\n  b\nc\n```\nnot `d`\n```\ne\n```\n"
                                 "### Sub\n```\nf\n```\n## Next\n```\ng\n```\n";
    EXPECT_EQ((std::vector<std::string>{"a    b", "c", "e", "f"}), FencedLines(SectionOf(document, "Tests")));
    EXPECT_EQ("", SectionOf(document, "Missing"));
    EXPECT_EQ((std::vector<std::string>{"g"}), FencedLines(SectionOf(document, "Next")));
}
} // namespace
