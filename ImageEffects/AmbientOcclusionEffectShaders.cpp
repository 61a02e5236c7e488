// The ambient occlusion effects' shaders, beside AmbientOcclusionEffects.cpp: occlusion, obscurance
// and crease shading.
#include "ImageEffects/ImageEffectShaderRecipes.h"

#include "ImageEffects/ImageEffectsLibrary.h"

namespace EffectShaderRecipes
{
namespace
{
// Ambient occlusion from depth and normals: 0, 1 and 2 occlusion with 8, 14 and 26 samples in the
// hemisphere about the normal (each reflected through the tiled noise), 3 a blur of _Occlusion along
// _BlurStep that keeps to pixels of like depth, 4 the picture darkened by _Occlusion.
ImageEffectShaderText AmbientOcclusion()
{
    // Kernel turns by the golden angle, so directions spread evenly at any sample count, with
    // lengths growing from about 0.2 to 1: with 8 samples the first is 0.25 and the last 0.95. The
    // reach shrinks with depth. Noise near zero, as from the default grey texture, skips the
    // reflection, since a zero vector cannot be normalized. The small term inside sign() keeps a
    // direction at right angles to the normal from becoming zero. A sample counts when it is
    // nearer than the pixel by at least _OcclusionParams.y, and counts less the larger the gap.
    const std::string occlusion = std::string(kDepthNormals) + R"(uniform sampler2D _NoiseTexture;
uniform highp vec4 _NoiseTiling;
uniform highp vec4 _OcclusionParams;
uniform highp vec4 _FarCorner;
const int kSamples = SAMPLES;
highp vec3 Kernel(int i)
{
    highp float f = float(i) + 0.5;
    highp float z = fract(f * 0.618034);
    highp float a = f * 2.3999632;
    highp float r = sqrt(1.0 - z * z);
    return vec3(cos(a) * r, sin(a) * r, z) * mix(0.2, 1.0, f / float(kSamples));
}
void main()
{
    highp vec4 centre = TEX2D(_CameraDepthNormalsTexture, uv);
    highp float d = DecodeDepth(centre);
    highp vec3 n = DecodeNormal(centre);
    highp vec3 random = TEX2D(_NoiseTexture, uv * _NoiseTiling.xy).xyz * 2.0 - 1.0;
    highp float scale = _OcclusionParams.x * 0.1 / max(d, 0.0001);
    highp float occ = 0.0;
    for (int i = 0; i < kSamples; ++i)
    {
        highp vec3 dir = Kernel(i);
        if (dot(random, random) > 0.01)
            dir = reflect(dir, normalize(random));
        dir *= sign(dot(dir, n) + 0.0001);
        highp float sd = DecodeDepth(TEX2D(_CameraDepthNormalsTexture, uv + dir.xy * scale * vec2(1.0, _FarCorner.x / max(_FarCorner.y, 0.0001))));
        highp float closer = d - sd;
        occ += step(_OcclusionParams.y, closer) / (1.0 + closer * _OcclusionParams.z * 2.0);
    }
    highp float ao = clamp(1.0 - occ / float(kSamples) * _OcclusionParams.w, 0.0, 1.0);
    FRAGCOLOR = vec4(ao);
})";
    std::string low = occlusion, medium = occlusion, high = occlusion;
    // Only the first "SAMPLES" is replaced, and the search is case-sensitive, so kSamples is
    // untouched. The shared prefix must not contain the word; without any match, replace would
    // throw.
    low.replace(low.find("SAMPLES"), 7, "8");
    medium.replace(medium.find("SAMPLES"), 7, "14");
    high.replace(high.find("SAMPLES"), 7, "26");
    // Nine taps half a step apart weigh 1 to 5 and back to 1, 25 in all. Taps whose depth differs
    // by more than 0.05 drop out, and dividing by the remaining weight keeps edges from darkening:
    // with one side rejected, the sum is divided by 15.
    const std::string blur = std::string(kDepthNormals) + R"(uniform sampler2D _Occlusion;
uniform highp vec4 _BlurStep;
void main()
{
    highp float d = DecodeDepth(TEX2D(_CameraDepthNormalsTexture, uv));
    highp float sum = 0.0;
    highp float w = 0.0;
    for (int i = -4; i <= 4; ++i)
    {
        highp vec2 p = uv + _BlurStep.xy * float(i) * 0.5;
        highp float sd = DecodeDepth(TEX2D(_CameraDepthNormalsTexture, p));
        highp float k = (5.0 - abs(float(i))) * step(abs(sd - d), 0.05);
        sum += TEX2D(_Occlusion, p).r * k;
        w += k;
    }
    FRAGCOLOR = vec4(w > 0.0 ? sum / w : TEX2D(_Occlusion, uv).r);
})";
    const char* composite = R"(uniform sampler2D _Occlusion;
void main() { highp vec4 c = TEX2D(_MainTex, uv); FRAGCOLOR = vec4(c.rgb * TEX2D(_Occlusion, uv).r, c.a); })";
    // The position in the list is the pass number, so the order must stay. The white default for
    // _Occlusion leaves the picture unchanged.
    return Make("Hidden/AmbientOcclusion", "_NoiseTexture (\"Noise\", 2D) = \"grey\" { }\n_Occlusion (\"Occlusion\", 2D) = \"white\" { }\n",
                {Body(low), Body(medium), Body(high), Body(blur), Body(composite)});
}

