// The motion blur effects' shaders, beside MotionBlurEffects.cpp: camera motion blur, its compute
// reconstruction, the velocity clear and the accumulation blur.
#include "ImageEffects/ImageEffectShaderRecipes.h"

#include "ImageEffects/ImageEffectsLibrary.h"

namespace EffectShaderRecipes
{
namespace
{
// Camera motion blur. Velocities are in texture units, signed, in a half-float target: 0 from
// depth through _ToPrevious, 1 shows them, 2 the largest in each tile of _MaxRadius texels, 3 the
// largest around each tile, 4 and 7 gather along the neighbourhood's velocity (7 weighting a disc),
// 5 along the pixel's own, 6 along the camera's blur direction.
const char* const kMotionCommon = R"(uniform sampler2D _VelocityTex;
uniform sampler2D _NeighbourMaxTex;
uniform highp float _MaxVelocity;
uniform highp float _MaxRadius;
uniform highp float _MinVelocity;
uniform highp float _VelocityScale;
uniform highp float _Jitter;
uniform highp float _SoftDepth;
highp vec4 Gather(highp vec2 p, highp vec2 v, bool disc)
{
    highp vec4 sum = TEX2D(_MainTex, p);
    highp float w = 1.0;
    for (int i = 1; i <= 12; ++i)
    {
        highp float t = float(i) / 12.0 - 0.5 + _Jitter * 0.0;
        highp float k = disc ? 1.0 - abs(t) : 1.0;
        sum += TEX2D(_MainTex, p + v * t) * k;
        w += k;
    }
    return sum / w;
}
)";

// Builds the shader whose passes CameraMotionBlur::OnRenderImage selects by number. The four
// gathering passes are made by putting kMotionCommon before a short main; the first four stand
// alone and declare the uniforms they need themselves.
ImageEffectShaderText CameraMotionBlur()
{
    // Rebuilds the pixel's clip position from its coordinate and depth, carries it to the previous
    // frame and takes the difference. Clip space spans 2 where texture space spans 1, hence the
    // 0.5: a move from 0.1 to 0.2 in clip space is 0.05. The divisor's size has a floor so that a
    // w near zero cannot blow up, with its sign put back afterwards. Vectors over the limit are
    // shortened without changing direction.
    const char* velocity = R"(uniform highp sampler2D _CameraDepthTexture;
uniform highp mat4 _ToPrevious;
uniform highp float _MaxVelocity;
uniform highp float _VelocityScale;
void main()
{
    highp float d = TEX2D(_CameraDepthTexture, uv).r;
    highp vec4 clip = vec4(uv * 2.0 - 1.0, d * 2.0 - 1.0, 1.0);
    highp vec4 previous = _ToPrevious * clip;
    highp vec2 v = (clip.xy - previous.xy / max(abs(previous.w), 0.00001) * sign(previous.w)) * 0.5 * _VelocityScale;
    highp float limit = _MaxVelocity * _MainTex_TexelSize.x;
    highp float len = length(v);
    if (len > limit)
        v *= limit / len;
    FRAGCOLOR = vec4(v, 0.0, 1.0);
})";
    // The absolute value lets leftward and downward motion show too. With a display gain of 1, a
    // velocity of 0.01 comes out as 0.5.
    const char* show = R"(uniform highp float _VelocityDisplayScale;
void main() { FRAGCOLOR = vec4(abs(TEX2D(_MainTex, uv).rg) * _VelocityDisplayScale * 50.0, 0.0, 1.0); })";
    // Starts at the centre of the tile's first texel: for a radius of 8 that is 3.5 texels before
    // uv on each axis. The loops have fixed bounds and skip what lies outside the tile, so no more
    // than 10 texels a side are read and larger tiles would be searched only in part. The whole
    // vector is kept, not the maximum of each component, so the direction stays a real one.
    const char* tileMax = R"(uniform highp float _MaxRadius;
