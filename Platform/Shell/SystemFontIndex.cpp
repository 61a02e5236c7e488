/*
 * Build walks a folder for font files, opens their faces with FreeType and keeps, for each pair of
 * family and style, the path of the face with the lowest score. Find answers from that map alone
 * and opens no file. GetSystemFontIndex builds one index over the system folder at its first call
 * and returns the same one afterwards.
 */
#include "Platform/Shell/SystemFontIndex.h"

#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

const char* const kSystemFontFolder = "/usr/share/fonts";

namespace
{
const char* const kCanonicalStyleNames[4] = {"Regular", "Bold", "Italic", "Bold Italic"};

bool IsFontFileName(const std::filesystem::path& path)
{
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return extension == ".ttf" || extension == ".otf" || extension == ".ttc" || extension == ".otc";
}

// Lower is better: the canonical style name first, then the weight nearest the style's, then
// the normal width, so a family's light or condensed faces never stand in for its plain one.
int ScoreFace(FT_Face face, int style)
{
    const std::string styleName = face->style_name ? face->style_name : "";
    // These defaults stand when the face has no OS/2 table or a zero in it, and add nothing to the
    // score.
    int weight = (style & 1) ? 700 : 400;
    int width = 5;
    if (const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)))
    {
        if (os2->usWeightClass != 0)
            weight = os2->usWeightClass;
        if (os2->usWidthClass != 0)
            width = os2->usWidthClass;
    }
    const int target = (style & 1) ? 700 : 400;
    // For the plain style, Regular at weight 400 and width 5 scores 0, the same at width 3 scores
    // 20, and Light at weight 300 scores 10000 + 100 = 10100.
    return (styleName == kCanonicalStyleNames[style] ? 0 : 10000) + std::abs(weight - target) + 10 * std::abs(width - 5);
}
} // namespace

void SystemFontIndex::Build(const std::string& folder)
{
    m_Faces.clear();
    std::error_code error;
    std::vector<std::string> files;
    // The error_code forms keep a missing folder from throwing; the list then stays empty.
    for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file(error) && IsFontFileName(it->path()))
            files.push_back(it->path().string());
    // On equal scores the first face stays, so sorting makes the choice independent of the order
    // in which the folder is listed.
    std::sort(files.begin(), files.end());

    FT_Library library = nullptr;
    if (files.empty() || FT_Init_FreeType(&library) != 0)
        return;
    for (const std::string& path : files)
        ForEachScalableFace(library, path, [&](FT_Face face, FT_Long) {
            const int style = ((face->style_flags & FT_STYLE_FLAG_BOLD) ? 1 : 0) | ((face->style_flags & FT_STYLE_FLAG_ITALIC) ? 2 : 0);
            const int score = ScoreFace(face, style);
            auto key = std::make_pair(std::string(face->family_name), style);
            auto found = m_Faces.find(key);
            // A collection is named by its file; the reader registers each face it holds.
            if (found == m_Faces.end() || score < found->second.score)
                m_Faces[key] = Candidate{path, score};
        });
    FT_Done_FreeType(library);
}

std::string SystemFontIndex::Find(const std::string& family, int style) const
{
    auto found = m_Faces.find(std::make_pair(family, style & 3));
    // A missing bold italic falls back to the plain face, not to bold or italic alone.
    if (found == m_Faces.end())
        found = m_Faces.find(std::make_pair(family, 0));
    return found == m_Faces.end() ? std::string() : found->second.path;
}

const SystemFontIndex& GetSystemFontIndex()
{
    // Never deleted, so the returned reference stays valid while the process exits.
    static SystemFontIndex* s_Index = [] {
        SystemFontIndex* index = new SystemFontIndex();
        index->Build(kSystemFontFolder);
        return index;
    }();
    return *s_Index;
}
