// The noise effects' shaders, beside NoiseEffects.cpp: film grain and its compute form, noise and
// scratches, and the screen overlay's blends.
#include "ImageEffects/ImageEffectShaderRecipes.h"

#include "ImageEffects/ImageEffectsLibrary.h"

namespace EffectShaderRecipes
{
namespace
{
// Film grain. The grid's quads carry a random place in the noise in their first coordinates and
// their own 0..1 in the second, which _NoiseTiling (per channel, 64 a whole noise texture across a
// tile) scales from there; they lie over the screen in 0..1, where the picture is read: 0 lays the grain straight over the
// picture, 2 draws only the grain (into a smaller target), 1 lays that softened grain over it.
const char* const kGrainVS = R"(IN highp vec4 _glesVertex;
IN highp vec4 _glesMultiTexCoord0;
IN highp vec4 _glesMultiTexCoord1;
uniform highp mat4 glstate_matrix_mvp;
OUT highp vec2 uv;
OUT highp vec2 screen;
OUT highp vec2 tile;
void main()
{
    gl_Position = glstate_matrix_mvp * vec4(_glesVertex.xy, 0.0, 1.0);
    uv = _glesMultiTexCoord0.xy;
    screen = _glesVertex.xy;
    tile = _glesMultiTexCoord1.xy;
})";

// The tiled grain of the grid's quads.
const char* const kGrainTiles = R"(uniform highp vec4 _NoiseTiling;
VARY highp vec2 screen;
VARY highp vec2 tile;
highp vec3 TiledNoise()
{
    highp vec3 t = _NoiseTiling.xyz / 64.0;
    return vec3(TEX2D(_NoiseTex, uv + tile * t.x).r, TEX2D(_NoiseTex, uv + tile * t.y).g, TEX2D(_NoiseTex, uv + tile * t.z).b);
}
)";

const char* const kGrainCommon = R"(uniform sampler2D _NoiseTex;
uniform highp vec4 _ChannelIntensity;
uniform highp vec4 _MidGrey;
uniform highp vec4 _NoiseAmount;
// How much grain a tone takes: the dark intensity below the mid grey, the bright one above.
highp float GrainAmount(highp float lum)
{
    highp float dark = clamp(1.0 - lum * _MidGrey.y, 0.0, 1.0) * step(lum, _MidGrey.x);
    highp float bright = clamp((lum - _MidGrey.x) * _MidGrey.y, 0.0, 1.0);
    return _NoiseAmount.x + dark * (_NoiseAmount.y - _NoiseAmount.x) + bright * (_NoiseAmount.z - _NoiseAmount.x);
}
highp vec3 Grained(highp vec3 c, highp vec3 noise)
{
    return clamp(c + (noise - 0.5) * _ChannelIntensity.rgb * GrainAmount(Luminance(c)), 0.0, 1.0);
}
)";

ImageEffectShaderText NoiseAndGrain()
{
    const std::string common = kGrainCommon;
    static const std::string direct = common + kGrainTiles + R"(void main() { highp vec4 c = TEX2D(_MainTex, screen); FRAGCOLOR = vec4(Grained(c.rgb, TiledNoise()), c.a); })";
    static const std::string soft = common + R"(void main() { highp vec4 c = TEX2D(_MainTex, uv); FRAGCOLOR = vec4(Grained(c.rgb, TEX2D(_NoiseTex, uv).rgb), c.a); })";
    static const std::string only = common + kGrainTiles + R"(void main() { FRAGCOLOR = vec4(TiledNoise(), 1.0); })";
    return Make("Hidden/NoiseAndGrain", "_NoiseTex (\"Noise\", 2D) = \"grey\" { }\n",
                {WithVertex(kGrainVS, direct.c_str()), Body(soft), WithVertex(kGrainVS, only.c_str())});
}