void main()
{
    highp vec2 texel = _MainTex_TexelSize.xy;
    highp vec2 start = uv - texel * (_MaxRadius * 0.5 - 0.5) * vec2(1.0);
    highp vec2 best = vec2(0.0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
        {
            if (float(x) >= _MaxRadius || float(y) >= _MaxRadius)
                continue;
            highp vec2 v = TEX2D(_MainTex, start + texel * vec2(float(x), float(y))).rg;
            if (dot(v, v) > dot(best, best))
                best = v;
        }
    FRAGCOLOR = vec4(best, 0.0, 1.0);
})";
    // Includes the tile itself and its eight neighbours, so a still pixel next to a fast tile is
    // blurred by the motion that may reach into it. At the border it relies on the clamped wrap
    // mode the caller sets on the tile texture.
    const char* neighbourMax = R"(void main()
{
    highp vec2 best = vec2(0.0);
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x)
        {
            highp vec2 v = TEX2D(_MainTex, uv + _MainTex_TexelSize.xy * vec2(float(x), float(y))).rg;
            if (dot(v, v) > dot(best, best))
                best = v;
        }
    FRAGCOLOR = vec4(best, 0.0, 1.0);
})";
    const std::string common = kMotionCommon;
    // The floor is given in texels and scaled to texture units before comparing. Below it the
    // pixel is copied with one colour read instead of the 13 that Gather makes.
    const std::string reconstruct = common + R"(void main()
{
    highp vec2 v = TEX2D(_NeighbourMaxTex, uv).rg;
    if (length(v) < _MinVelocity * _MainTex_TexelSize.x) { FRAGCOLOR = TEX2D(_MainTex, uv); return; }
    FRAGCOLOR = Gather(uv, v, false);
})";
    // Same as the pass above, except that Gather weights samples by 1 - |t|: the one at the centre
    // counts 1, the farthest one 0.5.
    const std::string disc = common + R"(void main()
{
    highp vec2 v = TEX2D(_NeighbourMaxTex, uv).rg;
    if (length(v) < _MinVelocity * _MainTex_TexelSize.x) { FRAGCOLOR = TEX2D(_MainTex, uv); return; }
    FRAGCOLOR = Gather(uv, v, true);
})";
    // Reads the velocity texture directly, so this pass needs neither the tile nor the neighbour
    // pass to have run.
    const std::string local = common + R"(void main() { FRAGCOLOR = Gather(uv, TEX2D(_VelocityTex, uv).rg, false); })";
    // The direction arrives in pixels with x for vertical and y for horizontal blur, so the two
    // are swapped and the vertical one negated. The w part grows with the distance from the middle
    // of the picture, giving a zoom blur that is zero at the centre.
    const std::string camera = common + R"(uniform highp vec4 _BlurDirection;
void main()
{
    highp vec2 v = (_BlurDirection.yx * vec2(1.0, -1.0) + (uv - 0.5) * _BlurDirection.w) * _MainTex_TexelSize.xy * _VelocityScale;
    FRAGCOLOR = Gather(uv, v, false);
})";
    // The order of this list sets the pass numbers. The disc variant stands last, as pass 7,
    // although it is built earlier; moving an entry would make the caller draw with the wrong
    // pass.
    return Make("Hidden/CameraMotionBlur",
                "_VelocityTex (\"Velocity\", 2D) = \"black\" { }\n_NeighbourMaxTex (\"Neighbour max\", 2D) = \"black\" { }\n"
                "_TileMaxTex (\"Tile max\", 2D) = \"black\" { }\n",
                {Body(velocity), Body(show), Body(tileMax), Body(neighbourMax), Body(reconstruct), Body(local), Body(camera), Body(disc)});
}

