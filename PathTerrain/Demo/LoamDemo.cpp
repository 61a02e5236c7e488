/*
 * Drives a small set of demo behaviours: terrain that scrolls without end, a camera that chases a
 * target, clicking points into a terrain, a shadow that sticks to the ground, a body that can be
 * thrown, and drifting objects on a random timer. The terrain keeps two height lists of equal
 * length as a sliding window around centerSection, and pushes the whole window to the path terrain
 * whenever it moves. Toss borrows the surface alignment of BlobShadow and uses the gravity scale
 * of its body as its flying or landed state. The static registrations at the end bind fields and
 * methods to the names they are known by on the managed side.
 */
#include "PathTerrain/Demo/LoamDemo.h"

#include <algorithm>
#include <cmath>

#include "PathTerrain/PathTerrainUnit.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "ScriptApi/Input/Input.h"
#include "Runtime/ScriptMath/Quaternion.h"

using VeltoEngine::Vector2;
using VeltoEngine::Vector3;

namespace
{
// The list has no insertion: append, then move the entries up by one.
void InsertFirst(System::Collections::Generic::List<float>& list, float value)
{
    // The value added here only makes room and is overwritten unless the list was empty. Inserting
    // 3 into 5, 7 gives 5, 7, 3, then 5, 7, 7, then 5, 5, 7, and the last write makes it 3, 5, 7.
    list.Add(value);
    // Runs from the end down, so each entry is copied before it is overwritten.
    for (int32_t i = list.get_Count() - 1; i > 0; --i)
        list[i] = list[i - 1];
    list[0] = value;
}
}

// ---- Endless terrain ----

void InfiniteTerrain::Initialise()
{
    terrain = GetComponent<Loam2DT_PathTerrain>();
    // Both lists must exist before the first AddSectionRight, which reads their count.
    heights = ManagedNew<System::Collections::Generic::List<float>>();
    secondHeights = ManagedNew<System::Collections::Generic::List<float>>();
    for (int32_t i = 0; i < sectionCount; ++i)
        AddSectionRight();
    Rebuild();
}

// One step of a random walk from the rightmost section. The random value is spread to the range -1
// to 1: with a last height of 4, maxStep 2 and r 0.75 the result is 4 + 2 * 0.5 = 5. The clamp
// needs minHeight to be no greater than maxHeight.
float InfiniteTerrain::NextHeightRight()
{
    // With no section to continue from, the walk starts halfway between the limits.
    if (heights->get_Count() == 0)
        return minHeight + (maxHeight - minHeight) * 0.5f;
    // The count of one list indexes the other, so the two must always grow and shrink together.
    const float last = (*secondHeights.Get())[heights->get_Count() - 1];
    const float r = VeltoEngine::Random::get_value();
    return std::clamp(last + maxStep * (2 * r - 1), minHeight, maxHeight);
}

// The same walk as NextHeightRight, continued from the leftmost section instead.
float InfiniteTerrain::NextHeightLeft()
{
    if (heights->get_Count() == 0)
        return minHeight + (maxHeight - minHeight) * 0.5f;
    const float first = (*secondHeights.Get())[0];
    const float r = VeltoEngine::Random::get_value();
    return std::clamp(first + maxStep * (2 * r - 1), minHeight, maxHeight);
}

// A section has one height, or two when it is a cliff: the terrain then rises or drops vertically
// at its x. Both draws start from the same previous section, as nothing is stored until the end,
// so they differ by at most twice maxStep, and a maxStep below 1.5 gives no cliffs.
void InfiniteTerrain::AddSectionRight()
{
    const float a = NextHeightRight();
    float c = a;
    if (VeltoEngine::Random::get_value() < cliffChance)
        c = NextHeightRight();
    // Steps under 3 are flattened by storing c twice: 4 and 6 become 6 and 6, while 4 and 9 stay a
    // cliff.
    heights->Add(std::fabs(a - c) < 3 ? c : a);
    secondHeights->Add(c);
}

