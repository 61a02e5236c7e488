// Font faces of dynamic fonts over FreeType: a font's own file, the faces its fallback fonts have
// loaded, the installed fonts by family name, the platform's fallback families and the built-in
// font, searched in that order for a face that has the character; glyph rendering into 8-bit
// coverage with synthetic bold and italic; ascent and line spacing.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Memory/STLAllocator.h"

namespace TextRenderingPrivate
{
class Font;

// A face key: family name, then FontStyle.
struct FontRef
{
    std::string family;
    int32_t style = 0;

    bool operator<(const FontRef& other) const
    {
        const int order = family.compare(other.family);
        return order != 0 ? order < 0 : style < other.style;
    }
};

// What one glyph rendering gives. The bitmap belongs to FreeType (or the conversion bitmap) and
// stays valid until the next rendering.
struct RenderedGlyph
{
    const uint8_t* bitmap = nullptr;
    uint32_t width = 0, rows = 0, pitch = 0;
    Rectf vert = Rectf(0, 0, 0, 0);
    float advance = 0.0f;
};

// What a run of renderings for one font last did to FreeType, so glyphs of one size and style
// look up the font's first face and set its size and transform once. Valid only while nothing
// else touches those faces (one caching call).
struct GlyphRenderState
{
    bool firstFound = false;
    int firstStyle = 0;
    FT_Face first = nullptr; // the face the font's first name has at firstStyle
    FT_Face sized = nullptr; // the face the size and transform below were set on
    int size = 0;
    FT_Matrix transform = {};
};

// The faces one font has opened, by key; an entry may hold no face (a platform face that failed
// to open, so it is not tried again).
class DynamicFontFace
{
public:
    DynamicFontFace() = default;
    DynamicFontFace(const DynamicFontFace&) = delete;
    DynamicFontFace& operator=(const DynamicFontFace&) = delete;
    ~DynamicFontFace() { Clear(); }

    // Closes every face.
    void Clear();
    bool Empty() const { return m_Faces.empty(); }
    size_t Size() const { return m_Faces.size(); }
    bool HasEntry(const FontRef& key) const { return m_Faces.count(key) != 0; }
    // The entry's face (null for an entry without one, or no entry).
    FT_Face GetFace(const FontRef& key) const;
    // Keeps face under key (a face already there is closed).
    void Store(const FontRef& key, FT_Face face);

    static bool GetAscentAndLineSpacing(DynamicFontFace& cache, const std::vector<std::string>& names, int size,
                                        const std::vector<PPtr<Font>>& fallbacks, float& ascent, float& lineSpacing);
    static FT_Face FindFace(DynamicFontFace& cache, const FontRef& key, const std::vector<PPtr<Font>>& fallbacks);
    static FT_Face FindFaceWithCharacter(DynamicFontFace& cache, const FontRef& key,
                                         const std::vector<PPtr<Font>>& fallbacks, uint32_t code);
    static FT_Face FindFaceForCharacter(DynamicFontFace& cache, const std::vector<std::string>& names,
                                        const std::vector<PPtr<Font>>& fallbacks, int style, uint32_t code);
    static FT_Face LoadOSFace(DynamicFontFace& cache, const FontRef& key);
    // False when nothing could be rendered; glyph keeps what the caller put in it then.
    static bool RenderGlyph(Font& font, uint32_t code, int size, int style, RenderedGlyph& glyph,
                            GlyphRenderState* state = nullptr);

private:
    std::map<FontRef, FT_Face, std::less<FontRef>, STLAllocator<std::pair<const FontRef, FT_Face>, MemoryLabel::Font>>
        m_Faces;
    // The library the faces were opened with; a later one means they were freed with it.
    uint32_t m_Generation = 0;
};

// The platform font files already examined, by key: (file, face index).
class OSFontTable
{
public:
    typedef std::pair<std::string, int32_t> FaceLocation;

    // Every scalable face of the file, once per file.
    void RegisterFontFile(const std::string& path);
    // A different location replaces a known key only under the style's canonical name.
    void Register(const FontRef& key, const FaceLocation& location, const std::string& styleName);
    const FaceLocation* Find(const FontRef& key) const;

private:
    std::map<FontRef, FaceLocation, std::less<FontRef>, STLAllocator<std::pair<const FontRef, FaceLocation>, MemoryLabel::Font>>
        m_Faces;
    std::set<std::string, std::less<std::string>, STLAllocator<std::string, MemoryLabel::Font>> m_ExaminedFiles;
};

// The process-wide table, made on first use.
OSFontTable& GetOSFontTable();
// "Arial" and the other desktop families, the platform's own fallback names, then "LastResort".
const std::vector<std::string>& GetOSFallbackFonts();
FT_Int32 GetFontRenderingModeLoadFlags(int mode);

// The process-wide FreeType library, its memory under the "Font" label; null when it failed.
FT_Library GetFreeTypeLibrary();
void InitFreeType();
bool CreateFreeTypeLibrary();
void DestroyFreeTypeLibrary();

// Opens the font's own file (its faces under its family name) and, when the ascent is unknown,
// computes ascent and line spacing.
void LoadFontFromMemory(Font& font);

// The platform's font file for a family, or "" (the shell's lookup).
std::string GetOSFontPath(const char* family, bool bold, bool italic);
} // namespace TextRenderingPrivate
