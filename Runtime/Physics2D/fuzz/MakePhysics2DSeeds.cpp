// Writes the seed corpus of the stored 2D physics fuzz target: each class through the engine's
// own writer, behind the byte that picks the class and the read.
#include <cstdio>
#include <string>

#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/CircleCollider2D.h"
#include "Runtime/Physics2D/EdgeCollider2D.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Physics2DStartup.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"


// Builds one object of each stored 2D physics class, changes a few fields from their Reset values
// and hands it to FuzzWriteSelectedSeeds with a name and a class number. The numbers 0 to 6 must
// keep the order of the Which enum in StoredPhysics2DFuzz.cpp, because that target picks the class
// from the first input byte. LinkPhysics2DClasses and StartClassSystemWithModules run before the
// first Produce, which needs the classes registered. The folder comes from the first argument;
// without one nothing is written and the result is 1.
int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    LinkPhysics2DClasses();
    StartClassSystemWithModules();
    const std::string folder = argv[1];
    Physics2DSettings* settings = Object::Produce<Physics2DSettings>();
    settings->Reset();
    settings->m_Gravity = Vector2f(0.5f, -20.0f);
    settings->SetIgnoreLayerCollision(3, 9, true);
    FuzzWriteSelectedSeeds(folder, "settings", 0, *settings);
    PhysicsMaterial2D* material = Object::Produce<PhysicsMaterial2D>();
    material->Reset();
    material->SetName("Bouncy");
    material->SetBounciness(0.8f);
    FuzzWriteSelectedSeeds(folder, "material", 1, *material);
    Rigidbody2D* rigidbody = Object::Produce<Rigidbody2D>();
    rigidbody->Reset();
    rigidbody->m_Mass = 2.0f;
    rigidbody->m_Interpolate = kInterpolatePose;
    rigidbody->m_Constraints = kLockX | kLockAngle;
    FuzzWriteSelectedSeeds(folder, "rigidbody", 2, *rigidbody);
    BoxCollider2D* box = Object::Produce<BoxCollider2D>();
    box->Reset();
    box->m_Size = Vector2f(2.0f, 0.5f);
    FuzzWriteSelectedSeeds(folder, "box", 3, *box);
    CircleCollider2D* circle = Object::Produce<CircleCollider2D>();
    circle->Reset();
    circle->m_Radius = 0.25f;
    FuzzWriteSelectedSeeds(folder, "circle", 4, *circle);
    EdgeCollider2D* edge = Object::Produce<EdgeCollider2D>();
    edge->Reset();
    // Appended behind whatever points Reset left, so the stored array is longer than the default
    // one.
    edge->m_Points.push_back(Vector2f(1.0f, 0.5f));
    edge->m_Points.push_back(Vector2f(1.5f, 0.5f));
    FuzzWriteSelectedSeeds(folder, "edge", 5, *edge);
    // A frame (a square with a square hole) beside an L.
    PolygonCollider2D* polygon = Object::Produce<PolygonCollider2D>();
    polygon->Reset();
    Polygon2D& paths = polygon->GetPolygon();
    // The count comes first because SetPath addresses paths by index. Path 1 spans -0.5 to 0.5 and
    // so lies wholly inside path 0, which spans -1 to 1.
    paths.SetPathCount(3);
    paths.SetPath(0, Polygon2D::Path{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}});
    paths.SetPath(1, Polygon2D::Path{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}});
    paths.SetPath(2, Polygon2D::Path{{2, 0}, {4, 0}, {4, 1}, {3, 1}, {3, 2}, {2, 2}});
    FuzzWriteSelectedSeeds(folder, "polygon", 6, *polygon);
    return 0;
}
