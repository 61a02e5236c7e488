// 2D physics: 1,000 circles and boxes falling onto an edge ground, stepped 600 times at 0.02
// through the engine's fixed step (write-back and callbacks included), beside a bare Box2D world
// of the same bodies stepped in the same program; and the write-back and interpolation of 1,000
// bodies four levels deep, beside a bare loop of Transform::SetPositionAndRotation over the same
// transforms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include <box2d/box2d.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/CircleCollider2D.h"
#include "Runtime/Physics2D/EdgeCollider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DStartup.h"
#include "Runtime/Physics2D/Physics2DWorld.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Player/Time/TimeManager.h"

namespace
{
const int kBodies = 1000;
const int kSteps = 600;
const float kStep = 0.02f;
const int kGroundPoints = 41;

void StartEngine()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    LinkPhysics2DClasses();
    StartClassSystemWithModules();
}

// Body i: a circle of radius 0.5 (even i) or a unit box (odd i), on a grid above the ground.
b2Vec2 BodyPosition(int i)
{
    return b2Vec2(float(i % 40) * 1.1f - 22.0f, 1.0f + float(i / 40) * 1.1f);
}

b2Vec2 GroundPoint(int i)
{
    const float x = -40.0f + 2.0f * float(i);
    return b2Vec2(x, 0.2f * std::sin(x));
}

GameObject& MakeObject(float x, float y)
{
    GameObject& gameObject = CreateGameObjectWithComponents("b", "Transform", nullptr);
    gameObject.GetTransform().SetPosition(Vector3f(x, y, 0.0f));
    return gameObject;
}

template<class T>
T& AddNew(GameObject& gameObject)
{
    return *static_cast<T*>(GameObject::AddComponentByClassID(gameObject, T::kClassID, nullptr));
}

std::vector<GameObject*> MakeEngineScene()
{
    std::vector<GameObject*> roots;
    GameObject& ground = MakeObject(0.0f, 0.0f);
    EdgeCollider2D& edge = AddNew<EdgeCollider2D>(ground);
    std::vector<Vector2f> points;
    for (int i = 0; i < kGroundPoints; ++i)
        points.push_back(Vector2f(GroundPoint(i).x, GroundPoint(i).y));
    edge.SetPoints(points.data(), int(points.size()));
    roots.push_back(&ground);
    for (int i = 0; i < kBodies; ++i)
    {
        const b2Vec2 p = BodyPosition(i);
        GameObject& body = MakeObject(p.x, p.y);
        AddNew<Rigidbody2D>(body);
        if (i % 2 == 0)
            AddNew<CircleCollider2D>(body);
        else
            AddNew<BoxCollider2D>(body);
        roots.push_back(&body);
    }
    return roots;
}

void DestroyScene(std::vector<GameObject*>& roots)
{
    for (GameObject* root : roots)
        DestroyGameObjectHierarchy(*root);
    roots.clear();
}

void BM_Physics2DEngineStep(benchmark::State& state)
{
    StartEngine();
    Physics2DManager& manager = *GetPhysics2DManager();
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<GameObject*> roots = MakeEngineScene();
        state.ResumeTiming();
        for (int i = 0; i < kSteps; ++i)
            manager.Step();
        state.PauseTiming();
        benchmark::DoNotOptimize(roots.back()->GetTransform().GetPosition());
        DestroyScene(roots);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Physics2DEngineStep)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same bodies in a world of their own: the same masses (circles of density 1 / (pi r^2)),
