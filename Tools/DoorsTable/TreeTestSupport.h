// What the tests of the documents against the tree share: the tree's root (the program's first
// argument, the working folder without one), the build folder (its second, the tree's "build"
// without one) and a file's text.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

inline std::filesystem::path g_TreeRoot;
inline std::filesystem::path g_BuildRoot;

inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
