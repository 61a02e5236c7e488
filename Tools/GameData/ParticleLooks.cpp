/*
 * Turns a plain description of a particle effect into a configured particle system with its
 * renderer, and holds the descriptions for the game's effects. A look is filled in by one of the
 * small functions, then AddDrawnParticles copies it into the system's modules and picks a material
 * whose texture is drawn pixel by pixel here. The attach functions at the end take a maker
 * callback instead of the builder, and store the resulting system in the script object that drives
 * it.
 */
#include "Tools/GameData/ParticleLooks.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "Runtime/Foundation/Math/AnimationCurve.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Tools/GameData/SceneBuilder.h"

namespace
{
constexpr int kTextureSize = 32;

// Two keys of the same value at 0 and 1 make a curve that is constant over the whole normalised
// time.
AnimationCurve Flat(float value)
{
    AnimationCurve curve;
    const AnimationCurve::Keyframe keys[2] = {AnimationCurve::Keyframe(0.0f, value), AnimationCurve::Keyframe(1.0f, value)};
    curve.Assign(keys, keys + 2);
    return curve;
}

void Constant(MinMaxCurve& curve, float value)
{
    curve.minMaxState = kMMCScalar;
    curve.scalar = value;
    // BuildPolynomials comes last, so it works from the mode and value just set; the other curve
    // set-ups here keep the same order.
    curve.isOptimized = curve.BuildPolynomials();
}

// Between two constants: the curves' first keys times the scalar.
void Between(MinMaxCurve& curve, float low, float high)
{
    curve.minMaxState = kMMCTwoConstants;
    // A scalar of 1 leaves the two keys as the real bounds.
    curve.scalar = 1.0f;
    curve.minCurve = Flat(low);
    curve.maxCurve = Flat(high);
    curve.isOptimized = curve.BuildPolynomials();
}

// A white soft dot (alpha falling off to the rim) or a six-armed flake, premultiplied by the
// sprites' shader.
void DotPixel(int x, int y, uint8_t* p)
{
    const float c = kTextureSize * 0.5f;
    // The half added to x and y measures from the pixel's centre. The result is 0 at the middle of
    // the picture, 1 at the rim and more in the corners, where the clamp below makes the dot
    // transparent.
    const float d = std::sqrt((x + 0.5f - c) * (x + 0.5f - c) + (y + 0.5f - c) * (y + 0.5f - c)) / c;
    const float alpha = std::clamp(1.0f - d, 0.0f, 1.0f);
    p[0] = p[1] = p[2] = 255;
    // The factor gives the dot a solid core: alpha is full out to about 0.55 of the radius, then
    // falls evenly to 0. At 0.75 it is 0.25 * 2.2 = 0.55, stored as 140.
    p[3] = uint8_t(std::lround(255.0f * std::min(1.0f, alpha * 2.2f)));
}
void FlakePixel(int x, int y, uint8_t* p)
{
    const float c = kTextureSize * 0.5f;
    const float dx = x + 0.5f - c, dy = y + 0.5f - c;
    const float r = std::sqrt(dx * dx + dy * dy) / c;
    // The distance to the nearest of three lines through the centre, 60 degrees apart.
    float arm = 1e9f;
    for (int i = 0; i < 3; ++i)
    {
        const float a = float(i) * 1.0471976f;
        // With (cos a, sin a) as the line's direction, this is the pixel's distance from it at a
        // right angle. Each line runs both ways from the centre, so three lines make six arms.
        arm = std::min(arm, std::fabs(dx * std::sin(a) - dy * std::cos(a)));
    }
    // Arms reach 1.6 pixels to either side of their line and end just inside the rim; the second
    // test fills a round hub where they meet.
    const bool in = r <= 0.95f && (arm <= 1.6f || r <= 0.3f);
    p[0] = p[1] = p[2] = 255;
    p[3] = in ? 255 : 0;
}

void PlusPixel(int x, int y, uint8_t* p)
{
    const float c = kTextureSize * 0.5f;
    const float dx = std::fabs(x + 0.5f - c), dy = std::fabs(y + 0.5f - c);
    // With 32 pixels a side, the bars come out 26 pixels long and 8 thick, leaving a clear margin
    // of 3 at each end.
    const float arm = c * 0.8f, half = c * 0.22f;
    const bool in = (dx <= half && dy <= arm) || (dy <= half && dx <= arm);
    p[0] = p[1] = p[2] = 255;
    p[3] = in ? 255 : 0;
}

Velto::Material& MaterialOf(SceneBuilder& b, ParticleLook::Texture texture)
{
    const char* name = texture == ParticleLook::Texture::Flake ? "ParticleFlake"
                       : texture == ParticleLook::Texture::Plus ? "ParticlePlus"
                                                                : "ParticleDot";
    // This choice must match the one for the name above: a new texture needs a branch in both, or
    // it is drawn as the dot.
    auto pixel = texture == ParticleLook::Texture::Flake ? FlakePixel : texture == ParticleLook::Texture::Plus ? PlusPixel : DotPixel;
    return b.Shared<Velto::Material>(name, [&]() -> Velto::Material& {
        Texture2D& picture = b.MakePictureTexture(name, kTextureSize, pixel);
        Velto::Material& material = b.SpriteMaterial(name);
        static const FastPropertyName kMainTex("_MainTex");
        material.SetTexture(kMainTex, picture.GetInstanceID());
        return material;
    });
}
} // namespace

