// Every path README.md and docs/*.md write in backticks against the tracked files: a file or folder
// a document names must still be in the tree, so a move or a rename is caught with its docs.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Tools/DoorsTable/TreeTestSupport.h"

namespace fs = std::filesystem;

namespace
{
struct Tree
{
    std::set<std::string> files;   // relative, generic form
    std::set<std::string> folders; // every folder that holds a tracked file
    std::set<std::string> names;   // the files' own names
};

void AddFile(Tree& tree, const std::string& file)
{
    tree.files.insert(file);
    tree.names.insert(fs::path(file).filename().string());
    for (fs::path folder = fs::path(file).parent_path(); !folder.empty(); folder = folder.parent_path())
        tree.folders.insert(folder.generic_string());
}

// The tracked files when the tree is a git checkout, else every file outside the build folders.
Tree TrackedTree()
{
    Tree tree;
    const std::string command = "git -C '" + g_TreeRoot.string() + "' ls-files 2>/dev/null";
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char line[4096];
        while (fgets(line, sizeof line, pipe))
        {
            std::string file = line;
            while (!file.empty() && (file.back() == '\n' || file.back() == '\r'))
                file.pop_back();
            if (!file.empty())
                AddFile(tree, file);
        }
        pclose(pipe);
    }
    if (!tree.files.empty())
        return tree;
    for (auto it = fs::recursive_directory_iterator(g_TreeRoot); it != fs::recursive_directory_iterator(); ++it)
    {
        const std::string name = it->path().filename().string();
        if (it->is_directory() && (name == ".git" || name.starts_with("build")))
        {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file())
            AddFile(tree, fs::relative(it->path(), g_TreeRoot).generic_string());
    }
    return tree;
}

// The documents' text outside fenced blocks (those hold commands and their output, not references).
std::string ProseOf(const std::string& document)
{
    std::istringstream lines(document);
    std::string prose;
    bool fenced = false;
    for (std::string line; std::getline(lines, line);)
    {
        if (line.starts_with("```"))
        {
            fenced = !fenced;
            continue;
        }
        if (!fenced)
            prose += line + "\n";
    }
    return prose;
}

bool HasCheckedExtension(const std::string& token)
{
    // No ".c": the project is C++, and a C file a document names is an outside library's.
    static const std::regex kExtension(R"(\.(cpp|h|md|sh|cmake|input|py|tsv|txt)$)");
    return std::regex_search(token, kExtension);
}

bool IsTopFolder(const Tree& tree, const std::string& token)
{
    const size_t slash = token.find('/');
    return slash != std::string::npos && slash > 0 && tree.folders.count(token.substr(0, slash));
}

// The paths a word of a backticked span names, cleaned ("Unit.h/.cpp" names both), or none.
std::vector<std::string> PathWords(const Tree& tree, std::string word)
{
    if (word.starts_with("./"))
        word = word.substr(2);
    while (!word.empty() && (word.back() == ',' || word.back() == '.' || word.back() == ';'))
        word.pop_back();
    static const std::regex kPathChars(R"(^[A-Za-z0-9_][A-Za-z0-9_.\-/]*$)");
    if (!std::regex_match(word, kPathChars) || word.starts_with("build") || word.find("..") != std::string::npos)
        return {};
    if (word.ends_with(".h/.cpp"))
    {
        const std::string stem = word.substr(0, word.size() - 7);
        return {stem + ".h", stem + ".cpp"};
    }
    if (HasCheckedExtension(word) || IsTopFolder(tree, word) || (word.size() > 1 && word.back() == '/'))
        return {word};
    return {};
}

bool Resolves(const Tree& tree, std::string path)
{
    const bool folder = path.back() == '/';
    if (folder)
        path.pop_back();
    if (tree.files.count(path) || tree.folders.count(path))
        return true;
    // A name alone, or a path written from inside its library's folder.
    if (path.find('/') == std::string::npos && !folder && tree.names.count(path))
        return true;
    const std::string tail = "/" + path;
    for (const std::string& known : folder ? tree.folders : tree.files)
        if (known.ends_with(tail))
            return true;
    if (!folder)
        for (const std::string& known : tree.folders)
            if (known.ends_with(tail))
                return true;
    // The system headers the documents name (the libraries the engine calls).
    return fs::exists("/usr/include/" + path) || fs::exists("/usr/include/x86_64-linux-gnu/" + path);
}

std::vector<fs::path> Documents()
{
    std::vector<fs::path> documents = {g_TreeRoot / "README.md"};
    for (const auto& entry : fs::directory_iterator(g_TreeRoot / "docs"))
        if (entry.path().extension() == ".md")
            documents.push_back(entry.path());
    return documents;
}

TEST(DocPathsTest, EveryPathADocumentNamesIsInTheTree)
{
    const Tree tree = TrackedTree();
    ASSERT_TRUE(tree.files.count("README.md")) << "the scan finds no tracked files under " << g_TreeRoot;
    static const std::regex kSpan("`([^`\n]+)`");
    int checked = 0;
    for (const fs::path& document : Documents())
    {
        const std::string prose = ProseOf(ReadFile(document));
        for (std::sregex_iterator it(prose.begin(), prose.end(), kSpan), end; it != end; ++it)
        {
            std::istringstream words((*it)[1].str());
            for (std::string word; words >> word;)
                for (const std::string& path : PathWords(tree, word))
                {
                    ++checked;
                    EXPECT_TRUE(Resolves(tree, path))
                        << fs::relative(document, g_TreeRoot).generic_string() << " names `" << path
                        << "`, which is no tracked file or folder";
                }
        }
    }
    EXPECT_GT(checked, 100) << "the documents' paths were not found";
}

// The reading of a span's words: what counts as a path and what resolves.
TEST(DocPathsTest, PathsAreReadFromWordsAndFoundByTheirEnds)
{
    Tree tree;
    AddFile(tree, "Runtime/IMGUIStyles/GUIStyle.h");
    AddFile(tree, "Runtime/Camera/Deferred/DeferredLightPass.cpp");
    using Words = std::vector<std::string>;
    EXPECT_EQ(PathWords(tree, "./Runtime/IMGUIStyles/GUIStyle.h,"), Words{"Runtime/IMGUIStyles/GUIStyle.h"});
    EXPECT_EQ(PathWords(tree, "Runtime/Camera"), Words{"Runtime/Camera"});
    EXPECT_EQ(PathWords(tree, "Deferred/"), Words{"Deferred/"});
    EXPECT_EQ(PathWords(tree, "GUIStyle.h/.cpp"), (Words{"GUIStyle.h", "GUIStyle.cpp"}));
    for (const char* other : {"build/bin/velto-player", "velto3d/<name>.tsv", "-headless", "kLoadSceneSingle",
                              ".cpp", "/usr/lib/x.h", "lp_fence.c"})
        EXPECT_TRUE(PathWords(tree, other).empty()) << other;
    EXPECT_TRUE(Resolves(tree, "GUIStyle.h"));
    EXPECT_TRUE(Resolves(tree, "Deferred/DeferredLightPass.cpp"));
    EXPECT_TRUE(Resolves(tree, "Deferred/"));
    EXPECT_TRUE(Resolves(tree, "Runtime/Camera"));
    EXPECT_FALSE(Resolves(tree, "Styles/GUIStyle.h"));
    EXPECT_FALSE(Resolves(tree, "Styles/"));
    EXPECT_FALSE(Resolves(tree, "Runtime/Styles"));
    EXPECT_FALSE(Resolves(tree, "GUISkin.h"));
}
} // namespace
