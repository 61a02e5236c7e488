// The installed system fonts by family and style: every scalable face of the font files below the
// folder Debian's font packages install into, read once with FreeType. Family names only ever
// select an indexed file; they are never joined into a path.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>
#include <string>
#include <utility>

class SystemFontIndex
{
public:
    // Reads every font file below folder (sub-folders included, in name order).
    void Build(const std::string& folder);
    // The file of (family, style bits: 1 bold, 2 italic); without that style, the family's plain
    // face; "" for a family the index does not know.
    std::string Find(const std::string& family, int style) const;
    size_t Size() const { return m_Faces.size(); }

private:
    struct Candidate
    {
        std::string path;
        int score;
    };
    std::map<std::pair<std::string, int>, Candidate> m_Faces;
};

// Calls visit(face, face index) for every scalable face with a family name in the font file,
// each opened with library and closed afterwards.
template<class Visit>
void ForEachScalableFace(FT_Library library, const std::string& path, Visit&& visit)
{
    FT_Long count = 1;
    for (FT_Long index = 0; index < count; ++index)
    {
        FT_Face face = nullptr;
        if (FT_New_Face(library, path.c_str(), index, &face) != 0)
            continue;
        count = face->num_faces;
        if (face->family_name && (face->face_flags & FT_FACE_FLAG_SCALABLE))
            visit(face, index);
        FT_Done_Face(face);
    }
}

// The folder the process-wide index reads.
extern const char* const kSystemFontFolder;
// The process-wide index, built on first use.
const SystemFontIndex& GetSystemFontIndex();