// The compute reconstruction of camera motion blur, for OpenGL ES 3.1 devices: 0 the largest
// velocity of each tile of _MaxRadius texels, gathered two by two (the tile is as large as the
// stored limit: it is not held to the tiles of the other filters); 1 the largest around each
// tile; 2 the reconstruction: samples along the neighbourhood's velocity, each weighted by which
// of the two points lies in front (soft depth) and whose motion reaches the other.
ImageEffectShaderText CameraMotionBlurCompute()
{
    // Tile n begins at texel n * k, taken from the fragment's position instead of uv. Adding 1 to
    // the texel index puts the sample point on the corner shared by four texels, so one gather
    // returns all of them. When k is odd the last gather reaches past the tile: for k = 5, x = 4
    // also fetches texel 5, which the check drops. The lower bound of 1 keeps the loops from being
    // empty.
    const char* tileMax = R"(uniform highp float _MaxRadius;
void main()
{
    highp int k = max(int(_MaxRadius), 1);
    highp ivec2 origin = ivec2(gl_FragCoord.xy) * k;
    highp vec2 texel = 1.0 / vec2(textureSize(_MainTex, 0));
    // A gather's texels in its component order, from the one at the sample point's lower left.
    const ivec2 kCorner[4] = ivec2[4](ivec2(0, 1), ivec2(1, 1), ivec2(1, 0), ivec2(0, 0));
    highp vec2 best = vec2(0.0);
    for (int y = 0; y < k; y += 2)
        for (int x = 0; x < k; x += 2)
        {
            highp vec2 p = (vec2(origin + ivec2(x, y)) + 1.0) * texel;
            highp vec4 r = textureGather(_MainTex, p, 0), g = textureGather(_MainTex, p, 1);
            for (int i = 0; i < 4; ++i)
            {
                if (x + kCorner[i].x >= k || y + kCorner[i].y >= k)
                    continue;
                highp vec2 v = vec2(r[i], g[i]);
                if (dot(v, v) > dot(best, best))
                    best = v;
            }
        }
    FRAGCOLOR = vec4(best, 0.0, 1.0);
})";
    // texelFetch takes no notice of the wrap mode and is undefined outside the texture, so the
    // coordinates are clamped by hand.
    const char* neighbourMax = R"(void main()
{
    highp ivec2 last = textureSize(_MainTex, 0) - 1;
    highp ivec2 at = ivec2(gl_FragCoord.xy);
    highp vec2 best = vec2(0.0);
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x)
        {
            highp vec2 v = texelFetch(_MainTex, clamp(at + ivec2(x, y), ivec2(0), last), 0).rg;
            if (dot(v, v) > dot(best, best))
                best = v;
        }
    FRAGCOLOR = vec4(best, 0.0, 1.0);
})";
    // Both speeds are held to at least half a pixel because they serve as divisors. The centre
    // starts with weight 1 / own, so a still pixel (weight 2) keeps its colour far more than one
    // moving 10 pixels (0.1), and the total can never be zero. Without jitter, t runs from -0.9375
    // to 0.9375 in 16 steps; the noise moves all of a pixel's samples together, by up to half a
    // step at a jitter of 1.
    const char* reconstruct = R"(uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
