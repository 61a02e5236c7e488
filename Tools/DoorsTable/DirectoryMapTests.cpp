// The directory map of docs/ARCHITECTURE.md against the tree: every folder whose CMakeLists.txt
// makes a library has an entry, and every file an entry names is still in that entry's folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "Tools/DoorsTable/TreeTestSupport.h"

namespace fs = std::filesystem;

namespace
{
// The scan covers these folders alone; a library elsewhere in the tree is not asked for an entry.
const char* const kTopFolders[] = {"Runtime", "Platform", "Classes", "ScriptApi", "UI", "Game",
                                   "ImageEffects", "PathTerrain", "Tools"};

// Folder (relative, generic form) -> its library's name.
std::map<std::string, std::string> LibraryFolders()
{
    // Group 2 is the library's name. The \s* also accepts a name written on the line after the
    // bracket.
    static const std::regex kLibrary(R"((velto_library|add_library)\(\s*(\w+))");
    std::map<std::string, std::string> folders;
    for (const char* top : kTopFolders)
    {
        const fs::path start = g_TreeRoot / top;
        if (!fs::exists(start))
            continue;
        std::vector<fs::path> lists = {start / "CMakeLists.txt"};
        for (auto it = fs::recursive_directory_iterator(start); it != fs::recursive_directory_iterator(); ++it)
        {
            if (it->is_directory() && it->path().filename() == "fuzz")
            {
                // Keeps the walk from entering the fuzz folder; continue alone would skip only the
                // folder's own item.
                it.disable_recursion_pending();
                continue;
            }
            if (it->path().filename() == "CMakeLists.txt")
                lists.push_back(it->path());
        }
        for (const fs::path& list : lists)
        {
            if (!fs::exists(list))
                continue;
            std::smatch match;
            const std::string text = ReadFile(list);
            // Only the first library call in a list counts, so a folder has one name here. A list
            // that makes no library adds nothing.
            if (std::regex_search(text, match, kLibrary))
                folders[fs::relative(list.parent_path(), g_TreeRoot).generic_string()] = match[2];
        }
    }
    return folders;
}

// Folder -> the text of its entry in the map.
std::map<std::string, std::string> MapEntries()
{
    const std::string document = ReadFile(g_TreeRoot / "docs/ARCHITECTURE.md");
    const size_t begin = document.find("\n## Directories\n");
    // A fatal ASSERT cannot be used in a function that returns a value, so the failure is recorded
    // here and an empty map returned below.
    EXPECT_NE(begin, std::string::npos) << "the architecture document has no directory map";
    std::map<std::string, std::string> entries;
    if (begin == std::string::npos)
        return entries;
    // The search starts one past begin because the section's own heading would match at begin. If
    // this is the last section, end is npos and substr stops at the document's end.
    const size_t end = document.find("\n## ", begin + 1);
    std::istringstream lines(document.substr(begin, end - begin));
    for (std::string line; std::getline(lines, line);)
    {
        if (!line.starts_with("- `"))
            continue;
        // Position 3 is just past "- `", so the key is the text up to the next backtick. An entry
        // is one line: continuation lines are not read.
        const size_t close = line.find('`', 3);
        if (close != std::string::npos)
            entries[line.substr(3, close - 3)] = line;
    }
    return entries;
}

TEST(DirectoryMapTest, EveryLibraryFolderHasAnEntry)
{
    const auto folders = LibraryFolders();
    // Without this check a wrong tree root would give an empty scan, and the loop below would pass
    // having compared nothing.
    ASSERT_TRUE(folders.count("Runtime/Foundation")) << "the scan finds no library folders";
    const auto entries = MapEntries();
    for (const auto& [folder, library] : folders)
    {
        auto entry = entries.find(folder);
        if (entry == entries.end())
        {
            ADD_FAILURE() << folder << " (" << library << ") has no entry in the directory map";
            continue;
        }
        // The backticks are part of the search, so a longer name that merely contains this one
        // does not count.
        EXPECT_NE(entry->second.find("`" + library + "`"), std::string::npos)
            << "the entry of " << folder << " does not name its library " << library;
    }
}

TEST(DirectoryMapTest, EveryFileAnEntryNamesIsInItsFolder)
{
    static const std::regex kFile(R"(`([\w/.-]+\.(?:cpp|h|md|input|tsv|py|cmake|sh))`)");
    for (const auto& [folder, entry] : MapEntries())
    {
        const fs::path base = g_TreeRoot / folder;
        // Entries whose key is not a folder in the tree are passed over, not failed.
        if (!fs::is_directory(base))
            continue;
        for (std::sregex_iterator it(entry.begin(), entry.end(), kFile), end; it != end; ++it)
        {
            const std::string name = (*it)[1];
            // Names under docs/ are taken from the tree's root, others from the entry's folder.
            if (name.starts_with("docs/") ? fs::exists(g_TreeRoot / name) : fs::exists(base / name))
                continue;
            bool found = false;
            // Otherwise the bare file name may match at any depth below the folder, so an entry
            // can name a file in a subfolder without its path.
            for (const auto& file : fs::recursive_directory_iterator(base))
                if (file.path().filename() == fs::path(name).filename())
                {
                    found = true;
                    break;
                }
            EXPECT_TRUE(found) << "the entry of " << folder << " names " << name << ", which is not in it";
        }
    }
}
} // namespace

int main(int argc, char** argv)
{
    // Must come first: it removes GoogleTest's own flags from argv, leaving the tree root and the
    // build folder as arguments 1 and 2.
    testing::InitGoogleTest(&argc, argv);
    g_TreeRoot = argc > 1 ? fs::path(argv[1]) : fs::current_path();
    g_BuildRoot = argc > 2 ? fs::path(argv[2]) : g_TreeRoot / "build";
    return RUN_ALL_TESTS();
}