// Shifts every stored entry, so its cost grows with the number of sections, unlike adding on the
// right.
void InfiniteTerrain::AddSectionLeft()
{
    const float a = NextHeightLeft();
    float c = a;
    if (VeltoEngine::Random::get_value() < cliffChance)
        c = NextHeightLeft();
    InsertFirst(*heights.Get(), std::fabs(a - c) < 3 ? c : a);
    InsertFirst(*secondHeights.Get(), c);
}

void InfiniteTerrain::Rebuild()
{
    terrain->ClearPoints();
    // The integer division puts centerSection in the middle of an odd count: with 5 sections of
    // width 10 around section 0, the points lie at x -20, -10, 0, 10 and 20.
    const float start = static_cast<float>(centerSection) * sectionWidth - sectionWidth * static_cast<float>(sectionCount / 2);
    for (int32_t i = 0; i < heights->get_Count(); ++i)
    {
        const float x = start + static_cast<float>(i) * sectionWidth;
        terrain->AddPoint(Vector2(x, (*heights.Get())[i]), -1);
        // Exact comparison is enough here, because a section without a cliff holds the same float
        // in both lists. Equal heights would only repeat the point.
        if ((*secondHeights.Get())[i] != (*heights.Get())[i])
            terrain->AddPoint(Vector2(x, (*secondHeights.Get())[i]), -1);
    }
    terrain->Rebuild(false);
}

void InfiniteTerrain::Tick()
{
    const float x = followTarget->get_transform()->get_position().x;
    bool changed = false;
    // A loop, since a fast target may cross several sections in one call: with width 10 and center
    // 0, x 25 moves the center to 2. It then moves back only below x 10, so a target hovering at a
    // border causes no repeated rebuilds. The width must be positive for the border to advance
    // with centerSection.
    while (x > sectionWidth * static_cast<float>(centerSection + 1))
    {
        ++centerSection;
        // Added before the opposite end is removed, so the walk has a section to continue from
        // even when sectionCount is 1.
        AddSectionRight();
        heights->RemoveAt(0);
        secondHeights->RemoveAt(0);
        changed = true;
    }
    while (x < sectionWidth * static_cast<float>(centerSection - 1))
    {
        --centerSection;
        AddSectionLeft();
        heights->RemoveAt(heights->get_Count() - 1);
        secondHeights->RemoveAt(secondHeights->get_Count() - 1);
        changed = true;
    }
    // One rebuild covers all the sections moved above.
    if (changed)
        Rebuild();
}

// Width and height of what the main camera sees at a distance, by the perspective formula; the
// constant turns degrees into radians. A 60 degree field of view at distance 10 gives a height of
// about 11.5.
Vector2 InfiniteTerrainCamera::GetViewSize(float distance)
{
    Ref<VeltoEngine::Camera> camera = VeltoEngine::Camera::get_main();
    const float h = 2 * distance * std::tan(camera->get_fieldOfView() * 0.5f * 0.017453292f);
    return Vector2(h * camera->get_aspect(), h);
}

// Grows ever more slowly with the distance covered: 0 at cameraX 0, about 4.6 at 9. After a reset
// the camera therefore stands still until the target pulls it along. cameraX must stay above -1
// for the logarithm.
float InfiniteTerrainCamera::GetSpeed() { return 2 * std::log(cameraX + 1); }

void InfiniteTerrainCamera::Initialise()
{
    // Measured once, so viewWidth does not follow later changes of depth, field of view or aspect.
    const float d = std::fabs(followTarget->get_transform()->get_position().z - get_transform()->get_position().z);
    viewWidth = GetViewSize(d).x;
}

