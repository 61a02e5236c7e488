// The bundle's particle systems as they are drawn: each one is a system with a particle renderer
// whose material is the sprites' built-in shader over a generated soft dot, flake or plus, its colour
// the particles' own, its sorting order placing it among the field's sprites (the UI draws over
// all of them).
#pragma once

#include <cstdint>
#include <functional>

#include "Game/Gameplay/Effects.h"

class GameObject;
class ParticleSystem;
class SceneBuilder;

// Sorting orders beside the field's sprites: clouds -5, turf 1, splatters 4, ball 5, splash and
// wind sign 6, aim dots 10. A worn costume's trail effect draws over the ball's own trail.
constexpr int kTrailOrder = 3;
constexpr int kCostumeTrailOrder = 4;
constexpr int kWeatherOrder = 8;
constexpr int kBurstOrder = 12;

struct ParticleLook
{
    enum class Texture
    {
        Dot,
        Flake,
        // A plus sign, for a gained life.
        Plus,
    };
    enum class Shape
    {
        Point,
        // Outward from a circle in the view's plane.
        Circle,
        // Across a rectangle in the view's plane.
        Box,
    };

    uint8_t r = 255, g = 255, b = 255, a = 255;
    Texture texture = Texture::Dot;
    float size = 0.2f;
    float lifetime = 1.0f;
    // Along the shape's directions (the circle's outward; a point's and the box's +z, which the
    // side view does not show).
    float speed = 0.0f;
    // Particles a second; with rateIsMultiplier the rate is a constant curve of that height, so
    // the emission rate scripts write (the scalar) multiplies it.
    float rate = 0.0f;
    bool rateIsMultiplier = false;
    // Particles at the start of each play.
    int burst = 0;
    bool looping = true;
    bool playOnAwake = false;
    // Particles stay where they were emitted (a trail) rather than moving with the object.
    bool worldSpace = false;
    Shape shape = Shape::Point;
    float radius = 0.1f;
    float boxX = 1.0f, boxY = 1.0f;
    // A drift in the system's own axes, so a leaning system leans its particles' motion, and a
    // random part of each axis added to it.
    float driftX = 0.0f, driftY = 0.0f;
    float jitterX = 0.0f, jitterY = 0.0f;
    // Fades in over the first fifth of the life and out over the last (else only out at the end).
    bool fadeIn = false;
    // Drawn stretched along the motion (rain).
    bool stretch = false;
    int order = kWeatherOrder;
    int maxParticles = 300;
};

// Adds a particle system drawn with the look to the object.
ParticleSystem& AddDrawnParticles(SceneBuilder& b, GameObject& go, const ParticleLook& look);
using ParticleMaker = std::function<ParticleSystem&(GameObject& go, const ParticleLook& look)>;

// Puts the trail script's object on the ball with the drawn trail, so the trail follows the ball
// and leaves its particles where the ball was. The script reads the ball's body through the
// ball's transform: a script component stored later in the file would not be read yet.
void AttachBallTrail(const ParticleMaker& make, const Ref<Golf::Ball_Lenth>& trail, GameObject& ball);
// Gives the hole effect its sparks on a child object, so they play where the effect is moved to.
void AttachHoleSparks(const ParticleMaker& make, const std::function<GameObject&(const char* name, GameObject& parent)>& child,
                      const Ref<Golf::fx_Effect>& effect);

// The ball's trail: warm dots left behind the flying ball (the play scene's, the tutorial's and the
// map scene's ball), emitting once its script gives it its rate.
ParticleLook BallTrailLook();
// The gold sparks of a hole-in, thrown up from where the hole effect stands.
ParticleLook HoleSparksLook();
// A waterfall's white streaks, running down its sheet from the top of their object to the turf
// height below it, and the foam thrown up where it lands; both play once their ground is placed.
ParticleLook FallsStreaksLook(float height);
ParticleLook FallsFoamLook();

// The one-shot effect objects: each plays its burst when its object is activated (the scripts
// show them by activating or restarting the object). The fifth background effect keeps sparkling
// until it is hidden.
ParticleLook BestFireworksLook();
ParticleLook FifthSparklesLook();
ParticleLook PerfectSparklesLook();
ParticleLook LifeGainLook();
ParticleLook WindStreaksLook();
