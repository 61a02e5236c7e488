/*
 * Turns a character of a dynamic font into a coverage bitmap by finding a FreeType face that has
 * it, setting that face's size and transform, and loading the glyph. RenderGlyph asks
 * FindFaceForCharacter, which goes through FindFaceWithCharacter to FindFace; that answers from a
 * cache or lets LoadOSFace open an installed file known to the OSFontTable. The library, the
 * platform lists and the conversion bitmap are shared through g_FreeType, so InitFreeType must run
 * before a face can be opened. A generation number ties cached faces to the library that opened
 * them. LoadFontFromMemory supplies the ascent against which RenderGlyph places its quads.
 */
#include "Runtime/Text/DynamicFontFace.h"

#include FT_BITMAP_H
#include FT_MODULE_H

#include <cmath>

#include "Platform/Shell/PlatformServices.h"
#include "Platform/Shell/SystemFontIndex.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Player/Loading/BuiltinResourceTable.h"
#include "Runtime/Text/Font.h"

namespace TextRenderingPrivate
{
namespace
{
// FreeType's state, one for the process: the library from InitFreeType (the font class's
// initialisation) to Font::CleanupClass, which also lets go of the platform font lists and the
// conversion bitmap made on first use. Constant-initialised, so no start-up order reaches it
// unmade, and it has no destructor: CleanupClass is its end.
struct FreeTypeState
{
    FT_Library library = nullptr;
    FT_Memory libraryMemory = nullptr;
    bool libraryInitialized = false;
    // Counts the libraries made: faces stored under an older library were freed with it.
    uint32_t libraryGeneration = 0;
    FT_Bitmap* conversionBitmap = nullptr;
    OSFontTable* osFontTable = nullptr;
    std::vector<std::string>* osFallbackFonts = nullptr;
};
constinit FreeTypeState g_FreeType;

// Indexed by the low two bits of a style: 0 plain, 1 bold, 2 italic, 3 both. Register depends on
// this order.
const char* const kCanonicalStyleNames[4] = {"Regular", "Bold", "Italic", "Bold Italic"};

// FreeType reaches this and the next two callbacks through libraryMemory. They must name the same
// label, as a block taken under Font is given back under Font.
void* FreeTypeAllocate(FT_Memory, long size)
{
    return AllocateWithLabel(uint64_t(size), 16, MemoryLabel::Font, 0, "", __LINE__);
}

void FreeTypeFree(FT_Memory, void* block)
{
    FreeWithLabel(block, MemoryLabel::Font);
}

void* FreeTypeReallocate(FT_Memory, long, long newSize, void* block)
{
    return ReallocateWithLabel(block, uint64_t(newSize), 16, MemoryLabel::Font, 0, "", __LINE__);
}

int32_t StyleOfFace(FT_Face face)
{
    return ((face->style_flags & FT_STYLE_FLAG_BOLD) ? kStyleBold : 0) |
           ((face->style_flags & FT_STYLE_FLAG_ITALIC) ? kStyleItalic : 0);
}

// Callers pass the part with its leading space, so no stray space is left: "Foo Bold Italic"
// without " Bold" is "Foo Italic".
bool RemoveFirst(std::string& name, const char* part)
{
    const size_t at = name.find(part);
    if (at == std::string::npos)
        return false;
    name.erase(at, strlen(part));
    return true;
}

// Each byte of a bitmap of g grey levels spread over 0-255.
void SpreadGreyLevels(FT_Bitmap& bitmap)
{
    // A converted bitmap may hold small level numbers: with 2 levels a 1 becomes 255, with 4
    // levels a 2 becomes 2 / 3 * 255 = 170. With 256 levels the bytes span the range already.
    const int levels = bitmap.num_grays;
    if (levels == 256)
        return;
    const size_t count = size_t(bitmap.rows) * size_t(std::abs(bitmap.pitch));
    for (size_t i = 0; i < count; ++i)
    {
        const uint8_t b = bitmap.buffer[i];
        // One level or none carries no grey: anything set is full coverage.
        bitmap.buffer[i] = levels <= 1 ? (b ? 255 : 0) : uint8_t(int(float(b) * (1.0f / float(levels - 1)) * 255.0f));
    }
}
} // namespace

// ---------------------------------------------------------------------------------------------
// The library

FT_Library GetFreeTypeLibrary()
{
    return g_FreeType.library;
}

// FT_New_Library takes the caller's FT_Memory, which is how allocations get the Font label. In
// return this code must add the modules itself and free the FT_Memory after the library.
bool CreateFreeTypeLibrary()
{
    g_FreeType.libraryMemory =
        static_cast<FT_Memory>(AllocateWithLabel(sizeof(*g_FreeType.libraryMemory), 16, MemoryLabel::Font, 0, "", __LINE__));
    if (g_FreeType.libraryMemory == nullptr)
    {
        ErrorString("FT_Init_FreeType: cannot allocate memory manager");
        return false;
    }
    g_FreeType.libraryMemory->user = nullptr;
    g_FreeType.libraryMemory->alloc = &FreeTypeAllocate;
    g_FreeType.libraryMemory->free = &FreeTypeFree;
    g_FreeType.libraryMemory->realloc = &FreeTypeReallocate;
    if (FT_New_Library(g_FreeType.libraryMemory, &g_FreeType.library) != 0)
    {
        // Both pointers go back to null, which the rest of the code reads as "no library". The
        // generation stays as it was, since no face was opened.
        FreeWithLabel(g_FreeType.libraryMemory, MemoryLabel::Font);
        g_FreeType.libraryMemory = nullptr;
        g_FreeType.library = nullptr;
        return false;
    }
    // A new library has no font drivers or rasterisers; without this no font file could be opened.
    FT_Add_Default_Modules(g_FreeType.library);
    // A new cache starts at generation 0 and the first library is 1, so the first Store into a
    // cache adopts the current number.
    ++g_FreeType.libraryGeneration;
    return true;
}

void DestroyFreeTypeLibrary()
{
    // FT_Done_Library closes the faces still open and frees through libraryMemory, so the
    // allocator block has to go after it.
    if (g_FreeType.library)
        FT_Done_Library(g_FreeType.library);
    g_FreeType.library = nullptr;
    if (g_FreeType.libraryMemory)
        FreeWithLabel(g_FreeType.libraryMemory, MemoryLabel::Font);
    g_FreeType.libraryMemory = nullptr;
}

void InitFreeType()
{
    GetOSFallbackFonts();
    if (!CreateFreeTypeLibrary())
        ErrorString("Could not initialize FreeType");
    // Set after a failure too; CleanupClass then calls DestroyFreeTypeLibrary, which skips null
    // pointers.
    g_FreeType.libraryInitialized = true;
}

void Font::CleanupClass()
{
    if (g_FreeType.conversionBitmap)
    {
        // The pixel buffer is freed through the library's allocator, so this must come before
        // DestroyFreeTypeLibrary.
        FT_Bitmap_Done(g_FreeType.library, g_FreeType.conversionBitmap);
        VELTO_DELETE(g_FreeType.conversionBitmap, MemoryLabel::Font);
        g_FreeType.conversionBitmap = nullptr;
    }
    if (g_FreeType.libraryInitialized)
        DestroyFreeTypeLibrary();
    g_FreeType.libraryInitialized = false;
    VELTO_DELETE(g_FreeType.osFontTable, MemoryLabel::Font);
    g_FreeType.osFontTable = nullptr;
    VELTO_DELETE(g_FreeType.osFallbackFonts, MemoryLabel::Font);
    g_FreeType.osFallbackFonts = nullptr;
}

FT_Int32 GetFontRenderingModeLoadFlags(int mode)
{
    switch (mode)
    {
    case 0:
    case 3:
        return FT_LOAD_NO_HINTING;
    case 1:
        return FT_LOAD_DEFAULT;
    // This flag does two jobs: it picks hinting for one-bit output and, through
    // FT_LOAD_TARGET_MODE in RenderGlyph, makes the rasteriser produce it. The other modes
    // rasterise to grey.
    case 2:
        return FT_LOAD_TARGET_MONO;
    default:
        ErrorString("Unknown font rendering mode.");
        return FT_LOAD_NO_HINTING;
    }
}

// ---------------------------------------------------------------------------------------------
// Platform fonts

std::string GetOSFontPath(const char* family, bool bold, bool italic)
{
    return GetSystemFontPath(family, bold, italic);
}

const std::vector<std::string>& GetOSFallbackFonts()
{
    if (g_FreeType.osFallbackFonts == nullptr)
    {
        // The order of the names is the search order, so an earlier family wins a character that
        // several have. The list is built once, and the returned reference holds until
        // CleanupClass.
        g_FreeType.osFallbackFonts = VELTO_NEW(std::vector<std::string>, MemoryLabel::Font)();
        for (const char* name : {"Arial", "Arial Unicode MS", "Microsoft Sans Serif", "Microsoft YaHei", "Gulim", "MS Gothic"})
            g_FreeType.osFallbackFonts->push_back(name);
        // A null list adds nothing, and a null entry ends the list.
        for (const char* const* name = ShellGetFallbackFontNames(); name && *name; ++name)
            g_FreeType.osFallbackFonts->push_back(*name);
        g_FreeType.osFallbackFonts->push_back("LastResort");
    }
    return *g_FreeType.osFallbackFonts;
}

OSFontTable& GetOSFontTable()
{
    if (g_FreeType.osFontTable == nullptr)
        g_FreeType.osFontTable = VELTO_NEW(OSFontTable, MemoryLabel::Font)();
    return *g_FreeType.osFontTable;
}

void OSFontTable::RegisterFontFile(const std::string& path)
{
    if (!m_ExaminedFiles.insert(path).second || g_FreeType.library == nullptr)
        return;
    // One file can hold several faces, so each is recorded with its index, which LoadOSFace later
    // hands to FT_New_Face.
    ForEachScalableFace(g_FreeType.library, path, [&](FT_Face face, FT_Long index) {
        Register(FontRef{face->family_name, StyleOfFace(face)}, FaceLocation(path, int32_t(index)),
                 face->style_name ? face->style_name : "");
    });
}

void OSFontTable::Register(const FontRef& key, const FaceLocation& location, const std::string& styleName)
{
    auto found = m_Faces.find(key);
    // The first location for a key normally stays. For style 3, a later "Bold Italic" face
    // replaces it, while a "Bold Oblique" one does not.
    if (found == m_Faces.end())
        m_Faces.emplace(key, location);
    else if (found->second != location && styleName == kCanonicalStyleNames[key.style & 3])
        found->second = location;
}

const OSFontTable::FaceLocation* OSFontTable::Find(const FontRef& key) const
{
    auto found = m_Faces.find(key);
    return found == m_Faces.end() ? nullptr : &found->second;
}

// ---------------------------------------------------------------------------------------------
// The face cache

void DynamicFontFace::Clear()
{
    // Faces of a library that is gone went with it.
    if (m_Generation == g_FreeType.libraryGeneration && g_FreeType.library)
        for (auto& entry : m_Faces)
            if (entry.second)
                FT_Done_Face(entry.second);
    m_Faces.clear();
}

FT_Face DynamicFontFace::GetFace(const FontRef& key) const
{
    auto found = m_Faces.find(key);
    return found == m_Faces.end() ? nullptr : found->second;
}

void DynamicFontFace::Store(const FontRef& key, FT_Face face)
{
    // The old handles are dropped without FT_Done_Face, because closing them again would touch
    // freed memory.
    if (m_Generation != g_FreeType.libraryGeneration)
    {
        m_Faces.clear();
        m_Generation = g_FreeType.libraryGeneration;
    }
    FT_Face& entry = m_Faces[key];
    // Storing the same face again must not close it, or the entry would keep a dead handle.
    // Storing null closes the old face and leaves an empty entry.
    if (entry && entry != face)
        FT_Done_Face(entry);
    entry = face;
}

void LoadFontFromMemory(Font& font)
{
    DynamicFontFace& cache = font.GetFontFace();
    const dynamic_array<char>& data = font.GetFontData();
    // A filled cache is not loaded again. FreeType reads from these bytes as long as the face is
    // open and makes no copy, so the font data must stay in place until the faces are closed.
    if (!data.empty() && cache.Empty())
    {
        FT_Face face = nullptr;
        const FT_Byte* bytes = reinterpret_cast<const FT_Byte*>(data.data());
        if (g_FreeType.library == nullptr || FT_New_Memory_Face(g_FreeType.library, bytes, FT_Long(data.size()), 0, &face) != 0)
            ErrorString("Failed to load font from memory");
        else
        {
            const std::string family = face->family_name ? face->family_name : "Unreadeable font name.";
            std::vector<std::string>& names = font.GetFontNames();
            // Searches take the names in order, so the file's own family goes first; the test
            // avoids adding it twice.
            if (names.empty() || names[0] != family)
                names.insert(names.begin(), family);
            const int32_t style = StyleOfFace(face);
            cache.Store(FontRef{family, style}, face);
            // Plain requests find a file of another style too.
            FT_Face plain = nullptr;
            // A second face is opened instead of sharing the first, because the cache closes the
            // face of each entry and would close a shared one twice.
            if (style != 0 && FT_New_Memory_Face(g_FreeType.library, bytes, FT_Long(data.size()), 0, &plain) == 0)
                cache.Store(FontRef{family, 0}, plain);
        }
    }
    // Zero stands for unknown, so an ascent already set is kept. The platform families are tried
    // when none of the font's own names gives a face.
    if (font.GetAscent() == 0.0f)
    {
        float ascent = 0.0f, lineSpacing = 0.0f;
        if (DynamicFontFace::GetAscentAndLineSpacing(cache, font.GetFontNames(), font.GetFontSize(), font.GetFallbackFonts(),
                                                     ascent, lineSpacing) ||
            DynamicFontFace::GetAscentAndLineSpacing(cache, GetOSFallbackFonts(), font.GetFontSize(),
                                                     font.GetFallbackFonts(), ascent, lineSpacing))
        {
            font.SetAscent(ascent);
            font.SetLineSpacing(lineSpacing);
        }
    }
}

bool DynamicFontFace::GetAscentAndLineSpacing(DynamicFontFace& cache, const std::vector<std::string>& names, int size,
                                              const std::vector<PPtr<Font>>& fallbacks, float& ascent, float& lineSpacing)
{
    for (const std::string& name : names)
    {
        FT_Face face = FindFace(cache, FontRef{name, 0}, fallbacks);
        if (face == nullptr)
            continue;
        // A height of 0 means the same as the width. A negative size is raised to 0 first, as it
        // would turn into a huge unsigned value.
        FT_Set_Pixel_Sizes(face, FT_UInt(size < 0 ? 0 : size), 0);
        const float ppem = face->size ? float(face->size->metrics.y_ppem) : 0.0f;
        if (face->units_per_EM != 0)
        {
            // Design units are scaled to pixels: an ascender of 1900 in an em of 2000 at 20 pixels
            // per em gives 1900 * 20 / 2000 = 19.
            ascent = float(face->ascender) * ppem / float(face->units_per_EM);
            lineSpacing = float(face->height) * ppem / float(face->units_per_EM);
        }
        else if (face->size)
        {
            // A face of bitmap strikes only has its metrics in pixels.
            ascent = float(face->size->metrics.ascender) / 64.0f;
            // These metrics are in 64ths of a pixel: 1216 / 64 = 19.
            lineSpacing = float(face->size->metrics.height) / 64.0f;
        }
        return true;
    }
    return false;
}

FT_Face DynamicFontFace::FindFace(DynamicFontFace& cache, const FontRef& key, const std::vector<PPtr<Font>>& fallbacks)
{
    // An entry without a face also ends the search: null is returned and neither the fallbacks nor
    // the platform are asked.
    if (cache.HasEntry(key))
        return cache.GetFace(key);
    for (const PPtr<Font>& reference : fallbacks)
    {
        Font* fallback = reference;
        // The face stays owned by the fallback font and is not stored in this cache, since two
        // owners would both close it.
        if (fallback && fallback->GetFontFace().HasEntry(key))
            return fallback->GetFontFace().GetFace(key);
    }
    return LoadOSFace(cache, key);
}

FT_Face DynamicFontFace::LoadOSFace(DynamicFontFace& cache, const FontRef& key)
{
    OSFontTable& table = GetOSFontTable();
    if (table.Find(key) == nullptr)
    {
        const std::string path = GetOSFontPath(key.family.c_str(), (key.style & kStyleBold) != 0, (key.style & kStyleItalic) != 0);
        if (!path.empty())
            table.RegisterFontFile(path);
    }
    // Asked again because the file registers its faces under the names found inside it, which may
    // differ from the family requested.
    const OSFontTable::FaceLocation* location = table.Find(key);
    if (location == nullptr)
        return nullptr;
    FT_Face face = nullptr;
    if (g_FreeType.library == nullptr || FT_New_Face(g_FreeType.library, location->first.c_str(), location->second, &face) != 0)
        face = nullptr;
    // A failed open is stored as null, which FindFace then returns without touching the file
    // again.
    cache.Store(key, face);
    return face;
}

FT_Face DynamicFontFace::FindFaceWithCharacter(DynamicFontFace& cache, const FontRef& key,
                                               const std::vector<PPtr<Font>>& fallbacks, uint32_t code)
{
    FT_Face face = FindFace(cache, key, fallbacks);
    if (face && FT_Get_Char_Index(face, code) != 0)
        return face;
    // The plain face was the one just tried, so there is nothing left to fall back on.
    if (key.style == 0)
        return nullptr;
    // The plain face, its style made at rendering.
    face = FindFace(cache, FontRef{key.family, 0}, fallbacks);
    return face && FT_Get_Char_Index(face, code) != 0 ? face : nullptr;
}

FT_Face DynamicFontFace::FindFaceForCharacter(DynamicFontFace& cache, const std::vector<std::string>& names,
                                              const std::vector<PPtr<Font>>& fallbacks, int style, uint32_t code)
{
    for (const std::string& name : names)
    {
        if (FT_Face face = FindFaceWithCharacter(cache, FontRef{name, style}, fallbacks, code))
            return face;
        // "Family Bold Italic" is the family with those styles.
        FontRef derived{name, style};
        // The full name was tried first, as a family may really be called that. "DejaVu Sans Bold
        // Italic" loses " Bold", then " Italic", and is searched as "DejaVu Sans" with both style
        // bits.
        if (RemoveFirst(derived.family, " Bold"))
            derived.style |= kStyleBold;
        if (RemoveFirst(derived.family, " Italic"))
            derived.style |= kStyleItalic;
        if (derived.family != name)
            if (FT_Face face = FindFaceWithCharacter(cache, derived, fallbacks, code))
                return face;
    }
    for (const std::string& name : GetOSFallbackFonts())
        if (FT_Face face = FindFaceWithCharacter(cache, FontRef{name, style}, fallbacks, code))
            return face;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Rendering

bool DynamicFontFace::RenderGlyph(Font& font, uint32_t code, int size, int style, RenderedGlyph& glyph,
                                  GlyphRenderState* state)
{
    if (size == 0)
        size = font.GetFontSize();
    // Tested after 0 has been replaced, so the limit also holds for the font's own size.
    if (size > Font::kMaxRenderSize)
        return false;
    // The search's first step, kept: the first name's face at the style, when it has the character.
    FT_Face face = nullptr;
    FT_UInt glyphIndex = 0;
    if (state && !font.GetFontNames().empty())
    {
        if (!state->firstFound || state->firstStyle != style)
        {
            state->first = FindFace(font.GetFontFace(), FontRef{font.GetFontNames()[0], style}, font.GetFallbackFonts());
            state->firstFound = true;
            state->firstStyle = style;
        }
        // The full search would accept this same face first, so the shortcut does not change which
        // face is used. On a miss the search below runs in full.
        if (state->first && (glyphIndex = FT_Get_Char_Index(state->first, code)) != 0)
            face = state->first;
    }
    if (face == nullptr)
        face = FindFaceForCharacter(font.GetFontFace(), font.GetFontNames(), font.GetFallbackFonts(), style, code);
    if (face == nullptr)
    {
        Object* builtin = GetBuiltinResources().GetResource(Font::kClassID, "Arial.ttf");
        if (builtin == nullptr || builtin->GetClassIDVirtual() != Font::kClassID)
            return false;
        Font& arial = *static_cast<Font*>(builtin);
        // Searches with the built-in font's own cache, so faces opened here stay with it.
        // Rendering mode and ascent are still taken from the requested font.
        face = FindFaceForCharacter(arial.GetFontFace(), arial.GetFontNames(), arial.GetFallbackFonts(), style, code);
        if (face == nullptr)
            return false;
    }

    FT_Matrix transform;
    // The matrix is in 16.16 fixed point: 0x10000 is 1.0 and 0x14000 is 1.25, so a stem 4 pixels
    // wide becomes 5. A face that is already bold is not widened.
    transform.xx = (style & kStyleBold) && !(face->style_flags & FT_STYLE_FLAG_BOLD) ? 0x14000 : 0x10000;
    // 0x4000 is 0.25: a point 20 pixels above the baseline moves 5 pixels to the right.
    transform.xy = (style & kStyleItalic) && !(face->style_flags & FT_STYLE_FLAG_ITALIC) ? 0x4000 : 0;
    transform.yx = 0;
    transform.yy = 0x10000;
    // Size and transform stay on the face between calls, so without a state they are set each
    // time. The other two matrix entries are constant and need no comparison.
    if (!state || state->sized != face || state->size != size || state->transform.xx != transform.xx ||
        state->transform.xy != transform.xy)
    {
        FT_Set_Transform(face, &transform, nullptr);
        // At 72 dpi a point is a pixel, and the size is in 64ths: 20 becomes 1280, which is 20
        // pixels.
        FT_Set_Char_Size(face, 0, FT_F26Dot6(float(size) * 64.0f), 72, 72);
        if (state)
        {
            state->sized = face;
            state->size = size;
            state->transform = transform;
        }
    }

    // A glyph index has meaning only within its own face, so the one found above is reused just
    // when that face was chosen.
    if (face != (state ? state->first : nullptr) || glyphIndex == 0)
        glyphIndex = FT_Get_Char_Index(face, code);
    // FreeType gives index 0 for a character the face lacks.
    if (glyphIndex == 0)
        return false;
    const FT_Int32 flags = GetFontRenderingModeLoadFlags(font.GetFontRenderingMode());
    if (FT_Load_Glyph(face, glyphIndex, flags) != 0)
        return false;
    FT_GlyphSlot slot = face->glyph;
    // An embedded bitmap is ready as loaded; outlines still have to be rasterised, in the mode
    // that the load flags carry.
    if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
        FT_Render_Glyph(slot, FT_Render_Mode(FT_LOAD_TARGET_MODE(flags))) != 0)
        return false;

    FT_Bitmap* bitmap = &slot->bitmap;
    if (bitmap->pixel_mode != FT_PIXEL_MODE_GRAY)
    {
        if (g_FreeType.conversionBitmap == nullptr)
        {
            g_FreeType.conversionBitmap = VELTO_NEW(FT_Bitmap, MemoryLabel::Font)();
            FT_Bitmap_Init(g_FreeType.conversionBitmap);
        }
        // The 4 aligns rows to four bytes, so the pitch can exceed the width: 5 pixels take 8
        // bytes.
        if (FT_Bitmap_Convert(g_FreeType.library, &slot->bitmap, g_FreeType.conversionBitmap, 4) != 0)
            return false;
        SpreadGreyLevels(*g_FreeType.conversionBitmap);
        bitmap = g_FreeType.conversionBitmap;
    }
    // Rows stored bottom-up are not something the packer can copy.
    if (bitmap->pitch < 0)
        return false;

    glyph.width = bitmap->width;
    glyph.rows = bitmap->rows;
    glyph.pitch = uint32_t(bitmap->pitch);
    // The height is negative because the quad extends downwards: with a top of 23, an ascent of 30
    // and 23 rows, it runs from -7 to -30.
    glyph.vert = Rectf(float(slot->bitmap_left), float(slot->bitmap_top) - font.GetAscent(), float(bitmap->width),
                       -float(bitmap->rows));
    // Rounded to whole pixels from 64ths: 1260 / 64 = 19.69 gives 20. The synthetic transform does
    // not alter these metrics, so widened bold keeps the plain advance.
    glyph.advance = float(std::floor(double(slot->metrics.horiAdvance) / 64.0 + 0.5));
    // An empty glyph such as a space still succeeds, as its advance is needed for layout.
    glyph.bitmap = glyph.width * glyph.rows != 0 ? bitmap->buffer : nullptr;
    return true;
}
} // namespace TextRenderingPrivate