// Obscurance from depth and the projection: 0 obscurance by the view positions around the pixel
// (rebuilt through _ProjectionInfo) in a disc of _Radius, 1 a blur along _BlurAxis, 2 the picture darkened by
// _ObscuranceTex, 4 the upsample of a downsampled result; 3 copies.
ImageEffectShaderText AmbientObscurance()
{
    // The normal comes from the view positions of the right and upper neighbours and is turned
    // towards the camera. Twelve taps spiral out to _Radius, converted to screen size by depth.
    // Each weighs (radius squared minus distance squared) cubed, so a tap at half the radius keeps
    // 0.75 cubed, about 0.42, and one beyond it gives nothing. The 0.01 * c.z bias, growing with
    // depth, keeps flat surfaces from shading themselves, and the 0.01 below the fraction avoids
    // dividing by zero.
    const char* obscurance = R"(uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ProjectionInfo;
uniform highp float _Radius;
uniform highp float _RadiusSquared;
uniform highp float _Intensity;
highp vec3 ViewPosition(highp vec2 p)
{
    highp float z = 1.0 / (_ZBufferParams.z * TEX2D(_CameraDepthTexture, p).r + _ZBufferParams.w);
    highp vec2 pixel = p / _MainTex_TexelSize.xy;
    return vec3((pixel * _ProjectionInfo.xy + _ProjectionInfo.zw) * z, z);
}
void main()
{
    highp vec3 c = ViewPosition(uv);
    highp vec3 dx = ViewPosition(uv + vec2(_MainTex_TexelSize.x, 0.0)) - c;
    highp vec3 dy = ViewPosition(uv + vec2(0.0, _MainTex_TexelSize.y)) - c;
    highp vec3 n = normalize(cross(dy, dx) + vec3(0.0, 0.0, 0.0001));
    n *= -sign(n.z + 0.0001);
    highp vec2 screenRadius = _Radius / max(c.z, 0.0001) / max(abs(_ProjectionInfo.y), 0.000001) * _MainTex_TexelSize.xy;
    highp float sum = 0.0;
    for (int i = 0; i < 12; ++i)
    {
        highp float f = (float(i) + 0.5) / 12.0;
        highp float a = float(i) * 2.3999632;
        highp vec2 offset = vec2(cos(a), sin(a)) * f * screenRadius;
        highp vec3 v = ViewPosition(uv + offset) - c;
        highp float vv = dot(v, v);
        highp float vn = dot(v, n);
        highp float f2 = max(_RadiusSquared - vv, 0.0);
        sum += f2 * f2 * f2 * max((vn - 0.01 * c.z) / (vv + 0.01), 0.0);
    }
    highp float r4 = max(_RadiusSquared * _RadiusSquared * _RadiusSquared, 0.0001);
    highp float ao = clamp(1.0 - sum * _Intensity * 5.0 / (r4 * 12.0), 0.0, 1.0);
    FRAGCOLOR = vec4(ao);
})";
    // The axis is in texels: (1, 0) with a distance of 2 gives an offset of one texel.
    const char* blur = R"(uniform highp vec4 _BlurAxis;
