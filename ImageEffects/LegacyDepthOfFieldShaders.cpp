// The older depth of field's shaders, beside LegacyDepthOfField.cpp: its main passes, its blurs and
// its bokeh sprites.
#include "ImageEffects/ImageEffectShaderRecipes.h"

#include "ImageEffects/ImageEffectsLibrary.h"

namespace EffectShaderRecipes
{
namespace
{
// The older depth of field. The circle of confusion (0 sharp, 1 widest) lives in alpha: 3 writes
// the background's from depth into the source, 5 the foreground's beside the colour it is given;
// 6 downsamples, 0 and 4 lay the blurred background and foreground over the source by it, 2 and 1
// show it, 11 picks the bright, contrasting texels that spawn bokeh, 8 adds the bokeh sprites.
const char* const kLegacyDofCurve = R"(uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _CurveParams;
highp float Depth01(highp vec2 p) { return 1.0 / (_ZBufferParams.x * TEX2D(_CameraDepthTexture, p).r + _ZBufferParams.y); }
highp float BackCoc(highp float d) { return clamp((d - _CurveParams.w - _CurveParams.z) * _CurveParams.y, 0.0, 1.0); }
highp float FrontCoc(highp float d) { return clamp((_CurveParams.w - _CurveParams.z - d) * _CurveParams.x, 0.0, 1.0); }
)";

ImageEffectShaderText LegacyDofMain()
{
    const std::string curve = kLegacyDofCurve;
    const std::string writeBack = curve + "void main() { FRAGCOLOR = vec4(0.0, 0.0, 0.0, BackCoc(Depth01(uv))); }";
    const std::string writeFront = curve + R"(void main()
{
    highp vec4 c = TEX2D(_MainTex, uv);
    FRAGCOLOR = vec4(c.rgb, FrontCoc(Depth01(uv)));
})";
    const char* down = R"(uniform highp vec4 _TexelStep;
void main() { FRAGCOLOR = Box4(_MainTex, uv, _TexelStep.xy * 0.5); })";
    const char* backComposite = R"(uniform sampler2D _BackgroundTap;
uniform sampler2D _MediumTap;
void main()
{
    highp vec4 c = TEX2D(_MainTex, uv);
    highp vec4 low = TEX2D(_BackgroundTap, uv);
    highp vec4 medium = TEX2D(_MediumTap, uv);
    highp vec3 blurred = mix(medium.rgb, low.rgb, clamp(c.a * 2.0 - 0.5, 0.0, 1.0));
    FRAGCOLOR = vec4(mix(c.rgb, blurred, clamp(c.a * 2.0, 0.0, 1.0)), c.a);
})";
    const char* showBack = R"(void main() { highp vec4 c = TEX2D(_MainTex, uv); FRAGCOLOR = vec4(mix(c.rgb * 0.5, vec3(1.0, 0.0, 0.0), c.a), 1.0); })";
    const char* frontComposite = R"(uniform sampler2D _ForegroundTap;
uniform highp float _Extrude;
void main()
{
    highp vec4 c = TEX2D(_MainTex, uv);
    highp vec4 f = TEX2D(_ForegroundTap, uv);
    highp float a = clamp(max(c.a, f.a * _Extrude) * 2.0, 0.0, 1.0);
    FRAGCOLOR = vec4(mix(c.rgb, f.rgb, a), c.a);
})";
    const char* showFront = R"(uniform sampler2D _ForegroundTap;
void main() { highp vec4 c = TEX2D(_MainTex, uv); FRAGCOLOR = vec4(mix(c.rgb * 0.5, vec3(0.0, 1.0, 0.0), TEX2D(_ForegroundTap, uv).a), 1.0); })";
    const char* spawn = R"(uniform highp vec4 _Threshhold;
void main()
{
    highp vec4 c = TEX2D(_MainTex, uv);
    highp vec4 around = Box4(_MainTex, uv, _MainTex_TexelSize.xy * 3.0);
    highp float contrast = abs(Luminance(c.rgb) - Luminance(around.rgb));
    highp float keep = step(_Threshhold.y, Luminance(c.rgb)) * step(_Threshhold.x, contrast + 0.5 * step(_Threshhold.y, Luminance(c.rgb)));
    FRAGCOLOR = vec4(c.rgb * keep, keep * c.a);
})";
    return Make("Hidden/LegacyDof/Main",
                "_BackgroundTap (\"Background\", 2D) = \"black\" { }\n_MediumTap (\"Medium\", 2D) = \"black\" { }\n"
                "_ForegroundTap (\"Foreground\", 2D) = \"black\" { }\n",
                {Body(backComposite), Body(showFront), Body(showBack), Body(writeBack, "ColorMask A\n"), Body(frontComposite),
                 Body(writeFront), Body(down), Copy(), Body("void main() { FRAGCOLOR = TEX2D(_MainTex, uv); }", "Blend One One\n"),
                 Copy(), Copy(), Body(spawn)});
}

