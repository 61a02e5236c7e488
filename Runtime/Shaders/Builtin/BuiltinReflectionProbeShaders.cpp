// The built-in shaders of realtime reflection probes: the cube copy, blur and blend of their
// filtered levels.
#include "Runtime/Shaders/Builtin/BuiltinShaderPrograms.h"

namespace BuiltinShaderPrograms
{
namespace
{
// The direction is left unnormalized. A cube lookup needs no unit length, and the blur scales its
// step by the largest component of the same vector.
const char* const kCubeVS = R"(IN highp vec4 _glesVertex;
IN highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
OUT highp vec3 v_TexCoord0;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; v_TexCoord0 = _glesMultiTexCoord0.xyz; })";

// OpenGL ES 2 drops _Level, as its TEXCUBELOD expands to a plain textureCube; there the sampler
// picks the mip.
const char* const kCubeCopyFS = R"(uniform highp samplerCube _MainTex;
uniform highp float _Level;
VARY highp vec3 v_TexCoord0;
void main() { FRAGCOLOR = TEXCUBELOD(_MainTex, v_TexCoord0, _Level); })";

// A gaussian (sigma _Radius / 2) over a grid of (2 _Radius + 1)^2 taps around the direction, in
// the plane of its face, _Texel * _Scale apart: one blur step of the probe's mip chain.
const char* const kCubeBlurFS = R"(uniform highp samplerCube _MainTex;
uniform highp float _Level;
uniform highp float _Texel;
uniform highp float _Scale;
uniform highp float _Radius;
VARY highp vec3 v_TexCoord0;
void main()
{
    highp vec3 d = v_TexCoord0;
    highp vec3 a = abs(d);
    highp vec3 u = a.x >= a.y && a.x >= a.z ? vec3(0.0, 0.0, 1.0) : vec3(1.0, 0.0, 0.0);
    highp vec3 v = normalize(cross(d, u));
    u = normalize(cross(v, d));
    highp float m = max(a.x, max(a.y, a.z));
    highp float step = 2.0 * _Texel * _Scale * m;
    highp float sigma = max(_Radius * 0.5, 0.5);
    highp vec4 sum = vec4(0.0);
    highp float total = 0.0;
    for (int i = -3; i <= 3; ++i)
        for (int j = -3; j <= 3; ++j)
        {
            highp float fi = float(i), fj = float(j);
            if (abs(fi) > _Radius || abs(fj) > _Radius)
                continue;
            highp float w = exp(-(fi * fi + fj * fj) / (2.0 * sigma * sigma));
            sum += w * TEXCUBELOD(_MainTex, d + (fi * u + fj * v) * step, _Level);
            total += w;
        }
    FRAGCOLOR = sum / total;
})";

// _value is the weight of _TexA: 1 gives _TexA alone, 0 gives _TexB alone, and 0.25 gives a
// quarter of _TexA with three quarters of _TexB.
const char* const kCubeBlendFS = R"(uniform highp samplerCube _TexA;
uniform highp samplerCube _TexB;
uniform highp float _value;
uniform highp float _Level;
VARY highp vec3 v_TexCoord0;
void main() { FRAGCOLOR = mix(TEXCUBELOD(_TexB, v_TexCoord0, _Level), TEXCUBELOD(_TexA, v_TexCoord0, _Level), _value); })";
} // namespace

std::vector<BuiltinShaderText> ReflectionProbeShaders()
{
    // _Level, _Texel, _Scale and _Radius stand in no Properties block, so they have no default
    // here and must be set before drawing. The blur's loops run from -3 to 3, so a _Radius above 3
    // widens sigma but adds no taps. With _Radius 1, sigma is 0.5 and the weights are 1 at the
    // centre, exp(-2) = 0.135 beside it and exp(-4) = 0.018 at the corners; dividing by their
    // total keeps the brightness.
    const std::vector<Recipe> recipes = {
        {"Internal-CubeCopy.shader", "Hidden/CubeCopy", "_MainTex (\"Main\", CUBE) = \"\" { }\n", "", kOverlayState,
         kCubeVS, kCubeCopyFS, nullptr},
        {"Internal-CubeBlur.shader", "Hidden/CubeBlur", "_MainTex (\"Main\", CUBE) = \"\" { }\n", "", kOverlayState,
         kCubeVS, kCubeBlurFS, nullptr},
        {"Internal-CubeBlend.shader", "Hidden/CubeBlend",
         "_TexA (\"Cubemap\", CUBE) = \"grey\" { }\n_TexB (\"Cubemap\", CUBE) = \"grey\" { }\n"
         "_value (\"Value\", Range (0, 1)) = 0.5\n",
         "", kOverlayState, kCubeVS, kCubeBlendFS, nullptr},
    };
    // The result keeps the order of the recipes.
    return ComposeAll(recipes);
}
} // namespace BuiltinShaderPrograms