uniform highp float _BlurDistance;
void main() { FRAGCOLOR = Gauss9(_MainTex, uv, _BlurAxis.xy * _MainTex_TexelSize.xy * _BlurDistance * 0.5); })";
    const char* composite = R"(uniform sampler2D _ObscuranceTex;
void main() { highp vec4 c = TEX2D(_MainTex, uv); FRAGCOLOR = vec4(c.rgb * TEX2D(_ObscuranceTex, uv).r, c.a); })";
    // Passes 3 and 4 are the same copy; the upsample relies on how the smaller texture is sampled.
    return Make("Hidden/AmbientObscurance", "_ObscuranceTex (\"Obscurance\", 2D) = \"white\" { }\n",
                {Body(obscurance), Body(blur), Body(composite), Copy(), Copy()});
}

// Crease shading: the depth copied into colour, a blur of it along _Offsets, and the picture
// darkened where the sharp depth lies behind the blurred one.
ImageEffectShaderText CreaseDepthFetch()
{
    // Linear depth from the x and y terms, where the obscurance pass uses z and w. CreaseApply's
    // _Intensity works on differences in this scale.
    return Make("Hidden/Crease/DepthCopy", "", {Body(R"(uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
void main() { highp float d = 1.0 / (_ZBufferParams.x * TEX2D(_CameraDepthTexture, uv).r + _ZBufferParams.y); FRAGCOLOR = vec4(d); })")});
}
ImageEffectShaderText CreaseBlur()
{
    // _Offsets is taken as texture coordinates, with no texel size applied here, so the caller has
    // to scale it.
    return Make("Hidden/Crease/Blur", "", {Body(R"(uniform highp vec4 _Offsets;
void main() { FRAGCOLOR = Gauss9(_MainTex, uv, _Offsets.xy * 2.0); })")});
}
ImageEffectShaderText CreaseApply()
{
    // Only depth behind the blurred depth darkens: 0.52 against 0.50 at intensity 1 gives 0.2,
    // leaving 80% of the colour. Nearer pixels are clamped to no change, and alpha is kept.
    return Make("Hidden/Crease/Apply", "_FullDepth (\"Depth\", 2D) = \"white\" { }\n_HalfDepth (\"Low depth\", 2D) = \"white\" { }\n",
                {Body(R"(uniform sampler2D _FullDepth;
uniform sampler2D _HalfDepth;
uniform highp float _Intensity;
void main()
{
    highp vec4 c = TEX2D(_MainTex, uv);
    highp float crease = max(TEX2D(_FullDepth, uv).r - TEX2D(_HalfDepth, uv).r, 0.0);
    FRAGCOLOR = vec4(c.rgb * (1.0 - clamp(crease * _Intensity * 10.0, 0.0, 1.0)), c.a);
})")});
}
} // namespace

// The recipes are local to the unnamed namespace, so a new one reaches the library only by being
// added to this list.
std::vector<ImageEffectShaderText> AmbientOcclusionEffectShaders()
{
    return {AmbientOcclusion(), AmbientObscurance(), CreaseDepthFetch(), CreaseBlur(), CreaseApply()};
}
} // namespace EffectShaderRecipes

VELTO_IMAGE_EFFECTS_UNIT(AmbientOcclusionEffectShaders)