void InfiniteTerrainCamera::Tick()
{
    Ref<VeltoEngine::Transform> target = followTarget->get_transform();
    Ref<VeltoEngine::Transform> camera = get_transform();
    // The target has dropped more than half a view behind the camera: both restart at the
    // beginning, the camera keeping its depth.
    if (target->get_position().x < cameraX - viewWidth * 0.5f)
    {
        target->set_position(Vector3(0, 9, 0));
        camera->set_position(Vector3(0, 9, camera->get_position().z));
        cameraX = 0;
    }
    cameraX += GetSpeed() * VeltoEngine::Time::get_deltaTime();
    // Read after the possible restart, so the lead is measured from the new position.
    const Vector3 at = target->get_position();
    // Pulls the camera along when the target runs ahead: with leadLimit 3 and cameraX 10, a target
    // at 15 moves the camera to 12.
    if (at.x > cameraX + leadLimit)
        cameraX = at.x - leadLimit;
    camera->set_position(Vector3(cameraX, at.y, camera->get_position().z));
}

void ProceduralInsert::Tick()
{
    if (!VeltoEngine::Input::GetButtonDown(ManagedStringNew(kButton)))
        return;
    const VeltoEngine::Ray ray = VeltoEngine::Camera::get_main()->ScreenPointToRay(VeltoEngine::Input::get_mousePosition());
    // The click is projected onto the world plane z = 0.
    const VeltoEngine::Plane plane(Vector3(0, 0, 1), Vector3(0, 0, 0));
    float enter = 0;
    if (!plane.Raycast(ray, enter))
        return;
    const Vector3 hit = ray.m_Origin + ray.m_Direction * enter;
    // Only the position is subtracted, which gives local coordinates for a terrain without
    // rotation or scale: a hit at (7, 3) on a terrain at (5, 1) becomes (2, 2).
    const Vector3 p = hit - terrain->get_transform()->get_position();
    terrain->InsertPointNear(Vector2(p.x, p.y));
    terrain->Rebuild(false);
}

// ---- Shadow, toss and tumbleweed ----

void BlobShadow::Awake() { shadowRenderer = GetComponent<VeltoEngine::Renderer>(); }

// Update compares hits with these colliders to ignore the target itself, as its ray starts at the
// target's position.
void BlobShadow::Start()
{
    targetCollider = target->GetComponentInChildren<VeltoEngine::Collider>();
    targetCollider2D = target->GetComponentInChildren<VeltoEngine::Collider2D>();
}

// Turns the transform about z so that its local up follows a normal in the xy plane. An upward
// normal gives z 90, less 90 is 0: upright.
void BlobShadow::AlignToSurface(Ref<VeltoEngine::Transform> transform, Vector3 normal)
{
    transform->set_rotation(VeltoEngine::Quaternion::FromToRotation(Vector3(1, 0, 0), normal));
    const Vector3 e = transform->get_eulerAngles();
    // A normal along -x may come out as a half turn about y with z 0. Subtracting 270 then equals
    // a turn of 90, which points up along -x as wanted.
    transform->set_eulerAngles(Vector3(0, 0, e.y != 0 ? e.z - 270 : e.z - 90));
}

void BlobShadow::ApplyStrength(float r)
{
    if (fadeWithDistance)
    {
        Ref<VeltoEngine::Material> material = shadowRenderer->get_material();
        VeltoEngine::Color c = material->get_color();
        c.a = 1 - r;
        material->set_color(c);
    }
    const float s = VeltoEngine::Mathf::Lerp(1, maxScale, r);
    get_transform()->set_localScale(Vector3(s, s, s));
}

