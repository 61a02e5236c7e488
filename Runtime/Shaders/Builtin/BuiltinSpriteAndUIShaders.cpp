// The built-in shaders of sprites, of the UI's images and fonts (with the stencil of their masks)
// and of text.
#include "Runtime/Shaders/Builtin/BuiltinShaderPrograms.h"

namespace BuiltinShaderPrograms
{
namespace
{
const char* const kSpriteFS = R"(uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
VARY lowp vec4 v_Color;
VARY highp vec2 v_TexCoord0;
void main()
{
    lowp vec4 c = TEX2D(_MainTex, v_TexCoord0) * v_Color * _Color;
    c.rgb *= c.a;
    FRAGCOLOR = c;
})";

// The addend goes in before the tints, so it is tinted as well. For a texture that samples as (0,
// 0, 0, a), an addend of (1, 1, 1, 0) gives white with the texture's alpha; zero leaves the sample
// as it is. Colour is not premultiplied here, as the UI blend state applies alpha.
const char* const kUIFS = R"(uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform lowp vec4 _TextureSampleAdd;
VARY lowp vec4 v_Color;
VARY highp vec2 v_TexCoord0;
void main() { FRAGCOLOR = (TEX2D(_MainTex, v_TexCoord0) + _TextureSampleAdd) * v_Color * _Color; })";

// Only the texture's alpha is used, as glyph coverage; its colour is ignored. Coverage of 0.8 with
// a tint alpha of 0.5 gives 0.4.
const char* const kTextFS = R"(uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
VARY lowp vec4 v_Color;
VARY highp vec2 v_TexCoord0;
void main()
{
    lowp vec4 c = v_Color * _Color;
    c.a *= TEX2D(_MainTex, v_TexCoord0).a;
    FRAGCOLOR = c;
})";

// Each bracketed name is read from the material and must match a property in kUIStencilProperties,
// so rename them together.
const char* const kUIStencil =
    "Stencil { Ref [_Stencil] Comp [_StencilComp] Pass [_StencilOp] ReadMask [_StencilReadMask] "
    "WriteMask [_StencilWriteMask] }\n";

// The masks default to 255, all eight stencil bits.
const char* const kUIStencilProperties =
    "_StencilComp (\"Stencil Comparison\", Float) = 8\n_Stencil (\"Stencil ID\", Float) = 0\n"
    "_StencilOp (\"Stencil Operation\", Float) = 0\n_StencilWriteMask (\"Stencil Write Mask\", Float) = 255\n"
    "_StencilReadMask (\"Stencil Read Mask\", Float) = 255\n_ColorMask (\"Color Mask\", Float) = 15\n";
} // namespace

std::vector<BuiltinShaderText> SpriteAndUIShaders()
{
    // With no texture set, the white default leaves the tint alone to show. The closing newline
    // lets more properties be appended.
    const char* texColor = "_MainTex (\"Texture\", 2D) = \"white\" { }\n_Color (\"Tint\", Color) = (1,1,1,1)\n";
    const std::string uiProps = std::string(texColor) + kUIStencilProperties;
    const std::string uiState = std::string("Cull Off Lighting Off ZWrite Off ZTest [velto_GUIZTestMode] ") +
                                "Blend SrcAlpha OneMinusSrcAlpha ColorMask [_ColorMask]\n" + kUIStencil;
    // Recipe keeps bare pointers, so the joined strings must outlive the recipes; these are built
    // on the first call and kept.
    static const std::string s_UIState = uiState;
    static const std::string s_UIProps = uiProps;
    // Font.shader shares its stages with the UI font but has no stencil block, so UI masks do not
    // clip it.
    const std::vector<Recipe> recipes = {
        {"Sprites-Default.shader", "Sprites/Default", texColor,
         "\"Queue\"=\"Transparent\" \"IgnoreProjector\"=\"True\" \"RenderType\"=\"Transparent\" "
         "\"PreviewType\"=\"Plane\" \"CanUseSpriteAtlas\"=\"True\"",
         "Cull Off Lighting Off ZWrite Off Blend One OneMinusSrcAlpha\n", kTexColorVS, kSpriteFS, nullptr},
        {"UI/UI-Default.shader", "UI/Default", s_UIProps.c_str(),
         "\"Queue\"=\"Transparent\" \"IgnoreProjector\"=\"True\" \"RenderType\"=\"Transparent\" "
         "\"PreviewType\"=\"Plane\" \"CanUseSpriteAtlas\"=\"True\"",
         s_UIState.c_str(), kTexColorVS, kUIFS, nullptr},
        {"UI/UI-DefaultFont.shader", "UI/Default Font", s_UIProps.c_str(),
         "\"Queue\"=\"Transparent\" \"IgnoreProjector\"=\"True\" \"RenderType\"=\"Transparent\" "
         "\"PreviewType\"=\"Plane\"",
         s_UIState.c_str(), kTexColorVS, kTextFS, nullptr},
        {"Font.shader", "GUI/Text Shader", texColor,
         "\"Queue\"=\"Transparent\" \"IgnoreProjector\"=\"True\" \"RenderType\"=\"Transparent\" "
         "\"PreviewType\"=\"Plane\"",
         "Lighting Off Cull Off ZWrite Off Blend SrcAlpha OneMinusSrcAlpha\n", kTexColorVS, kTextFS, nullptr},
    };
    return ComposeAll(recipes);
}
} // namespace BuiltinShaderPrograms
