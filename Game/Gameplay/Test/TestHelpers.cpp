/*
 * Turns pointer input and trigger contacts into movement, a shot and log lines for three scene
 * components. On the bench, Start clones the dots, then Update takes a press as the drag's origin,
 * redraws the predicted path on each frame of the drag, and fires once at the release. AimVector
 * and ShotForce measure the same drag with opposite signs: the first feeds the preview, the second
 * the body. The panel and the outer area keep no such sequence and react to single events, though
 * the panel needs its Start to have run. Registrations at the end expose the components by name.
 */
#include "Game/Gameplay/Test/TestHelpers.h"
#include "Game/GameUnit.h"

#include <cstdio>
#include <string>

#include "Game/GameLiterals.h"
#include "Game/GameScript.h"
#include "Game/Gameplay/RoundEvents.h"
#include "Game/Gameplay/Test/TestLiterals.h"
#include "Platform/Managed/ManagedInternalCalls.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/Camera/Camera.h"
#include "ScriptApi/Canvas/Canvas.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "ScriptApi/Input/Input.h"
#include "Runtime/ScriptMath/Mathf.h"
#include "Runtime/ScriptMath/Quaternion.h"
#include "ScriptApi/Renderer/Renderer.h"
#include "UI/EventSystem/EventData.h"

using namespace Golf;

namespace
{
using namespace GameLiterals;
using namespace TestLiterals;
using VeltoEngine::Input;
using VeltoEngine::Vector2;
using VeltoEngine::Vector3;

// Needs a main camera in the scene. The callers use only x and y of the result, so its depth plays
// no part in the aim.
Vector3 MouseWorld() { return VeltoEngine::Camera::get_main()->ScreenToWorldPoint(Input::get_mousePosition()); }
// The short decimal form of a single, as the log line shows it.
std::string Text(float value)
{
    char text[32];
    // At most seven significant digits are kept and trailing zeros dropped, so 5.75 prints as
    // "5.75". The longest result, with sign and exponent, fits well inside the buffer.
    std::snprintf(text, sizeof(text), "%.7g", double(value));
    return text;
}
// The 3D world's gravity turns the dots. The player links the 3D physics module, which answers
// the query; a program built without it gets the 3D physics default.
float Gravity3D()
{
    // The lookup runs once, on the first call, and its answer is kept for the rest of the program.
    static const bool answered = ManagedLookupInternalCall("VeltoEngine.Physics::INTERNAL_get_gravity(VeltoEngine.Vector3&)") != nullptr;
    return answered ? VeltoEngine::Physics::get_gravity().get_magnitude() : 9.81f;
}
} // namespace

void PhysicsTest::Start()
{
    // DrawDots indexes this list by dotCount, so the count must not be raised after Start without
    // adding clones, or the index runs past the end.
    dots = ManagedNew<DotList>();
    dragging = false;
    shotDone = false;
    for (int32_t i = 0; i < dotCount; ++i)
        dots->Add(VeltoEngine::Object::Instantiate(dotPrefab));
}

void PhysicsTest::Update()
{
    // One shot per Start: once shotDone is set, presses, releases and drawing are all skipped.
    if (shotDone)
        return;
    if (Input::GetMouseButtonDown(0))
    {
        dragStart = MouseWorld();
        dragging = true;
        // A marker that is still alive is kept, so repeated presses do not pile up clones.
        if (!Alive(marker))
            SpawnMarker();
    }
    else if (Input::GetMouseButtonUp(0))
    {
        dragging = false;
        if (!shotDone)
            Shoot();
    }
    // A press falls through to the drawing below in the same frame, with a drag of zero; a release
    // has just cleared dragging and stops here, leaving the dots as last drawn.
    if (!dragging)
        return;
    const Vector2 aim = AimVector(MouseWorld());
    // Atan2 gives radians and the factor turns them into degrees: an aim of (0, 2) turns the bench
    // to 90. It faces along the drag, opposite to the shot.
    get_transform()->set_eulerAngles(Vector3(0, 0, VeltoEngine::Mathf::Atan2(aim.y, aim.x) * 57.29578f));
    // An impulse changes velocity by impulse over mass, so the preview divides by it: an aim of 6
    // on a mass of 2 is drawn at speed 3.
    const float mass = body->get_mass();
    DrawDots(get_transform()->get_position(), Vector3(aim.x / mass, aim.y / mass, 0.0f));
}