uniform sampler2D _VelocityTex;
uniform sampler2D _NeighbourMaxTex;
uniform sampler2D _NoiseTex;
uniform highp float _MaxRadius;
uniform highp float _MinVelocity;
uniform highp float _VelocityScale;
uniform highp float _Jitter;
uniform highp float _SoftDepth;
const int kSamples = 16;
highp float Depth(highp vec2 p) { return 1.0 / (_ZBufferParams.x * TEX2D(_CameraDepthTexture, p).r + _ZBufferParams.y); }
// 1 while a lies no further than b, falling to 0 over the soft depth behind it.
highp float NotBehind(highp float a, highp float b) { return clamp(1.0 - (a - b) / _SoftDepth, 0.0, 1.0); }
highp float Cone(highp float distance, highp float reach) { return clamp(1.0 - distance / reach, 0.0, 1.0); }
highp float Cylinder(highp float distance, highp float reach) { return 1.0 - smoothstep(0.95 * reach, 1.05 * reach, distance); }
void main()
{
    highp vec2 pixels = vec2(textureSize(_MainTex, 0));
    highp vec4 centre = TEX2D(_MainTex, uv);
    // Velocities are in texture units: in pixels of the picture here.
    highp vec2 neighbourhood = TEX2D(_NeighbourMaxTex, uv).rg * pixels;
    highp float reach = length(neighbourhood);
    if (reach < max(_MinVelocity, 0.5))
    {
        FRAGCOLOR = centre;
        return;
    }
    highp float own = max(length(TEX2D(_VelocityTex, uv).rg * pixels), 0.5);
    highp float depth = Depth(uv);
    highp ivec2 noiseSize = max(textureSize(_NoiseTex, 0), ivec2(1));
    highp float jitter = (texelFetch(_NoiseTex, ivec2(gl_FragCoord.xy) % noiseSize, 0).r - 0.5) * _Jitter;
    highp float total = 1.0 / own;
    highp vec4 sum = centre * total;
    for (int i = 0; i < kSamples; ++i)
    {
        highp float t = mix(-1.0, 1.0, (float(i) + 0.5 + jitter) / float(kSamples));
        highp vec2 offset = neighbourhood * t;
        highp vec2 p = uv + offset / pixels;
        highp float distance = length(offset);
        highp float other = max(length(TEX2D(_VelocityTex, p).rg * pixels), 0.5);
        highp float otherDepth = Depth(p);
        highp float w = NotBehind(otherDepth, depth) * Cone(distance, other) + NotBehind(depth, otherDepth) * Cone(distance, own) +
                        Cylinder(distance, other) * Cylinder(distance, own) * 2.0;
        sum += TEX2D(_MainTex, p) * w;
        total += w;
    }
    FRAGCOLOR = sum / total;
})";
    // The numbers are again positions in the list, and the caller runs them in that order because
    // each pass reads the one before. The shader subtracts 0.5 from the noise, so the grey default
    // leaves the jitter close to zero.
    return MakeComputeClass("Hidden/CameraMotionBlur/Compute",
                            "_VelocityTex (\"Velocity\", 2D) = \"black\" { }\n_NeighbourMaxTex (\"Neighbour max\", 2D) = \"black\" { }\n"
                            "_NoiseTex (\"Noise\", 2D) = \"grey\" { }\n",
                            {Body(tileMax), Body(neighbourMax), Body(reconstruct)});
}

// What the velocity camera draws over the cleared layers: no motion.
ImageEffectShaderText VelocityClear()
{
    // Zero in red and green reads as a still pixel in the other passes, so a gather along it stays
    // in place.
    return Make("Hidden/CameraMotionBlur/VelocityClear", "", {Body("void main() { FRAGCOLOR = vec4(0.0, 0.0, 0.0, 1.0); }")});
}

// Accumulation: the frame blended over the kept picture by _Accumulation (its share).
ImageEffectShaderText AccumulationBlur()
{
    // Alpha carries the share to the blend stage: at 0.2 the result is 0.2 of the new frame plus
    // 0.8 of what the target already holds. The target's earlier contents must therefore be intact
    // when this is drawn.
    return Make("Hidden/AccumulationBlur", "",
                {Body(R"(uniform highp float _Accumulation;
void main() { FRAGCOLOR = vec4(TEX2D(_MainTex, uv).rgb, _Accumulation); })", "Blend SrcAlpha OneMinusSrcAlpha\n")});
}
} // namespace

// Pass numbers count within one shader, so the order of this list does not affect them.
std::vector<ImageEffectShaderText> MotionBlurEffectShaders()
{
    return {CameraMotionBlur(), CameraMotionBlurCompute(), VelocityClear(), AccumulationBlur()};
}
} // namespace EffectShaderRecipes

VELTO_IMAGE_EFFECTS_UNIT(MotionBlurEffectShaders)
