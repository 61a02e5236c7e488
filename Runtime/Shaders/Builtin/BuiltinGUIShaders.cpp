// The GUI's built-in shaders: its textures plain, clipped and clipped as text, and its blit; and
// the engine's blit copy.
#include "Runtime/Shaders/Builtin/BuiltinShaderPrograms.h"

namespace BuiltinShaderPrograms
{
namespace
{
// The clip coordinate comes from the view-space position through _GUIClipTextureMatrix, not from
// the mesh's UVs, so the clip stays put whatever part of the texture a quad shows. The main UVs
// pass unscaled: unlike kTexColorVS, this stage reads no _MainTex_ST.
const char* const kClipVS = R"(IN highp vec4 _glesVertex;
IN lowp vec4 _glesColor;
IN highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp mat4 _GUIClipTextureMatrix;
OUT lowp vec4 v_Color;
OUT highp vec2 v_TexCoord0;
OUT highp vec2 v_TexCoord1;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    v_Color = _glesColor;
    v_TexCoord0 = _glesMultiTexCoord0.xy;
    v_TexCoord1 = (_GUIClipTextureMatrix * (glstate_matrix_modelview0 * _glesVertex)).xy;
})";

// The factor of 2 makes a vertex colour of 0.5 neutral: a texel of 0.6 gives 2.0 * 0.6 * 0.5 =
// 0.6. Alpha is doubled too.
const char* const kGUITextureFS = R"(uniform sampler2D _MainTex;
VARY lowp vec4 v_Color;
VARY highp vec2 v_TexCoord0;
void main() { FRAGCOLOR = 2.0 * TEX2D(_MainTex, v_TexCoord0) * v_Color; })";

// The clip texture scales alpha alone, so clipped pixels fade out through the SrcAlpha blend.
// There is no doubling here: a vertex colour of 1.0 is the neutral one.
const char* const kGUIClipFS = R"(uniform sampler2D _MainTex;
uniform sampler2D _GUIClipTexture;
VARY lowp vec4 v_Color;
VARY highp vec2 v_TexCoord0;
VARY highp vec2 v_TexCoord1;
void main()
{
    lowp vec4 c = TEX2D(_MainTex, v_TexCoord0) * v_Color;
    c.a *= TEX2D(_GUIClipTexture, v_TexCoord1).a;
    FRAGCOLOR = c;
})";

// Text takes its colour from the vertices and just the alpha from _MainTex, so the texture's rgb
// has no effect.
const char* const kGUIClipTextFS = R"(uniform sampler2D _MainTex;
uniform sampler2D _GUIClipTexture;
VARY lowp vec4 v_Color;
VARY highp vec2 v_TexCoord0;
VARY highp vec2 v_TexCoord1;
void main()
{
    lowp vec4 c = v_Color;
    c.a *= TEX2D(_MainTex, v_TexCoord0).a * TEX2D(_GUIClipTexture, v_TexCoord1).a;
    FRAGCOLOR = c;
})";

// Pairs with kTexVS, which hands over no vertex colour.
const char* const kBlitFS = R"(uniform sampler2D _MainTex;
VARY highp vec2 v_TexCoord0;
void main() { FRAGCOLOR = TEX2D(_MainTex, v_TexCoord0); })";
} // namespace

std::vector<BuiltinShaderText> GUIShaders()
{
    // The GUI's textures draw on every device, blended over everything.
    const char* forced = "\"ForceSupported\"=\"True\"";
    // Compose puts the state directly in front of the Program block, so the string brings its own
    // newline.
    const char* overlay = "Lighting Off Blend SrcAlpha OneMinusSrcAlpha Cull Off ZWrite Off ZTest Always\n";
    // The blit copy differs from the others: its empty tags make Compose leave out the Tags line,
    // and kOverlayState has no Blend, so it replaces the target's pixels.
    const std::vector<Recipe> recipes = {
        {"Internal-GUITexture.shader", "Hidden/Internal-GUITexture", kMainTexProperty, forced, overlay, kTexColorVS,
         kGUITextureFS, nullptr},
        {"Internal-GUITextureClip.shader", "Hidden/Internal-GUITextureClip", kMainTexProperty, forced, overlay, kClipVS,
         kGUIClipFS, nullptr},
        {"Internal-GUITextureClipText.shader", "Hidden/Internal-GUITextureClipText", kMainTexProperty, forced, overlay,
         kClipVS, kGUIClipTextFS, nullptr},
        {"Internal-GUITextureBlit.shader", "Hidden/Internal-GUITextureBlit", kMainTexProperty, forced, overlay,
         kTexColorVS, kTexTimesColorFS, nullptr},
        {"Internal-BlitCopy.shader", "Hidden/BlitCopy", kMainTexProperty, "", kOverlayState, kTexVS, kBlitFS, nullptr},
    };
    return ComposeAll(recipes);
}
} // namespace BuiltinShaderPrograms