void BlobShadow::Update()
{
    const Vector3 p = target->get_transform()->get_position();
    bool found = false;
    if (use3DPhysics)
    {
        Ref<System::Array<VeltoEngine::RaycastHit>> hits =
            VeltoEngine::Physics::RaycastAll(VeltoEngine::Ray(p, Vector3(0, -1, 0)), maxDistance);
        float best = maxDistance;
        VeltoEngine::RaycastHit chosen{};
        for (int32_t i = 0; hits && i < hits->get_Length(); ++i)
        {
            VeltoEngine::RaycastHit& hit = hits->Elements()[i];
            // Keeps the nearest hit whatever order the array has.
            if (hit.m_Collider.Get() == targetCollider.Get() || hit.m_Distance > best)
                continue;
            best = hit.m_Distance;
            chosen = hit;
            found = true;
        }
        if (found)
        {
            get_transform()->set_position(chosen.m_Point + offset);
            AlignToSurface(get_transform(), chosen.m_Normal);
            ApplyStrength(chosen.m_Distance / maxDistance);
        }
    }
    else
    {
        Ref<System::Array<VeltoEngine::RaycastHit2D>> hits =
            VeltoEngine::Physics2D::RaycastAll(Vector2(p.x, p.y), Vector2(0, -1), maxDistance);
        float best = maxDistance;
        VeltoEngine::RaycastHit2D chosen{};
        for (int32_t i = 0; hits && i < hits->get_Length(); ++i)
        {
            VeltoEngine::RaycastHit2D& hit = hits->Elements()[i];
            if (hit.m_Collider.Get() == targetCollider2D.Get())
                continue;
            // Here best takes on a fraction rather than a length, which is why it goes to
            // ApplyStrength undivided: a hit 4 below with maxDistance 10 gives 0.4.
            const float r = Vector2::Distance(Vector2(p.x, p.y), hit.m_Point) / maxDistance;
            if (r > best)
                continue;
            best = r;
            chosen = hit;
            found = true;
        }
        if (found)
        {
            // A 2D hit has no depth, so the z of offset alone decides the depth of the shadow.
            get_transform()->set_position(Vector3(chosen.m_Point.x, chosen.m_Point.y, 0) + offset);
            AlignToSurface(get_transform(), Vector3(chosen.m_Normal.x, chosen.m_Normal.y, 0));
            ApplyStrength(best);
        }
    }
    // With no ground in reach the shadow is hidden and keeps its last place.
    shadowRenderer->set_enabled(found);
}

void Toss::Start()
{
    rigidBody = GetComponent<VeltoEngine::Rigidbody2D>();
    rigidBody->set_gravityScale(1);
    animator = visual->GetComponent<VeltoEngine::Animator>();
}

// Works on screen positions, so the force follows the drag in pixels: 100 right and 50 up gives
// (210, 105).
Vector2 Toss::DragForce(Vector3 mouse) const
{
    const Vector3 v = (mouse - pressPosition) * 2.1f;
    return Vector2(v.x, v.y);
}

void Toss::Update()
{
    // Positive gravity scale means in flight: the visual's up is turned along the velocity. After
    // a landing this is skipped, so the surface alignment stays.
    if (rigidBody->get_gravityScale() > 0)
    {
        const Vector2 velocity = rigidBody->get_velocity();
        Ref<VeltoEngine::Transform> shown = visual->get_transform();
        shown->set_rotation(VeltoEngine::Quaternion::FromToRotation(Vector3(1, 0, 0), Vector3(velocity.x, velocity.y, 0)));
        shown->set_eulerAngles(shown->get_eulerAngles() - Vector3(0, 0, 90));
    }
    if (VeltoEngine::Input::GetButtonDown(ManagedStringNew(kButton)))
    {
        pressPosition = VeltoEngine::Input::get_mousePosition();
        return;
    }
    if (!VeltoEngine::Input::GetButtonUp(ManagedStringNew(kButton)))
        return;
    const Vector3 mouse = VeltoEngine::Input::get_mousePosition();
    Vector2 force = DragForce(mouse);
    // Without dragThrow the press position is ignored: the force points from the body to the spot
    // under the pointer, at the body's own depth. A spot 2 right and 1 up gives (200, 100).
    if (!dragThrow)
    {
        const VeltoEngine::Ray ray = VeltoEngine::Camera::get_main()->ScreenPointToRay(mouse);
        const Vector3 here = get_transform()->get_position();
        const VeltoEngine::Plane plane(Vector3(0, 0, -1), here);
        float enter = 0;
        plane.Raycast(ray, enter);
        const Vector3 v = (ray.m_Origin + ray.m_Direction * enter - here) * 100.0f;
        force = Vector2(v.x, v.y);
    }
    rigidBody->AddForce(force);
    if (VeltoEngine::Object::op_Implicit(animator))
        animator->SetTrigger(ManagedStringNew(kThrowTrigger));
    // Undoes the zero set on landing, so the body falls again and Update resumes turning the
    // visual.
    rigidBody->set_gravityScale(1);
}