// The compute grain, for OpenGL ES 3.1 devices: each pixel reads its own texel of the noise,
// moved every frame by a hash of _DynamicFrame (bit reversal spreads neighbouring frames apart)
// and by its tile's random place, instead of tiling the texture over the quad. 0 colour and 1 grey
// grain over the picture; 2 colour and 3 grey grain only (the softened target); 4 the softened
// grain over the picture.
const char* const kPixelNoise = R"(uniform highp float _DynamicFrame;
VARY highp vec2 screen;
VARY highp vec2 tile;
highp ivec2 Wrapped(highp ivec2 p, highp ivec2 size) { return ((p % size) + size) % size; }
highp vec3 PixelNoise(bool grey)
{
    highp ivec2 size = max(textureSize(_NoiseTex, 0), ivec2(1));
    highp uint h = bitfieldReverse(uint(_DynamicFrame) * 2654435761u);
    highp ivec2 p = ivec2(gl_FragCoord.xy) + ivec2(uv * vec2(size)) + ivec2(int(h & 0xFFFFu), int(h >> 16u));
    highp float r = texelFetch(_NoiseTex, Wrapped(p, size), 0).r;
    if (grey)
        return vec3(r);
    return vec3(r, texelFetch(_NoiseTex, Wrapped(p + ivec2(17, 31), size), 0).g,
                texelFetch(_NoiseTex, Wrapped(p + ivec2(41, 7), size), 0).b);
}
)";

ImageEffectShaderText NoiseAndGrainCompute()
{
    const std::string common = std::string(kGrainCommon) + kPixelNoise;
    static const std::string colour = common + R"(void main() { highp vec4 c = TEX2D(_MainTex, screen); FRAGCOLOR = vec4(Grained(c.rgb, PixelNoise(false)), c.a); })";
    static const std::string grey = common + R"(void main() { highp vec4 c = TEX2D(_MainTex, screen); FRAGCOLOR = vec4(Grained(c.rgb, PixelNoise(true)), c.a); })";
    static const std::string colourOnly = common + R"(void main() { FRAGCOLOR = vec4(PixelNoise(false), 1.0); })";
    static const std::string greyOnly = common + R"(void main() { FRAGCOLOR = vec4(PixelNoise(true), 1.0); })";
    static const std::string soft = std::string(kGrainCommon) +
                                    R"(void main() { highp vec4 c = TEX2D(_MainTex, uv); FRAGCOLOR = vec4(Grained(c.rgb, TEX2D(_NoiseTex, uv).rgb), c.a); })";
    return MakeComputeClass("Hidden/NoiseAndGrain/Compute", "_NoiseTex (\"Noise\", 2D) = \"grey\" { }\n",
                            {WithVertex(kGrainVS, colour.c_str()), WithVertex(kGrainVS, grey.c_str()),
                             WithVertex(kGrainVS, colourOnly.c_str()), WithVertex(kGrainVS, greyOnly.c_str()), Body(soft)});
}

// Grain and scratches from two tiled textures at offsets: the RGB one grey, the YUV one coloured
// grain in the chroma as well.
const char* const kScratchCommon = R"(uniform sampler2D _GrainTex;
uniform sampler2D _ScratchTex;
uniform highp vec4 _GrainOffsetScale;
uniform highp vec4 _ScratchOffsetScale;
uniform highp vec4 _Intensity;
)";
ImageEffectShaderText NoiseRgb()
{
    static const std::string body = std::string(kScratchCommon) + R"(void main()
{
    highp vec4 c = TEX2D(_MainTex, uv);
    highp float g = TEX2D(_GrainTex, uv * _GrainOffsetScale.zw + _GrainOffsetScale.xy).r - 0.5;
    highp float s = TEX2D(_ScratchTex, uv * _ScratchOffsetScale.zw + _ScratchOffsetScale.xy).r - 0.5;
    FRAGCOLOR = vec4(clamp(c.rgb + vec3(g * _Intensity.x + s * _Intensity.y), 0.0, 1.0), c.a);
})";
    return Make("Hidden/NoiseAndScratches/RGB", "_GrainTex (\"Grain\", 2D) = \"grey\" { }\n_ScratchTex (\"Scratch\", 2D) = \"grey\" { }\n",
                {Body(body)});
}
ImageEffectShaderText NoiseYuv()
{
    static const std::string body = std::string(kScratchCommon) + R"(void main()
{
    highp vec4 c = TEX2D(_MainTex, uv);
    highp vec3 g = TEX2D(_GrainTex, uv * _GrainOffsetScale.zw + _GrainOffsetScale.xy).rgb - 0.5;
    highp float s = TEX2D(_ScratchTex, uv * _ScratchOffsetScale.zw + _ScratchOffsetScale.xy).r - 0.5;
    highp float y = Luminance(c.rgb) + g.r * _Intensity.x + s * _Intensity.y;
    highp vec2 chroma = vec2(c.b - Luminance(c.rgb), c.r - Luminance(c.rgb)) + g.gb * _Intensity.x * 0.5;
    highp vec3 rgb = vec3(y + chroma.y, 0.0, y + chroma.x);
    rgb.g = (y - kLum.r * rgb.r - kLum.b * rgb.b) / kLum.g;
    FRAGCOLOR = vec4(clamp(rgb, 0.0, 1.0), c.a);
})";
    return Make("Hidden/NoiseAndScratches/YUV", "_GrainTex (\"Grain\", 2D) = \"grey\" { }\n_ScratchTex (\"Scratch\", 2D) = \"grey\" { }\n",
                {Body(body)});
}