void PhysicsTest::SpawnMarker()
{
    const Vector3 p = get_transform()->get_position();
    marker = VeltoEngine::CastObject<VeltoEngine::GameObject>(
        VeltoEngine::Object::Instantiate(markerPrefab, Vector3(p.x, p.y, 1.0f), VeltoEngine::Quaternion::get_identity()));
    // The marker is created hidden; nothing in the bench's own code shows it.
    marker->SetActive(false);
}

void PhysicsTest::Shoot()
{
    body->set_gravityScale(0.98f);
    // The force is measured from the pointer at the release, not from the last frame that drew
    // dots.
    body->AddForce(ShotForce(MouseWorld()), VeltoEngine::ForceMode2D::Impulse);
    shotDone = true;
}

// With power 25, a drag of (0.2, -0.4) gives an aim of (5, -10) and a shot force of (-5, 10). The
// two must stay exact opposites, since DrawDots subtracts the aim to follow the shot.
Vector2 PhysicsTest::AimVector(Vector3 current) { return Vector2(current.x - dragStart.x, current.y - dragStart.y) * power; }
Vector2 PhysicsTest::ShotForce(Vector3 current) { return Vector2(dragStart.x - current.x, dragStart.y - current.y) * power; }

void PhysicsTest::DrawDots(Vector3 pos, Vector3 velocity)
{
    const float angle = VeltoEngine::Mathf::Atan2(velocity.y, velocity.x);
    const float speed = Vector2(velocity.x, velocity.y).get_magnitude();
    // The time step grows with speed, so the gap along the line grows with its square: speed 5
    // puts dots 0.25 units apart, speed 10 puts them 1 unit apart.
    const float step = speed * 0.01f;
    VeltoEngine::Debug::Log(Ref<ManagedObject>(S(std::string(kPhysicsTestSpeedText) + Text(speed) + kPhysicsTestStepText + Text(step))));
    const float g = VeltoEngine::Physics2D::get_gravity().get_magnitude();
    const float g3 = Gravity3D();
    float t = 0.1f;
    // The fraction is dropped and the dot at index count is still shown: speed 8.2 shows nine
    // dots, speed 0 shows one, and from 12 on all of the default 13 appear.
    const int32_t count = (int32_t)speed;
    for (int32_t i = 0; i < dotCount; ++i)
    {
        Ref<VeltoEngine::GameObject> dot = (*dots)[i];
        if (i > count)
        {
            dot->SetActive(false);
            continue;
        }
        dot->SetActive(true);
        Ref<VeltoEngine::Transform> transform = dot->get_transform();
        // The velocity points along the drag, so it is subtracted to run the dots the way the ball
        // will fly; gravity then pulls each one down by half g t squared. The depth is fixed at 2.
        transform->set_position(Vector3(pos.x - speed * t * VeltoEngine::Mathf::Cos(angle),
                                        pos.y - speed * t * VeltoEngine::Mathf::Sin(angle) - 0.5f * g * t * t, 2.0f));
        // The dot prefab has to carry a renderer, since the component is used without a check.
        dot->GetComponent<VeltoEngine::Renderer>()->set_enabled(true);
        transform->set_eulerAngles(Vector3(0, 0, VeltoEngine::Mathf::Atan2(velocity.y - t * g3, velocity.x) * 57.29578f));
        t += step;
    }
}

void PanelDragBehavior::Start() { cachedTransform = GetComponent<VeltoEngine::RectTransform>(); }