void Toss::OnCollisionEnter2D(Ref<VeltoEngine::Collision2D> collision)
{
    if (VeltoEngine::Object::op_Implicit(animator))
        animator->SetTrigger(ManagedStringNew(kLandTrigger));
    // Holds the body where it landed: without gravity, speed or wakefulness it rests until the
    // next throw.
    rigidBody->set_gravityScale(0);
    rigidBody->set_velocity(Vector2(0, 0));
    rigidBody->Sleep();
    const VeltoEngine::ContactPoint2D contact = (*collision->get_contacts().Get())[0];
    BlobShadow::AlignToSurface(visual->get_transform(), Vector3(contact.m_Normal.x, contact.m_Normal.y, 0));
}

void TumbleweedMotion::Start()
{
    rigidBody = GetComponent<VeltoEngine::Rigidbody>();
    rigidBody->set_velocity(Vector3(0, 2 * VeltoEngine::Random::get_value(), 0));
}

// Pushes sideways and slightly up on every physics step, and removes the object once it passes
// world x 30.
void TumbleweedMotion::FixedUpdate()
{
    rigidBody->AddForceAtPosition(Vector3(push, 2, 0), get_transform()->get_position());
    if (get_transform()->get_position().x > 30)
        VeltoEngine::Object::Destroy(get_gameObject());
}

void TumbleweedSpawner::Update()
{
    timer -= VeltoEngine::Time::get_deltaTime();
    if (timer > 0)
        return;
    // The next wait is a fresh random time of up to 5 seconds; any overshoot of the old one is
    // dropped.
    timer = 5 * VeltoEngine::Random::get_value();
    VeltoEngine::Object::Instantiate(prefab, get_transform()->get_position(), VeltoEngine::Quaternion::get_identity());
}

