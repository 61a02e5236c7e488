// Shader keywords: names that select program variants, turned into indexes 0..127, and the
// 128-bit set that holds enabled keywords.
#pragma once

#include <cstdint>

enum { kMaxShaderKeywords = 128, kShaderKeywordWords = 2 };

struct ShaderKeyword
{
    // Registers the name when new. With 128 names registered a new name is not registered: the
    // limit is logged once and the last index, 127, is answered, so callers set a valid bit.
    static int32_t Create(const char* name);
};

struct ShaderKeywordSet
{
    uint64_t words[kShaderKeywordWords] = {0, 0};

    void Reset() { words[0] = words[1] = 0; }
    // Indexes outside 0..127 change and enable nothing.
    void Enable(int32_t i)
    {
        if (uint32_t(i) < kMaxShaderKeywords)
            words[i / 64] |= uint64_t(1) << (i % 64);
    }
    void Disable(int32_t i)
    {
        if (uint32_t(i) < kMaxShaderKeywords)
            words[i / 64] &= ~(uint64_t(1) << (i % 64));
    }
    bool IsEnabled(int32_t i) const
    {
        return uint32_t(i) < kMaxShaderKeywords && (words[i / 64] >> (i % 64)) & 1;
    }
    bool operator==(const ShaderKeywordSet& o) const { return words[0] == o.words[0] && words[1] == o.words[1]; }
    bool operator!=(const ShaderKeywordSet& o) const { return !(*this == o); }

    // Cuts the text at single spaces and registers every non-empty piece.
    static void FromString(const char* text, ShaderKeywordSet& out);
};

namespace Prismor
{
class PropertySheet;
}

// The engine-wide shader state.
struct GlobalShaderState
{
    int32_t keywordWordCount = 0;
    ShaderKeywordSet globalKeywords;
    Prismor::PropertySheet* globalProperties = nullptr;
};
GlobalShaderState& GetGlobalShaderState();

// Saves the global keywords, ORs a set into the first keywordWordCount words, restores on scope exit.
class ScopedGlobalKeywordUnion
{
public:
    explicit ScopedGlobalKeywordUnion(const ShaderKeywordSet& other);
    ~ScopedGlobalKeywordUnion();
    ScopedGlobalKeywordUnion(const ScopedGlobalKeywordUnion&) = delete;
    ScopedGlobalKeywordUnion& operator=(const ScopedGlobalKeywordUnion&) = delete;

private:
    ShaderKeywordSet m_Saved;
};

void InitBuiltinShaderKeywords();
void CleanupShaderKeywords();
int32_t GetShaderKeywordCount();

enum BuiltinShaderKeyword
{
    kKeywordSpot = 0, kKeywordDirectional, kKeywordDirectionalCookie, kKeywordPoint, kKeywordPointCookie,
    kKeywordShadowsOff, kKeywordShadowsDepth, kKeywordShadowsScreen, kKeywordShadowsCube, kKeywordShadowsSoft,
    kKeywordShadowsSplitSpheres, kKeywordShadowsNative, kKeywordShadowsSingleCascade, kKeywordLightmapOff,
    kKeywordLightmapOn, kKeywordDirLightmapOff, kKeywordDirLightmapCombined, kKeywordDirLightmapSeparate,
    kKeywordDynamicLightmapOff, kKeywordDynamicLightmapOn, kKeywordFogLinear, kKeywordFogExp, kKeywordFogExp2,
    kKeywordEmission, kKeywordVertexLightOn, kKeywordSoftParticlesOn, kKeywordHdrLightPrepassOn,
    kKeywordEnableLodFade, kKeywordHdrOn, kKeywordLodFadePercentage, kKeywordLodFadeCrossfade,
    kBuiltinShaderKeywordCount
};
