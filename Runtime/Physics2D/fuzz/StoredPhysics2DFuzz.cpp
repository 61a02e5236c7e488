// Fuzz target of the stored 2D physics classes. Input: byte 0 picks the class (byte / 3 % 7:
// settings, material, rigid body, box, circle, edge, polygon collider) and the read (byte % 3: native
// stream, byte-swapped stream, converting read over the class's own tree); the rest is the stored
// object. After the read and the consistency check the object joins a small scene (a ball and a
// box on an edge ground) as the engine would use it, the world steps, and the scene is destroyed.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/BaseClasses/fuzz/StoredComponentFuzz.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/CircleCollider2D.h"
#include "Runtime/Physics2D/EdgeCollider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Physics2DStartup.h"
#include "Runtime/Physics2D/Physics2DWorld.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"

namespace
{
// Reads one stored object of the class picked by the first byte, puts it to use in a small scene,
// steps the world and takes everything down again. Make creates the object, FuzzReadInto fills it,
// and the switch in LLVMFuzzerTestOneInput connects it as its class needs: as the active settings,
// as the ball's material or as a component of the holder. The enum's order is part of the input
// format and has to match the numbers used by the seed writer. It also splits the classes by
// ownership, as the values from kRigidbody on are components that the holder destroys.
enum Which
{
    kSettings,
    kMaterial,
    kRigidbody,
    kBox,
    kCircle,
    kEdge,
    kPolygon,
    kWhichCount,
};

// The default case stands for kPolygon, the only value left once the caller has reduced the number
// modulo kWhichCount.
Object* Make(int which)
{
    switch (which)
    {
        case kSettings: return Object::Produce<Physics2DSettings>();
        case kMaterial: return Object::Produce<PhysicsMaterial2D>();
        case kRigidbody: return Object::Produce<Rigidbody2D>();
        case kBox: return Object::Produce<BoxCollider2D>();
        case kCircle: return Object::Produce<CircleCollider2D>();
        case kEdge: return Object::Produce<EdgeCollider2D>();
        default: return Object::Produce<PolygonCollider2D>();
    }
}

using fuzzcomponents::AddNew;
using fuzzcomponents::Attach;

GameObject& MakeObject(const char* name, float x, float y) { return fuzzcomponents::MakeObject(name, Vector3f(x, y, 0.0f)); }

// Runs Step and Interpolate in pairs, so that poses written between steps are exercised along with
// the simulation.
void StepScene(int steps)
{
    Physics2DManager* manager = GetPhysics2DManager();
    VELTO_FUZZ_CHECK(manager != nullptr, "the module made its manager");
    for (int i = 0; i < steps; ++i)
    {
        manager->Step();
        manager->Interpolate();
    }
}

void CheckFinite(const GameObject& gameObject)
{
    const Vector3f p = gameObject.GetTransform().GetPosition();
    VELTO_FUZZ_CHECK(std::isfinite(p.x) && std::isfinite(p.y), "the step writes finite positions");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    LinkPhysics2DClasses();
    StartClassSystemWithModules();
    QuietFuzzLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int kind = data[0] % 3;
    // Byte 14 gives read 14 % 3 = 2 and class 14 / 3 = 4, the circle. Byte 21 gives 21 / 3 = 7,
    // which wraps to 0, the settings.
    const int which = data[0] / 3 % kWhichCount;
    // The stored bytes get a buffer of their own with its guard at the end, so that a read past
    // the last byte shows at once. An input of one byte leaves an empty object to read.
    GuardedBuffer stored(data + 1, size - 1, GuardedBuffer::kGuardEnd);
    Object* object = Make(which);
    VELTO_FUZZ_CHECK(object != nullptr, "the object is produced");
    FuzzReadInto(*object, kind, stored.Data(), stored.Size());
    // Runs before any use of the object: the range checks in the switch expect values that this
    // call has already brought within limits.
    object->CheckConsistency();

    // The scene: an edge ground, a ball and a box.
    GameObject& ground = MakeObject("ground", 0.0f, 0.0f);
    AddNew<EdgeCollider2D>(ground);
    GameObject& ball = MakeObject("ball", 0.0f, 1.0f);
    Rigidbody2D& ballBody = AddNew<Rigidbody2D>(ball);
    CircleCollider2D& ballShape = AddNew<CircleCollider2D>(ball);
    GameObject& holder = MakeObject("stored", 0.3f, 2.0f);

    switch (which)
    {
        case kSettings:
        {
            Physics2DSettings& settings = static_cast<Physics2DSettings&>(*object);
            VELTO_FUZZ_CHECK(settings.m_LayerCollisionMatrix.size() == 32, "the matrix has 32 entries");
            VELTO_FUZZ_CHECK(settings.m_VelocityIterations >= 1 && settings.m_PositionIterations >= 1,
                             "iteration counts are at least 1");
            // Since 7 and 32 share no factor, the 32 lookups touch each row and each column once;
            // row 5, for example, is asked about column 35 % 32 = 3. The results are not used,
            // only the access matters.
            for (int a = 0; a < 32; ++a)
                settings.GetIgnoreLayerCollision(a, (a * 7) % 32);
            // The stored settings take the manager slot before Awake and stay there for the steps.
            // The slot is emptied again below because the object is deleted at the end of this
            // input and must not be reachable afterwards.
            SetManagerPtrByIndex(kPhysics2DSettingsSlot, &settings);
            settings.Awake(kDidLoadFromDisk);
            AddNew<BoxCollider2D>(holder);
            StepScene(5);
            SetManagerPtrByIndex(kPhysics2DSettingsSlot, nullptr);
            break;
        }
        case kMaterial:
        {
            PhysicsMaterial2D& material = static_cast<PhysicsMaterial2D&>(*object);
            VELTO_FUZZ_CHECK(material.GetFriction() >= 0.0f && material.GetFriction() <= 100000.0f,
                             "friction in 0..100000");
            VELTO_FUZZ_CHECK(material.GetBounciness() >= 0.0f && material.GetBounciness() <= 100000.0f,
                             "bounciness in 0..100000");
            // The collider refers to the material by instance ID, so the material has to live
            // until the ball is destroyed.
            ballShape.SetMaterial(material.GetInstanceID());
            StepScene(5);
            break;
        }
        case kRigidbody:
        {
            Rigidbody2D& rigidbody = static_cast<Rigidbody2D&>(*object);
            VELTO_FUZZ_CHECK(rigidbody.m_Mass >= 0.0001f && rigidbody.m_Mass <= 1000000.0f, "mass in range");
            Attach(holder, rigidbody);
            AddNew<BoxCollider2D>(holder);
            StepScene(3);
            // Switches the body type between steps, when contacts may already exist, and thus
            // covers the change in whichever direction the stored flag allows.
            rigidbody.SetIsKinematic(!rigidbody.m_IsKinematic);
            rigidbody.SetConstraints(rigidbody.m_Constraints);
            StepScene(2);
            break;
        }
        default:
        {
            // On a body of its own, so the mass rule reads its shape, and moved once.
            AddNew<Rigidbody2D>(holder);
            Collider2D& collider = static_cast<Collider2D&>(*object);
            Attach(holder, collider);
            StepScene(3);
            // Scales the axes by different factors after the collider has already been simulated,
            // so the next two steps run with a shape whose transform has changed.
            holder.GetTransform().SetLocalScale(Vector3f(2.0f, 0.5f, 1.0f));
            StepScene(2);
            break;
        }
    }
    // The ball is not the stored object, so a position that is not finite here means that stored
    // values have spread through the simulation.
    CheckFinite(ball);
    (void)ballBody;

    // Attach made a stored component part of the holder, which destroys it; deleting it here as
    // well would free it twice. Settings and materials belong to no game object and are deleted by
    // hand, after the scene that used them.
    const bool component = which >= kRigidbody;
    DestroyGameObjectHierarchy(holder);
    DestroyGameObjectHierarchy(ball);
    DestroyGameObjectHierarchy(ground);
    if (!component)
        DeleteObject(object);
    VELTO_FUZZ_CHECK(GetBox2DWorld()->GetBodyCount() == 1, "destroying the scene leaves only the ground body");
    VELTO_FUZZ_CHECK(GetGroundBody()->GetFixtureList() == nullptr, "and no fixture on it");
    // The next input starts from the default world settings.
    GetBox2DWorld()->SetGravity(b2Vec2(0.0f, -9.81f));
    // The threshold is set on the world and not on the settings object, so deleting that object
    // would not bring the old value back.
    Box2D::SetVelocityThreshold(GetBox2DWorld(), 1.0f);
    return 0;
}