void PanelDragBehavior::DragToPointer(Ref<VeltoEngine::EventSystems::BaseEventData> data)
{
    // Events of another type come out of the instance check as null and leave the panel alone.
    auto* pointer = static_cast<VeltoEngine::EventSystems::PointerEventData*>(
        ManagedObjectIsInstance(data.Get(), ManagedClassOf<VeltoEngine::EventSystems::PointerEventData>()));
    if (!pointer)
        return;
    const Vector2 screen = pointer->get_position();
    Vector3 world = VeltoEngine::Camera::get_main()->ScreenToWorldPoint(Vector3(screen.x, screen.y, 0.0f));
    cachedTransform->set_position(world);
    // Only x and y follow the pointer; the panel ends on the plane z = 0, whatever depth the
    // camera conversion gives.
    world.z = 0.0f;
    cachedTransform->set_position(world);
}

// A slot without a costume is logged by the prefix alone.
void OutterArea::OnTriggerEnter2D(Ref<VeltoEngine::Collider2D> other)
{
    Ref<VeltoEngine::GameObject> slot = other->get_gameObject();
    Ref<VeltoEngine::Animator> animator = slot->GetComponent<VeltoEngine::Animator>();
    RoundEventArgs args;
    args.object = slot;
    // The slot's name is asked for through the event: a listener has to write args.text before
    // this call returns, as it is read right after. With no answer it stays null.
    RaiseRoundEvent(RoundEvent::StoreSlotNamed, args);
    std::string line = kOuterAreaLogPrefix;
    if (args.text)
        line += ManagedStringToCpp(args.text.Get()).c_str();
    VeltoEngine::Debug::Log(Ref<ManagedObject>(S(line)));
    // The log line is already out at this point, so a slot without an animator is still reported.
    if (!Alive(animator))
        return;
    // Rebind puts the animator back in its starting state, so the trigger has to be set after it
    // and a repeated entry plays from the beginning.
    animator->Rebind();
    animator->SetTrigger(S(kOuterAreaTrigger));
}

namespace
{
using VeltoEngine::MonoBehaviour;
// Members are reached by these strings, so renaming one in C++ has to leave its string alone or
// change each user of the name as well.
ManagedClassRegistration<PhysicsTest, MonoBehaviour> s_PhysicsTest(kGameImage, "", "PhysicsTest", [](ManagedClassBuilder<PhysicsTest>& c) {
    c.Field("dotPrefab", &PhysicsTest::dotPrefab)
        .Field("markerPrefab", &PhysicsTest::markerPrefab)
        .Field("body", &PhysicsTest::body)
        .Field("marker", &PhysicsTest::marker)
        .Field("dragging", &PhysicsTest::dragging)
        .Field("shotDone", &PhysicsTest::shotDone)
        .Field("power", &PhysicsTest::power)
        .Field("dotCount", &PhysicsTest::dotCount)
        .Field("dots", &PhysicsTest::dots)
        .Field("dragStart", &PhysicsTest::dragStart)
        .Method("Start", &PhysicsTest::Start)
        .Method("Update", &PhysicsTest::Update)
        .Method("SpawnMarker", &PhysicsTest::SpawnMarker)
        .Method("Shoot", &PhysicsTest::Shoot)
        .Method("AimVector", &PhysicsTest::AimVector)
        .Method("ShotForce", &PhysicsTest::ShotForce)
        .Method("DrawDots", &PhysicsTest::DrawDots);
});
ManagedClassRegistration<PanelDragBehavior, MonoBehaviour> s_PanelDrag(kGameImage, "", "PanelDragBehavior",
                                                                       [](ManagedClassBuilder<PanelDragBehavior>& c) {
    c.Field("cachedTransform", &PanelDragBehavior::cachedTransform)
        .Method("Start", &PanelDragBehavior::Start)
        .Method("DragToPointer", &PanelDragBehavior::DragToPointer);
});
ManagedClassRegistration<OutterArea, MonoBehaviour> s_OutterArea(kGameImage, "", "OutterArea", [](ManagedClassBuilder<OutterArea>& c) {
    c.Method("Start", &OutterArea::Start).Method("Update", &OutterArea::Update).Method("OnTriggerEnter2D", &OutterArea::OnTriggerEnter2D);
});
} // namespace

VELTO_GAME_UNIT(TestHelpers)