// The overlay's five blends by pass: 0 added, 1 screen, 2 multiplied, 3 overlay, 4 laid over by
// its alpha; each by _Intensity.
ImageEffectShaderText BlendModesOverlay()
{
    const std::string head = R"(uniform sampler2D _Overlay;
uniform highp vec4 _OverlayTransform;
uniform highp float _Intensity;
highp vec4 OverlayAt(highp vec2 p) { return TEX2D(_Overlay, vec2(dot(p, _OverlayTransform.xy), dot(p, _OverlayTransform.zw))); }
)";
    static const std::string add = head + "void main() { highp vec4 c = TEX2D(_MainTex, uv); FRAGCOLOR = vec4(clamp(c.rgb + OverlayAt(uv).rgb * _Intensity, 0.0, 1.0), c.a); }";
    static const std::string screen = head + R"(void main()
{
    highp vec4 c = TEX2D(_MainTex, uv);
    highp vec3 o = OverlayAt(uv).rgb * _Intensity;
    FRAGCOLOR = vec4(1.0 - (1.0 - c.rgb) * (1.0 - clamp(o, 0.0, 1.0)), c.a);
})";
    static const std::string multiply = head + "void main() { highp vec4 c = TEX2D(_MainTex, uv); FRAGCOLOR = vec4(c.rgb * mix(vec3(1.0), OverlayAt(uv).rgb, clamp(_Intensity, 0.0, 1.0)), c.a); }";
    static const std::string overlay = head + R"(void main()
{
    highp vec4 c = TEX2D(_MainTex, uv);
    highp vec3 o = OverlayAt(uv).rgb;
    highp vec3 low = 2.0 * c.rgb * o;
    highp vec3 high = 1.0 - 2.0 * (1.0 - c.rgb) * (1.0 - o);
    highp vec3 mixed = mix(low, high, step(0.5, c.rgb));
    FRAGCOLOR = vec4(mix(c.rgb, mixed, clamp(_Intensity, 0.0, 1.0)), c.a);
})";
    static const std::string alpha = head + "void main() { highp vec4 c = TEX2D(_MainTex, uv); highp vec4 o = OverlayAt(uv); FRAGCOLOR = vec4(mix(c.rgb, o.rgb, clamp(o.a * _Intensity, 0.0, 1.0)), c.a); }";
    return Make("Hidden/BlendModesOverlay", "_Overlay (\"Overlay\", 2D) = \"grey\" { }\n",
                {Body(add), Body(screen), Body(multiply), Body(overlay), Body(alpha)});
}
} // namespace

std::vector<ImageEffectShaderText> NoiseEffectShaders()
{
    return {NoiseAndGrain(), NoiseAndGrainCompute(), NoiseRgb(), NoiseYuv(), BlendModesOverlay()};
}
} // namespace EffectShaderRecipes

VELTO_IMAGE_EFFECTS_UNIT(NoiseEffectShaders)