ParticleSystem& AddDrawnParticles(SceneBuilder& b, GameObject& go, const ParticleLook& look)
{
    ParticleSystem& system = b.Add<ParticleSystem>(go);
    ParticleSystemSettings& settings = system.GetSettings();
    settings.looping = look.looping;
    // A one-shot system runs for one particle lifetime; a looping one repeats every five seconds.
    settings.lengthInSec = look.looping ? 5.0f : look.lifetime;
    settings.playOnAwake = look.playOnAwake;
    settings.moveWithTransform = !look.worldSpace;

    InitialModule& initial = system.GetInitialModule();
    Constant(initial.startLifetime, look.lifetime);
    Constant(initial.startSpeed, look.speed);
    Constant(initial.startSize, look.size);
    initial.startColor.minMaxState = kMMGColor;
    initial.startColor.maxColor = Color32(look.r, look.g, look.b, look.a);
    // With no gravity, rising and falling come from the look's drift alone, at a steady speed.
    initial.gravityModifier = 0.0f;
    initial.maxNumParticles = look.maxParticles;

    ShapeModule& shape = system.GetShapeModule();
    // A point look switches the module off, so the type and sizes set below matter only for boxes
    // and circles.
    shape.enabled = look.shape != ParticleLook::Shape::Point;
    shape.type = look.shape == ParticleLook::Shape::Box ? kShapeBox : kShapeCircle;
    shape.arc = 360.0f;
    shape.radius = look.radius;
    shape.boxX = look.boxX;
    shape.boxY = look.boxY;
    shape.boxZ = 0.0f;

    EmissionModule& emission = system.GetEmissionModule();
    emission.rate.scalar = look.rate;
    if (look.rateIsMultiplier)
    {
        // The rate moves into a flat curve and the scalar becomes 1, so the scalar can change
        // without losing the look's own rate.
        emission.rate.minMaxState = kMMCCurve;
        emission.rate.maxCurve = Flat(look.rate);
        emission.rate.scalar = 1.0f;
    }
    emission.rate.isOptimized = emission.rate.BuildPolynomials();
    emission.burstCount = look.burst > 0 ? 1 : 0;
    emission.burstTime[0] = 0.0f;
    // The floor at 0 stops a negative burst from wrapping in the unsigned field, where -1 would
    // become 65535.
    emission.burstParticleCount[0] = uint16_t(std::max(look.burst, 0));

    if (look.driftX != 0.0f || look.driftY != 0.0f || look.jitterX != 0.0f || look.jitterY != 0.0f)
    {
        VelocityModule& velocity = system.GetVelocityModule();
        velocity.enabled = true;
        velocity.inWorldSpace = false;
        // Drift is the middle of the range and jitter its half-width: a drift of 12 with a jitter
        // of 2 gives speeds from 10 to 14.
        Between(velocity.x, look.driftX - look.jitterX, look.driftX + look.jitterX);
        Between(velocity.y, look.driftY - look.jitterY, look.driftY + look.jitterY);
        // The z axis stays still but is given the same two-constant mode as x and y.
        Between(velocity.z, 0.0f, 0.0f);
    }

    // Alpha over the life: in and out, or full until the last fifth.
    ColorModule& colour = system.GetColorModule();
    colour.enabled = true;
    colour.gradient.minMaxState = kMMGGradient;
    Gradient& fade = colour.gradient.maxGradient;
    // Times run from 0 to 65535 over the particle's life, so 13107 is one fifth and 52428 four
    // fifths. Without a fade-in the first two keys coincide at 0, both opaque.
    const uint16_t times[4] = {0, uint16_t(look.fadeIn ? 13107 : 0), 52428, 65535};
    const uint8_t alphas[4] = {uint8_t(look.fadeIn ? 0 : 255), 255, 255, 0};
    fade.SetNumColorKeys(2);
    fade.SetNumAlphaKeys(4);
    for (int i = 0; i < 4; ++i)
    {
        Color32 key = fade.GetKey(i);
        // The gradient is white throughout, so it changes only the alpha and the tint stays with
        // the start colour.
        key.r = key.g = key.b = 255;
        key.a = alphas[i];
        fade.SetKey(i, key);
        fade.SetAlphaTime(i, times[i]);
    }
    fade.SetColorTime(0, 0);
    fade.SetColorTime(1, 65535);

    system.Stop();

    ParticleSystemRenderer& renderer = b.Add<ParticleSystemRenderer>(go);
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(MaterialOf(b, look.texture).GetInstanceID(), 0);
    renderer.SetSortingOrder(look.order);
    if (look.stretch)
    {
        renderer.SetRenderMode(kParticleRenderStretch);
        renderer.SetVelocityScale(0.04f);
        renderer.SetLengthScale(1.0f);
    }
    return system;
}