// Its blurs along _Offsets (in texture units): 0 the background weighted by the circle, 1 and 2
// the foreground spreading its circle outwards, 3 the medium and low copies merged by the circle,
// 4 a plain blur.
ImageEffectShaderText LegacyDofBlur()
{
    const char* back = R"(uniform highp vec4 _Offsets;
void main()
{
    highp vec4 sum = vec4(0.0);
    highp float w = 0.0;
    for (int i = -3; i <= 3; ++i)
    {
        highp vec4 s = TEX2D(_MainTex, uv + _Offsets.xy * float(i));
        highp float k = (4.0 - abs(float(i))) * (s.a + 0.05);
        sum += s * k;
        w += k;
    }
    FRAGCOLOR = sum / w;
})";
    const char* front = R"(uniform highp vec4 _Offsets;
void main()
{
    highp vec4 sum = vec4(0.0);
    highp float spread = 0.0;
    for (int i = -3; i <= 3; ++i)
    {
        highp vec4 s = TEX2D(_MainTex, uv + _Offsets.xy * float(i));
        sum += s * (4.0 - abs(float(i)));
        spread = max(spread, s.a);
    }
    sum /= 16.0;
    FRAGCOLOR = vec4(sum.rgb, max(sum.a, spread * 0.85));
})";
    const char* merge = R"(uniform sampler2D _LowTap;
uniform sampler2D _MediumTap;
void main()
{
    highp vec4 medium = TEX2D(_MediumTap, uv);
    highp vec4 low = TEX2D(_LowTap, uv);
    FRAGCOLOR = vec4(mix(medium.rgb, low.rgb, clamp(medium.a * 1.5, 0.0, 1.0)), max(medium.a, low.a));
})";
    const char* plain = R"(uniform highp vec4 _Offsets;
void main() { FRAGCOLOR = Gauss9(_MainTex, uv, _Offsets.xy); })";
    return Make("Hidden/LegacyDof/Blur",
                "_LowTap (\"Low\", 2D) = \"black\" { }\n_MediumTap (\"Medium\", 2D) = \"black\" { }\n_ForegroundSource (\"High\", 2D) = \"black\" { }\n",
                {Body(back), Body(front), Body(front), Body(merge), Body(plain)});
}

// One sprite per texel of the spawn texture: each quad's corners share its cell's centre, and the
// vertex stage opens the quad by the texel's strength (a texel of strength 0 draws nothing).
const char* const kBokehVS = R"(IN highp vec4 _glesVertex;
IN highp vec4 _glesMultiTexCoord0;
IN highp vec4 _glesMultiTexCoord1;
uniform highp sampler2D _Source;
uniform highp vec4 _AspectScale;
OUT highp vec2 uv;
OUT highp vec4 tint;
void main()
{
#ifdef VELTO_ES3
    highp vec4 c = textureLod(_Source, _glesMultiTexCoord1.xy, 0.0);
#else
    highp vec4 c = texture2DLod(_Source, _glesMultiTexCoord1.xy, 0.0);
#endif
    highp float open = step(0.001, c.a);
    highp vec2 corner = (_glesMultiTexCoord0.xy * 2.0 - 1.0) * _AspectScale.xy * open;
    gl_Position = vec4(_glesMultiTexCoord1.xy * 2.0 - 1.0 + corner, 0.0, 1.0);
    uv = _glesMultiTexCoord0.xy;
    tint = c;
})";

ImageEffectShaderText LegacyDofBokeh()
{
    const char* sprite = R"(VARY highp vec4 tint;
uniform highp float _Intensity;
void main() { FRAGCOLOR = vec4(TEX2D(_MainTex, uv).rgb * tint.rgb * _Intensity, 1.0); })";
    return Make("Hidden/LegacyDof/Bokeh", "_Source (\"Spawn\", 2D) = \"black\" { }\n",
                {WithVertex(kBokehVS, sprite, "Blend One One\n")});
}
} // namespace

std::vector<ImageEffectShaderText> LegacyDepthOfFieldShaders()
{
    return {LegacyDofMain(), LegacyDofBlur(), LegacyDofBokeh()};
}
} // namespace EffectShaderRecipes

VELTO_IMAGE_EFFECTS_UNIT(LegacyDepthOfFieldShaders)