namespace
{
// Each name is tied to its member only by this pairing, so renaming a member leaves the registered
// string unchanged. Start and Update are registered; Initialise and Tick are not.
ManagedClassRegistration<InfiniteTerrain, VeltoEngine::MonoBehaviour> s_InfiniteTerrain(
    kPathTerrainImage, "", "InfiniteTerrain", [](ManagedClassBuilder<InfiniteTerrain>& c) {
        c.Field("followTarget", &InfiniteTerrain::followTarget)
            .Field("sectionCount", &InfiniteTerrain::sectionCount)
            .Field("sectionWidth", &InfiniteTerrain::sectionWidth)
            .Field("minHeight", &InfiniteTerrain::minHeight)
            .Field("maxHeight", &InfiniteTerrain::maxHeight)
            .Field("maxStep", &InfiniteTerrain::maxStep)
            .Field("cliffChance", &InfiniteTerrain::cliffChance)
            .Field("terrain", &InfiniteTerrain::terrain)
            .Field("heights", &InfiniteTerrain::heights)
            .Field("secondHeights", &InfiniteTerrain::secondHeights)
            .Field("centerSection", &InfiniteTerrain::centerSection)
            .Method("Start", &InfiniteTerrain::Start)
            .Method("Update", &InfiniteTerrain::Update);
    });
ManagedClassRegistration<InfiniteTerrainCamera, VeltoEngine::MonoBehaviour> s_InfiniteTerrainCamera(
    kPathTerrainImage, "", "InfiniteTerrainCamera", [](ManagedClassBuilder<InfiniteTerrainCamera>& c) {
        c.Field("followTarget", &InfiniteTerrainCamera::followTarget)
            .Field("leadLimit", &InfiniteTerrainCamera::leadLimit)
            .Field("viewWidth", &InfiniteTerrainCamera::viewWidth)
            .Field("cameraX", &InfiniteTerrainCamera::cameraX)
            .Method("Start", &InfiniteTerrainCamera::Start)
            .Method("Update", &InfiniteTerrainCamera::Update);
    });
ManagedClassRegistration<ProceduralInsert, VeltoEngine::MonoBehaviour> s_ProceduralInsert(
    kPathTerrainImage, "", "ProceduralInsert", [](ManagedClassBuilder<ProceduralInsert>& c) {
        c.Field("terrain", &ProceduralInsert::terrain).Method("Update", &ProceduralInsert::Update);
    });
// The references filled in by Awake and Start are registered as fields alongside the settings.
ManagedClassRegistration<BlobShadow, VeltoEngine::MonoBehaviour> s_BlobShadow(
    kPathTerrainImage, "", "BlobShadow", [](ManagedClassBuilder<BlobShadow>& c) {
        c.Field("target", &BlobShadow::target)
            .Field("offset", &BlobShadow::offset)
            .Field("maxDistance", &BlobShadow::maxDistance)
            .Field("maxScale", &BlobShadow::maxScale)
            .Field("fadeWithDistance", &BlobShadow::fadeWithDistance)
            .Field("use3DPhysics", &BlobShadow::use3DPhysics)
            .Field("shadowRenderer", &BlobShadow::shadowRenderer)
            .Field("targetCollider", &BlobShadow::targetCollider)
            .Field("targetCollider2D", &BlobShadow::targetCollider2D)
            .Method("Awake", &BlobShadow::Awake)
            .Method("Start", &BlobShadow::Start)
            .Method("Update", &BlobShadow::Update);
    });
// OnCollisionEnter2D is registered by name like Start and Update.
ManagedClassRegistration<Toss, VeltoEngine::MonoBehaviour> s_Toss(kPathTerrainImage, "", "Toss", [](ManagedClassBuilder<Toss>& c) {
    c.Field("pressPosition", &Toss::pressPosition)
        .Field("animator", &Toss::animator)
        .Field("visual", &Toss::visual)
        .Field("dragThrow", &Toss::dragThrow)
        .Field("rigidBody", &Toss::rigidBody)
        .Method("Start", &Toss::Start)
        .Method("Update", &Toss::Update)
        .Method("OnCollisionEnter2D", &Toss::OnCollisionEnter2D);
});
ManagedClassRegistration<TumbleweedMotion, VeltoEngine::MonoBehaviour> s_TumbleweedMotion(
    kPathTerrainImage, "", "TumbleweedMotion", [](ManagedClassBuilder<TumbleweedMotion>& c) {
        c.Field("push", &TumbleweedMotion::push)
            .Field("rigidBody", &TumbleweedMotion::rigidBody)
            .Method("Start", &TumbleweedMotion::Start)
            .Method("FixedUpdate", &TumbleweedMotion::FixedUpdate);
    });
ManagedClassRegistration<TumbleweedSpawner, VeltoEngine::MonoBehaviour> s_TumbleweedSpawner(
    kPathTerrainImage, "", "TumbleweedSpawner", [](ManagedClassBuilder<TumbleweedSpawner>& c) {
        c.Field("prefab", &TumbleweedSpawner::prefab).Field("timer", &TumbleweedSpawner::timer).Method("Update", &TumbleweedSpawner::Update);
    });
}

VELTO_PATH_TERRAIN_UNIT(LoamDemo)