ParticleLook BallTrailLook()
{
    ParticleLook look;
    look.r = 255;
    look.g = 170;
    look.b = 60;
    look.size = 0.35f;
    look.lifetime = 0.5f;
    look.rate = 40.0f;
    look.playOnAwake = true;
    // Particles stay where they were emitted while the ball moves on, which is what draws the
    // trail. At 40 a second for half a second, about 20 are alive at once.
    look.worldSpace = true;
    look.order = kTrailOrder;
    return look;
}

ParticleLook HoleSparksLook()
{
    ParticleLook look;
    look.r = 255;
    look.g = 205;
    look.b = 40;
    look.size = 0.35f;
    look.lifetime = 0.9f;
    look.speed = 2.5f;
    look.burst = 24;
    look.looping = false;
    look.shape = ParticleLook::Shape::Circle;
    look.radius = 0.2f;
    look.driftY = 1.2f;
    look.order = kBurstOrder;
    return look;
}

ParticleLook FallsStreaksLook(float height)
{
    constexpr float kFallSpeed = 9.0f;
    ParticleLook look;
    look.r = 235;
    look.g = 245;
    look.b = 255;
    look.a = 230;
    look.size = 0.14f;
    // The lifetime follows from the drift, so a streak at the middle speed covers just the height:
    // 4.5 units take 0.5 seconds. The jitter makes others travel from 3.75 to 5.25 units.
    look.lifetime = height / kFallSpeed;
    look.rate = 30.0f;
    look.playOnAwake = true;
    look.shape = ParticleLook::Shape::Box;
    look.boxX = 1.0f;
    look.boxY = 0.2f;
    look.driftY = -kFallSpeed;
    look.jitterY = 1.5f;
    look.stretch = true;
    // Over the falls' sheet (-3), under the turf (-1) that hides where the streaks end.
    look.order = -2;
    // At 30 a second the cap is reached only when streaks live 5 seconds, a height of 45.
    look.maxParticles = 150;
    return look;
}

ParticleLook FallsFoamLook()
{
    ParticleLook look;
    look.r = 235;
    look.g = 245;
    look.b = 255;
    look.size = 0.3f;
    look.lifetime = 0.6f;
    look.speed = 0.8f;
    look.rate = 25.0f;
    look.playOnAwake = true;
    look.shape = ParticleLook::Shape::Circle;
    look.radius = 0.3f;
    // Up from the turf: the drift outruns the circle's downward throw.
    look.driftY = 1.0f;
    look.order = 0;
    look.maxParticles = 40;
    return look;
}

