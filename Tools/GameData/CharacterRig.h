// The player figure and the dwarfs as flat 2D characters, made by code for the bundle and for the
// tests that build the same characters: drawn parts hang under pivots, the clips move, turn and
// scale the pivots (never the drawn parts, whose scale is their size, nor the animated root, which
// the round places) and swap the head's sprite, and the clips carry the animation events that the
// event relay beside the animator receives. Clips are baked from key poses at 30 samples a second,
// eased between keys. Header only; the caller stores the clips and controllers it is handed.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "Game/GameLiterals.h"
#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Renderer/RendererAnimationBinding.h"
#include "Runtime/Graphics/Sprite/Sprite.h"
#include "Tools/GameData/TriggerController.h"

namespace characterrig
{
struct Colour
{
    uint8_t r, g, b;
};

// What the characters are made of, as the writer or a test makes it.
struct Maker
{
    // A game object at local (x, y) under parent.
    std::function<GameObject&(const char* name, float x, float y, GameObject& parent)> make;
    // A sprite of one colour: a square, or a disc; one per name.
    std::function<Sprite&(const char* name, Colour colour, bool disc)> sprite;
    // Draws the sprite on the object, width x height units, in the sorting order.
    std::function<void(GameObject& go, Sprite& sprite, float width, float height, int order)> draw;
    // Keeps an asset made here (clips, controllers).
    std::function<void(Object& asset)> keep;
};

// A key pose of one pivot: position, scale (x, y) or the turn about z in degrees (x).
struct Key
{
    float time;
    float x, y = 0.0f;
};
enum Channel : uint32_t
{
    kPosition = 1,
    kRotation = 2,
    kScale = 3,
};
struct Track
{
    const char* path;
    Channel channel;
    std::vector<Key> keys;
};
struct SpriteKey
{
    float time;
    Sprite* sprite;
};
struct SpriteTrack
{
    const char* path;
    std::vector<SpriteKey> keys;
};
struct Event
{
    float time;
    const char* function;
};
struct ClipSpec
{
    const char* name;
    float length;
    bool loop;
    std::vector<Track> tracks;
    std::vector<SpriteTrack> sprites = {};
    std::vector<Event> events = {};
};

constexpr float kSampleRate = 30.0f;

// The value of eased key poses at time t (held before the first key and after the last).
inline Key Sample(const std::vector<Key>& keys, float t)
{
    if (t <= keys.front().time)
        return keys.front();
    for (size_t i = 1; i < keys.size(); ++i)
        if (t < keys[i].time)
        {
            const Key& a = keys[i - 1];
            const Key& b = keys[i];
            const float u = (t - a.time) / (b.time - a.time);
            const float eased = 0.5f - 0.5f * std::cos(u * 3.14159265f);
            return Key{t, a.x + (b.x - a.x) * eased, a.y + (b.y - a.y) * eased};
        }
    return keys.back();
}

// A clip of the tracks in a dense clip (positions, turns and scales of the pivots, then the sprite
// indices into the clip's object table, stepped at their keys) with its events.
inline AnimationClip& BakeClip(const ClipSpec& spec)
{
    using namespace movarin;
    AnimationClip& clip = *Object::Produce<AnimationClip>();
    clip.Reset();
    clip.SetName(spec.name);
    clip.SetSampleRate(kSampleRate);
    const uint32_t frames = uint32_t(std::lround(spec.length * kSampleRate)) + 1;
    std::vector<std::function<void(float t, std::vector<float>& out)>> writers;
    for (const Track& track : spec.tracks)
    {
        GenericBinding binding;
        binding.path = StringToHash(track.path);
        binding.attribute = track.channel;
        binding.classID = 4;
        clip.GetGenericBindings().push_back(binding);
        writers.push_back([&track](float t, std::vector<float>& out) {
            const Key k = Sample(track.keys, t);
            if (track.channel == kRotation)
            {
                const float half = k.x * 3.14159265f / 360.0f;
                out.insert(out.end(), {0.0f, 0.0f, std::sin(half), std::cos(half)});
            }
            else if (track.channel == kScale)
                out.insert(out.end(), {k.x, k.y, 1.0f});
            else
                out.insert(out.end(), {k.x, k.y, 0.0f});
        });
    }
    for (const SpriteTrack& track : spec.sprites)
    {
        GenericBinding binding;
        binding.path = StringToHash(track.path);
        binding.classID = 212;
        binding.customType = kSpriteRendererSpriteBinding;
        binding.isPPtrCurve = 1;
        clip.GetGenericBindings().push_back(binding);
        const float first = float(clip.GetPPtrCurveMapping().size());
        for (const SpriteKey& key : track.keys)
            clip.GetPPtrCurveMapping().push_back(PPtr<Object>(key.sprite->GetInstanceID()));
        writers.push_back([&track, first](float t, std::vector<float>& out) {
            size_t at = 0;
            while (at + 1 < track.keys.size() && track.keys[at + 1].time <= t + 1e-4f)
                ++at;
            out.push_back(first + float(at));
        });
    }
    std::vector<float> samples;
    for (uint32_t f = 0; f < frames; ++f)
        for (auto& write : writers)
            write(float(f) / kSampleRate, samples);
    const uint32_t curves = uint32_t(samples.size() / frames);

    ClipMuscleConstant& muscle = clip.GetOrCreateMuscleClip(uint32_t(samples.size() * sizeof(float)) + 4096);
    memory::ChainedAllocator& allocator = clip.GetAllocator();
    muscle.m_StartTime = 0.0f;
    muscle.m_StopTime = spec.length;
    muscle.m_LoopTime = spec.loop;
    Clip* data = NewBlobRecord<Clip>(allocator);
    data->m_DenseClip.m_FrameCount = int32_t(frames);
    data->m_DenseClip.m_CurveCount = curves;
    data->m_DenseClip.m_SampleRate = kSampleRate;
    data->m_DenseClip.m_SampleArraySize = uint32_t(samples.size());
    data->m_DenseClip.m_SampleArray.Set(NewBlobArray<float>(allocator, uint32_t(samples.size())));
    for (size_t i = 0; i < samples.size(); ++i)
        data->m_DenseClip.m_SampleArray[i] = samples[i];
    data->m_Binding.Set(NewBlobRecord<ValueArrayConstant>(allocator));
    muscle.m_Clip.Set(data);
    for (const Event& e : spec.events)
    {
        AnimationEvent event;
        event.time = e.time;
        event.functionName = e.function;
        clip.GetEvents().push_back(event);
    }
    return clip;
}

// Clips in state order, baked and kept; a controller over them whose states from firstTriggered on
// are reached by their triggers (from any state, their own included), and whose states marked in
// returning go back to state 0 at their end.
inline AnimatorController& MakeController(const Maker& m, const char* name, const std::vector<const char*>& states,
                                          size_t firstTriggered, const std::vector<ClipSpec>& specs,
                                          const std::vector<bool>& returning)
{
    std::vector<AnimationClip*> clips;
    for (const ClipSpec& spec : specs)
    {
        clips.push_back(&BakeClip(spec));
        m.keep(*clips.back());
    }
    AnimatorController& controller = MakeTriggerController(name, states, firstTriggered, clips, returning);
    // A trigger fired in its own state (the normal pose at a ball reset) restarts it: left set, it
    // would cut the next state short. States change at once: the animator's cross-fade shows the
    // old state's pose again on its last frame, a visible jerk in a swing.
    movarin::StateMachineConstant& machine = *controller.GetControllerConstant()->m_StateMachineArray[0];
    for (uint32_t i = 0; i < machine.m_AnyStateTransitionConstantCount; ++i)
    {
        machine.m_AnyStateTransitionConstantArray[i]->m_CanTransitionToSelf = true;
        machine.m_AnyStateTransitionConstantArray[i]->m_TransitionDuration = 0.0f;
    }
    for (uint32_t s = 0; s < machine.m_StateConstantCount; ++s)
        for (uint32_t i = 0; i < machine.m_StateConstantArray[s]->m_TransitionConstantCount; ++i)
            machine.m_StateConstantArray[s]->m_TransitionConstantArray[i]->m_TransitionDuration = 0.0f;
    m.keep(controller);
    return controller;
}

// The figure stands left of the ball it plays (the animated root sits at the ball's tee), its feet
// 0.2 below the root, facing right.
namespace figure
{
constexpr float kBodyX = -0.8f, kBodyY = 0.35f;
constexpr float kShoulderX = 0.02f, kShoulderY = 0.52f, kAddress = 25.0f;
constexpr float kNeckY = 0.62f;

inline std::vector<Track> Rest()
{
    return {{"Body", kPosition, {{0, kBodyX, kBodyY}}},
            {"Body", kRotation, {{0, 0}}},
            {"Body/Arms", kRotation, {{0, kAddress}}},
            {"Body/Neck", kRotation, {{0, 0}}},
            {"Body/LegBack", kRotation, {{0, 0}}},
            {"Body/LegFront", kRotation, {{0, 0}}}};
}
// A swing: back to `back` degrees, through the ball at `impact` seconds, held at `finish`.
inline ClipSpec Swing(const char* name, float impact, float back, float finish, float lean)
{
    const float top = impact * 0.62f;
    return {name,
            impact + 0.7f,
            false,
            {{"Body/Arms", kRotation, {{0, kAddress}, {top, back}, {impact, kAddress}, {impact + 0.18f, finish}}},
             {"Body", kRotation, {{0, 0}, {top, lean}, {impact, 0}, {impact + 0.2f, -lean * 1.5f}}},
             {"Body/LegFront", kRotation, {{0, 0}, {top, -lean}, {impact + 0.2f, lean}}}},
            {},
            {{impact - 0.08f, "Sound33Event"}}};
}

struct Parts
{
    Sprite* head;
    Sprite* sadHead;
};

// The parts under the figure's root: legs, torso, the neck with head, eye and cap, the arms with
// the club; the sprites the clips swap.
inline Parts Build(const Maker& m, GameObject& root)
{
    const Colour trousers{60, 70, 140}, shirt{215, 80, 60}, skin{245, 200, 160}, cap{170, 40, 40}, eye{40, 50, 90},
        shaft{165, 165, 175}, clubHead{85, 85, 95};
    GameObject& body = m.make("Body", kBodyX, kBodyY, root);
    for (const char* legName : {"LegBack", "LegFront"})
    {
        GameObject& leg = m.make(legName, legName[3] == 'B' ? -0.07f : 0.07f, 0.0f, body);
        m.draw(m.make("Leg", 0, -0.275f, leg), m.sprite("FigureTrousers", trousers, false), 0.14f, 0.55f, 2);
    }
    m.draw(m.make("Torso", 0, 0.3f, body), m.sprite("FigureShirt", shirt, false), 0.4f, 0.6f, 3);
    GameObject& neck = m.make("Neck", 0, kNeckY, body);
    Sprite& head = m.sprite("FigureHead", skin, true);
    Sprite& sadHead = m.sprite("FigureHeadSad", {195, 200, 230}, true);
    m.draw(m.make("Head", 0.02f, 0.2f, neck), head, 0.38f, 0.38f, 3);
    m.draw(m.make("Eye", 0.12f, 0.24f, neck), m.sprite("FigureEye", eye, false), 0.06f, 0.06f, 4);
    m.draw(m.make("Cap", 0.06f, 0.36f, neck), m.sprite("FigureCap", cap, false), 0.44f, 0.1f, 4);
    GameObject& arms = m.make("Arms", kShoulderX, kShoulderY, body);
    const float half = kAddress * 3.14159265f / 360.0f;
    arms.GetTransform().SetLocalRotation(Quaternionf(0, 0, std::sin(half), std::cos(half)));
    m.draw(m.make("Arm", 0, -0.22f, arms), m.sprite("FigureArm", shirt, false), 0.12f, 0.46f, 4);
    m.draw(m.make("Shaft", 0, -0.76f, arms), m.sprite("FigureShaft", shaft, false), 0.05f, 0.64f, 4);
    m.draw(m.make("ClubHead", 0.04f, -1.1f, arms), m.sprite("FigureClubHead", clubHead, false), 0.16f, 0.08f, 4);
    return {&head, &sadHead};
}

// The figure's controller: a state per trigger of GameLiterals::kPlayerTriggers (0 the normal
// pose, reached by its trigger too). The entry, the walk and the coin cheer go back to the normal
// pose at their end; the swings hold their finish and the game over its slump until the round
// fires the normal pose.
inline AnimatorController& Controller(const Maker& m, const Parts& parts)
{
    std::vector<Track> normal = Rest();
    normal[0].keys = {{0, kBodyX, kBodyY}, {1.0f, kBodyX, kBodyY - 0.02f}, {2.0f, kBodyX, kBodyY}};
    normal[2].keys = {{0, kAddress}, {1.0f, kAddress - 3.0f}, {2.0f, kAddress}};
    normal.push_back({"Body", kScale, {{0, 1, 1}, {1.0f, 1.0f, 1.03f}, {2.0f, 1, 1}}});
    const std::vector<ClipSpec> clips = {
        {"Figure.Normal", 2.0f, true, normal, {{"Body/Neck/Head", {{0, parts.head}}}}},
        {"Figure.Enter",
         0.9f,
         false,
         {{"Body", kScale, {{0, 0.2f, 0.2f}, {0.3f, 1.15f, 0.88f}, {0.5f, 0.95f, 1.08f}, {0.7f, 1, 1}}},
          {"Body", kPosition, {{0, kBodyX, kBodyY + 0.6f}, {0.3f, kBodyX, kBodyY}}},
          {"Body/Arms", kRotation, {{0, kAddress}, {0.4f, 150.0f}, {0.6f, 120.0f}, {0.85f, kAddress}}}}},
        {"Figure.Walk",
         1.0f,
         false,
         {{"Body", kPosition, {{0, kBodyX - 1.6f, kBodyY}, {0.25f, kBodyX - 1.2f, kBodyY + 0.05f}, {0.5f, kBodyX - 0.8f, kBodyY},
                               {0.75f, kBodyX - 0.4f, kBodyY + 0.05f}, {1.0f, kBodyX, kBodyY}}},
          {"Body/LegBack", kRotation, {{0, 25}, {0.25f, -25}, {0.5f, 25}, {0.75f, -25}, {1.0f, 0}}},
          {"Body/LegFront", kRotation, {{0, -25}, {0.25f, 25}, {0.5f, -25}, {0.75f, 25}, {1.0f, 0}}},
          {"Body/Arms", kRotation, {{0, 10}, {0.25f, 40}, {0.5f, 10}, {0.75f, 40}, {1.0f, kAddress}}}},
         {},
         {{0.25f, "Sound13Event"}, {0.75f, "Sound13Event"}}},
        Swing("Figure.SwingSoft", 0.5f, -45.0f, 95.0f, 3.0f),
        Swing("Figure.SwingMedium", 0.3f, -90.0f, 130.0f, 5.0f),
        Swing("Figure.SwingHard", 0.4f, -140.0f, 170.0f, 8.0f),
        {"Figure.Cheer",
         1.1f,
         false,
         {{"Body", kPosition, {{0, kBodyX, kBodyY}, {0.25f, kBodyX, kBodyY + 0.45f}, {0.5f, kBodyX, kBodyY},
                               {0.75f, kBodyX, kBodyY + 0.3f}, {1.0f, kBodyX, kBodyY}}},
          {"Body", kScale, {{0, 1, 1}, {0.1f, 1.1f, 0.9f}, {0.25f, 0.95f, 1.06f}, {0.5f, 1.1f, 0.9f}, {0.62f, 1, 1}}},
          {"Body/Arms", kRotation, {{0, kAddress}, {0.2f, 170.0f}, {0.85f, 160.0f}, {1.05f, kAddress}}}},
         {},
         {{0.05f, "Sound31Event"}, {0.25f, "CoinAnimEvent"}}},
        {"Figure.GameOver",
         1.4f,
         false,
         {{"Body", kRotation, {{0, 0}, {0.8f, -12.0f}}},
          {"Body", kPosition, {{0, kBodyX, kBodyY}, {0.8f, kBodyX, kBodyY - 0.05f}}},
          {"Body/Neck", kRotation, {{0, 0}, {0.9f, -28.0f}}},
          {"Body/Arms", kRotation, {{0, kAddress}, {0.7f, 4.0f}}}},
         {{"Body/Neck/Head", {{0, parts.head}, {0.4f, parts.sadHead}}}},
         {{0.3f, "Sound34Event"}}}};
    const std::vector<const char*> states(std::begin(GameLiterals::kPlayerTriggers), std::end(GameLiterals::kPlayerTriggers));
    return MakeController(m, "Figure", states, 0, clips, {false, true, true, false, false, false, true, false});
}
} // namespace figure

// The dwarfs stand on the turf (their roots at its top) and cheer; the shout picture pops up over
// the wind point.
namespace dwarf
{
inline void Build(const Maker& m, GameObject& root, const char* coatName, Colour coat)
{
    GameObject& body = m.make("Body", 0, 0, root);
    m.draw(m.make("Coat", 0, 0.18f, body), m.sprite(coatName, coat, false), 0.32f, 0.36f, 2);
    m.draw(m.make("Head", 0, 0.46f, body), m.sprite("DwarfHead", {245, 205, 170}, true), 0.26f, 0.26f, 3);
    m.draw(m.make("Beard", 0.02f, 0.37f, body), m.sprite("DwarfBeard", {225, 225, 212}, false), 0.2f, 0.1f, 4);
    GameObject& hat = m.make("Hat", 0, 0.58f, body);
    m.draw(m.make("Cone", 0, 0.08f, hat), m.sprite("DwarfHat", {200, 40, 40}, false), 0.2f, 0.2f, 4);
}

// Idle, then the two cheers of the triggers; each cheer goes back to idle at its end.
inline AnimatorController& Controller(const Maker& m)
{
    const std::vector<ClipSpec> clips = {
        {"Dwarf.Idle",
         1.6f,
         true,
         {{"Body", kScale, {{0, 1, 1}, {0.8f, 1.0f, 1.05f}, {1.6f, 1, 1}}},
          {"Body", kPosition, {{0, 0, 0}}},
          {"Body", kRotation, {{0, 0}}},
          {"Body/Hat", kPosition, {{0, 0, 0.58f}}}}},
        {"Dwarf.CheerA",
         1.6f,
         false,
         {{"Body", kPosition, {{0, 0, 0}, {0.2f, 0, 0.35f}, {0.4f, 0, 0}, {0.6f, 0, 0.35f}, {0.8f, 0, 0}, {1.0f, 0, 0.35f}, {1.2f, 0, 0}}},
          {"Body", kScale, {{0, 1, 1}, {0.4f, 1.15f, 0.85f}, {0.5f, 1, 1}, {1.2f, 1.15f, 0.85f}, {1.35f, 1, 1}}},
          {"Body/Hat", kPosition, {{0, 0, 0.58f}, {0.25f, 0, 0.74f}, {0.5f, 0, 0.58f}, {0.85f, 0, 0.74f}, {1.2f, 0, 0.58f}}}}},
        {"Dwarf.CheerB",
         1.6f,
         false,
         {{"Body", kRotation, {{0, 0}, {0.3f, 15.0f}, {0.6f, -15.0f}, {0.9f, 15.0f}, {1.2f, -15.0f}, {1.5f, 0}}},
          {"Body", kScale, {{0, 1, 1}, {0.3f, 1.1f, 1.1f}, {0.6f, 1, 1}, {0.9f, 1.1f, 1.1f}, {1.2f, 1, 1}}}}}};
    return MakeController(m, "Dwarf", {"Idle", GameLiterals::kDwarfCheerA, GameLiterals::kDwarfCheerB}, 1, clips,
                          {false, true, true});
}

inline void BuildShout(const Maker& m, GameObject& root)
{
    GameObject& balloon = m.make("Balloon", 0, 0, root);
    m.draw(m.make("Disc", 0, 0, balloon), m.sprite("ShoutBalloon", {250, 210, 60}, true), 0.8f, 0.6f, 20);
    m.draw(m.make("Mark", 0, 0.06f, balloon), m.sprite("ShoutMark", {200, 40, 40}, false), 0.08f, 0.28f, 21);
    m.draw(m.make("Point", 0, -0.18f, balloon), m.sprite("ShoutPoint", {200, 40, 40}, false), 0.08f, 0.08f, 21);
}

// Hidden (the balloon shrunk away) until the shout trigger pops it up with the dwarfs' call.
inline AnimatorController& ShoutController(const Maker& m)
{
    const std::vector<ClipSpec> clips = {
        {"Shout.Hidden", 1.0f, true, {{"Balloon", kScale, {{0, 0.01f, 0.01f}}}}},
        {"Shout.Shout",
         2.8f,
         false,
         {{"Balloon", kScale, {{0, 0.01f, 0.01f}, {0.2f, 1.3f, 1.3f}, {0.35f, 1, 1}}},
          {"Balloon", kRotation, {{0, 0}, {0.6f, 8.0f}, {1.0f, -8.0f}, {1.4f, 8.0f}, {1.8f, 0}}}},
         {},
         {{0.05f, "Sound32Event"}}}};
    return MakeController(m, "DwarfShout", {"Hidden", GameLiterals::kDwarfShout}, 1, clips, {false, false});
}
} // namespace dwarf
} // namespace characterrig