// friction 0.4, restitution 0, two-sided edge segments and 8 and 3 iterations.
void BM_Physics2DBareBox2D(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        b2World* world = new b2World(b2Vec2(0.0f, -9.81f));
        b2BodyDef groundDefinition;
        b2Body* ground = world->CreateBody(&groundDefinition);
        for (int i = 0; i + 1 < kGroundPoints; ++i)
        {
            b2EdgeShape segment;
            segment.SetTwoSided(GroundPoint(i), GroundPoint(i + 1));
            b2FixtureDef fixture;
            fixture.shape = &segment;
            fixture.friction = 0.4f;
            ground->CreateFixture(&fixture);
        }
        for (int i = 0; i < kBodies; ++i)
        {
            b2BodyDef definition;
            definition.type = b2_dynamicBody;
            definition.position = BodyPosition(i);
            definition.angularDamping = 0.05f;
            b2Body* body = world->CreateBody(&definition);
            b2CircleShape circle;
            circle.m_radius = 0.5f;
            b2PolygonShape box;
            box.SetAsBox(0.5f, 0.5f);
            b2FixtureDef fixture;
            fixture.shape = i % 2 == 0 ? static_cast<const b2Shape*>(&circle) : &box;
            fixture.density = i % 2 == 0 ? 1.0f / (b2_pi * 0.25f) : 1.0f;
            fixture.friction = 0.4f;
            body->CreateFixture(&fixture);
        }
        state.ResumeTiming();
        for (int i = 0; i < kSteps; ++i)
            world->Step(kStep, 8, 3);
        state.PauseTiming();
        benchmark::DoNotOptimize(world->GetBodyList()->GetPosition());
        delete world;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Physics2DBareBox2D)->Unit(benchmark::kMillisecond)->Iterations(5);

// 250 chains of four game objects; with bodies, each has a rigid body without shapes that moves
// and turns, interpolated.
struct MovingChains
{
    std::vector<GameObject*> roots;
    std::vector<Transform*> transforms;

    explicit MovingChains(bool withBodies)
    {
        for (int chain = 0; chain < kBodies / 4; ++chain)
        {
            Transform* parent = nullptr;
            for (int depth = 0; depth < 4; ++depth)
            {
                GameObject& object = MakeObject(float(chain), float(depth));
                if (parent)
                    object.GetTransform().SetParent(parent, SetParentMode::WorldPositionStays);
                else
                    roots.push_back(&object);
                parent = &object.GetTransform();
                transforms.push_back(parent);
                if (!withBodies)
                    continue;
                Rigidbody2D& body = AddNew<Rigidbody2D>(object);
                body.SetGravityScale(0.0f);
                body.SetSleepingMode(kSleepingDisabled);
                body.SetInterpolation(kInterpolatePose);
                body.SetVelocity(Vector2f(0.1f * float(depth + 1), 0.05f));
                body.SetAngularVelocity(10.0f);
            }
        }
    }
    ~MovingChains() { DestroyScene(roots); }
};

void BM_Physics2DWriteBackAndInterpolate(benchmark::State& state)
{
    StartEngine();
    TimeManager* time = Object::Produce<TimeManager>();
    time->Reset();
    time->Awake(0);
    SetManagerPtrByIndex(kTimeManagerSlot, time);
    time->fixedTime.deltaTime = kStep;
    time->fixedTime.currentTime = 10.0;
    time->dynamicTime.currentTime = 10.01;
    MovingChains chains(true);
    Physics2DManager& manager = *GetPhysics2DManager();
    manager.Step();
    // The world step itself (mostly Box2D's own timers for 1,000 islands) is left out.
    for (auto _ : state)
    {
        state.PauseTiming();
        GetBox2DWorld()->Step(kStep, 8, 3);
        state.ResumeTiming();
        manager.AdvanceInterpolationHistory();
        manager.WriteBackPoses();
        manager.Interpolate();
    }
    SetManagerPtrByIndex(kTimeManagerSlot, nullptr);
    DeleteObject(time);
}
BENCHMARK(BM_Physics2DWriteBackAndInterpolate);

// Two writes per transform, as the step and the frame placement make them, with poses that change,
// over the same hierarchy without the bodies (whose change messages the engine mutes).
void BM_Physics2DBareSetPositionAndRotation(benchmark::State& state)
{
    StartEngine();
    MovingChains chains(false);
    float t = 0.0f;
    for (auto _ : state)
    {
        t += 0.001f;
        for (size_t i = 0; i < chains.transforms.size(); ++i)
        {
            const float x = float(i) * 0.01f + t;
            const Quaternionf rotation(0.0f, 0.0f, std::sin(t), std::cos(t));
            chains.transforms[i]->SetPositionAndRotation(Vector3f(x, 1.0f, 0.0f), rotation);
            chains.transforms[i]->SetPositionAndRotation(Vector3f(x + 0.5f, 1.0f, 0.0f), rotation);
        }
    }
}
BENCHMARK(BM_Physics2DBareSetPositionAndRotation);
} // namespace