namespace
{
// A burst thrown out from a circle, played when its object is activated.
ParticleLook Burst(uint8_t r, uint8_t g, uint8_t b, int count, float speed, float lifetime)
{
    ParticleLook look;
    look.r = r;
    look.g = g;
    look.b = b;
    look.burst = count;
    look.speed = speed;
    look.lifetime = lifetime;
    look.looping = false;
    look.playOnAwake = true;
    look.shape = ParticleLook::Shape::Circle;
    look.order = kBurstOrder;
    return look;
}
} // namespace

ParticleLook BestFireworksLook()
{
    // Rose shells falling back a little as they fade.
    ParticleLook look = Burst(255, 80, 150, 80, 6.0f, 1.4f);
    look.size = 0.4f;
    look.radius = 0.3f;
    // With a jitter of the same size, the vertical drift lies between -3 and 0, so it never lifts
    // a spark.
    look.driftY = -1.5f;
    look.jitterX = look.jitterY = 1.5f;
    return look;
}

ParticleLook FifthSparklesLook()
{
    // Not a burst in the end: the count of 0 and the looping below make it a steady emission,
    // about 28 flakes alive at 14 a second for 2 seconds.
    ParticleLook look = Burst(255, 250, 190, 0, 0.0f, 2.0f);
    look.texture = ParticleLook::Texture::Flake;
    look.size = 0.35f;
    look.rate = 14.0f;
    look.looping = true;
    look.shape = ParticleLook::Shape::Box;
    look.boxX = 20.0f;
    look.boxY = 8.0f;
    look.jitterX = look.jitterY = 0.3f;
    look.fadeIn = true;
    look.order = kWeatherOrder;
    return look;
}

ParticleLook PerfectSparklesLook()
{
    ParticleLook look = Burst(255, 255, 255, 40, 3.5f, 1.2f);
    look.texture = ParticleLook::Texture::Flake;
    look.size = 0.5f;
    look.radius = 0.5f;
    return look;
}

ParticleLook LifeGainLook()
{
    // A few pluses rising from the life icon.
    ParticleLook look = Burst(255, 70, 90, 8, 1.2f, 0.9f);
    look.texture = ParticleLook::Texture::Plus;
    look.size = 0.6f;
    look.radius = 0.3f;
    // The drift is stronger than the throw of 1.2, so even a plus thrown straight down still
    // rises, at 0.3.
    look.driftY = 1.5f;
    return look;
}

ParticleLook WindStreaksLook()
{
    // Streaks blown along the system's own x, which the wind's rotation turns to the wind's way.
    // Pale cyan, apart from the clouds' white.
    ParticleLook look = Burst(205, 245, 255, 24, 0.0f, 1.2f);
    look.size = 0.15f;
    look.shape = ParticleLook::Shape::Box;
    look.boxX = 18.0f;
    look.boxY = 14.0f;
    // The throw speed is 0, so the drift does all the moving: 10 to 14 units a second for 1.2
    // seconds, or 12 to 16.8 units.
    look.driftX = 12.0f;
    look.jitterX = 2.0f;
    look.stretch = true;
    look.order = kWeatherOrder;
    return look;
}

// The trail must already sit on a live object, as its native pointer is used directly. That object
// is hung under the ball, keeps its local position and receives the particle system itself.
void AttachBallTrail(const ParticleMaker& make, const Ref<Golf::Ball_Lenth>& trail, GameObject& ball)
{
    GameObject& owner = *static_cast<GameObject*>(trail->get_gameObject()->m_CachedPtr);
    owner.FindTransform()->SetParent(ball.FindTransform(), SetParentMode::LocalPositionStays);
    trail->trail = SceneBuilder::Wrap<VeltoEngine::ParticleSystem>(make(owner, BallTrailLook()));
    // The script is given the ball's transform, wrapped as a component, rather than the ball
    // object.
    trail->ball = SceneBuilder::Wrap<VeltoEngine::Component>(*ball.FindTransform());
}

void AttachHoleSparks(const ParticleMaker& make, const std::function<GameObject&(const char* name, GameObject& parent)>& child,
                      const Ref<Golf::fx_Effect>& effect)
{
    GameObject& owner = *static_cast<GameObject*>(effect->get_gameObject()->m_CachedPtr);
    // Unlike the ball's trail, the sparks get a child object of their own under the effect's, made
    // before the particle system is added to it.
    effect->particles = SceneBuilder::Wrap<VeltoEngine::ParticleSystem>(make(child("HoleParticles", owner), HoleSparksLook()));
}
