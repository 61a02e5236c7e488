// The kit's cloth over a Bullet soft body that is stepped on its own (it is never put in the
// scene's world): Bullet predicts the particles, solves the edge springs and integrates them; the
// kit adds the frame's inertia, gravity in the cloth frame, and after Bullet's solve the tethers,
// the motion and separation spheres and the collision spheres and capsules, each correction then
// turned into the particle's velocity.
#include <algorithm>
#include <cmath>
#include <queue>

#include <BulletSoftBody/btSoftBody.h>

#include "Platform/PhysicsKit/PhysicsKitInternal.h"

namespace PhysicsKit
{
// A fabric is written once by ClothFabricCreate and then read by every cloth built on it; after
// that the reference count is the one field that changes. StepCloth reads the tethers from here at
// each step, so the data has to outlive those cloths.
struct ClothFabric::Data
{
    KitVector<ClothParticle> particles;
    KitVector<uint16_t> triangles;
    // Pairs of particle indices per phase, and their rest lengths.
    KitVector<uint32_t> edges[kClothPhaseCount];
    // Entry k belongs to the pair edges[2k], edges[2k + 1] of the same phase, so the pair array is
    // twice as long as this one.
    KitVector<float> restLengths[kClothPhaseCount];
    // Per particle: its nearest fixed particle and the rest distance to it (empty without fixed
    // particles).
    KitVector<uint32_t> tetherAnchors;
    KitVector<float> tetherLengths;
    // Starts at 1 for whoever created the fabric; each cloth adds one of its own.
    uint32_t references = 1;
};

// Everything a cloth owns beyond its actor. Particle positions and velocities, and all constraint
// and collision spheres, are in the cloth's own frame; globalPose places that frame in the world
// and is applied for bounds and for turning gravity.
struct ClothState
{
    ClothFabric* fabric = nullptr;
    // The body keeps a pointer to this, so the body has to be deleted before the ClothState is.
    btSoftBodyWorldInfo worldInfo;
    btSoftBody* body = nullptr;
    // Owned by the body, which frees them in its destructor.
    btSoftBody::Material* materials[kClothPhaseCount] = {nullptr, nullptr, nullptr, nullptr};
    ClothStretchConfig stretch[kClothPhaseCount];
    ClothTetherConfig tether;
    uint8_t actorFlags = 0;
    Vec3 damping;
    Vec3 linearInertia{1.0f, 1.0f, 1.0f}, angularInertia{1.0f, 1.0f, 1.0f};
    float friction = 0.0f;
    float collisionMassScale = 0.0f;
    uint32_t flags = 0;
    // Four entries per virtual particle: three particle indices, then an index into
    // virtualWeights.
    KitVector<uint32_t> virtualIndices;
    KitVector<Vec3> virtualWeights;
    float solverFrequency = 60.0f;
    // Zero means the cloth is never put to sleep.
    float sleepVelocity = 0.0f;
    bool sleeping = false;
    // The two poses are equal whenever hasTarget is false; they differ at most between
    // setTargetPose and the next step.
    Pose globalPose, targetPose;
    bool hasTarget = false;
    // Length of the latest step, from which setParticles derives velocities. Zero until the first
    // step.
    float lastStep = 0.0f;
    // Copies of the nodes in the kit's particle form. lockData points into them, and the solver
    // never reads them back.
    KitVector<ClothParticle> current, previous;
    bool locked = false;
    ClothParticleData lockData;
    // Motion and separation are either empty or hold one sphere per particle, because the step
    // indexes them by particle number.
    KitVector<ClothSphere> motion, separation, spheres;
    // Pairs of indices into spheres. Each index must stay below spheres.size(), as CollisionPush
    // uses them unchecked.
    KitVector<uint32_t> capsules;
};

namespace
{
// The largest finite float, used as the tether length of a particle that no path has reached yet.
const float kBigRadius = 3.4028235e38f;

// Turns a world direction into the frame of q. Bullet's inverse is the conjugate, so q has to be a
// unit quaternion.
btVector3 RotateInverse(const Quat& q, const btVector3& v) { return quatRotate(ToBt(q).inverse(), v); }

// An inverse weight of zero is valid and marks a fixed particle, which neither the solver nor the
// step's corrections move.
bool FiniteParticle(const ClothParticle& p) { return IsFinite(p.pos) && std::isfinite(p.invWeight) && p.invWeight >= 0.0f; }

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Every phase's springs take their material's stiffness over the two inverse weights.
void RefreshLinkConstants(ClothState& cloth)
{
    // The floor of 1e-4 is needed because Bullet divides by the material's stiffness: a stiffness
    // of 0 becomes a very soft spring, not a division by zero.
    for (uint32_t phase = 0; phase < kClothPhaseCount; ++phase)
        if (cloth.materials[phase])
            cloth.materials[phase]->m_kLST = std::max(1e-4f, Clamp01(cloth.stretch[phase].stiffness));
    // Bullet caches this quotient per link, so this function has to run after each change to a
    // stiffness or an inverse weight. Two particles of inverse weight 1 with stiffness 0.5 give (1
    // + 1) / 0.5 = 4.
    cloth.body->updateLinkConstants();
}

// Moves x to the nearest point of the surface when it is inside. Otherwise x and normal are left
// untouched, so callers may read the normal only after a push. A radius of zero or less never
// pushes.
void PushOutOfSphere(btVector3& x, const btVector3& centre, float radius, btVector3* normal)
{
    const btVector3 d = x - centre;
    const float length = d.length();
    if (length >= radius)
        return;
    // At the centre no direction is nearest, so +y is taken; dividing by the length there would
    // give NaN.
    const btVector3 n = length > 1e-9f ? d / length : btVector3(0.0f, 1.0f, 0.0f);
    x = centre + n * radius;
    if (normal)
        *normal = n;
}

// The point's push out of a sphere or a tapered capsule; false when it is outside.
bool CollisionPush(const ClothState& cloth, const btVector3& x, btVector3& push, btVector3& normal)
{
    bool hit = false;
    // p carries the result from shape to shape: each sphere and then each capsule starts from the
    // point the earlier ones left. With overlapping shapes the last one to push has the final
    // word, and its normal is the one returned.
    btVector3 p = x;
    const KitVector<ClothSphere>& spheres = cloth.spheres;
    for (const ClothSphere& s : spheres)
    {
        btVector3 n;
        const btVector3 before = p;
        PushOutOfSphere(p, ToBt(s.pos), s.radius, &n);
        if (p != before)
            hit = true, normal = n;
    }
    for (size_t i = 0; i + 1 < cloth.capsules.size(); i += 2)
    {
        const ClothSphere& a = spheres[cloth.capsules[i]];
        const ClothSphere& b = spheres[cloth.capsules[i + 1]];
        const btVector3 pa = ToBt(a.pos), axis = ToBt(b.pos) - pa;
        const float length2 = axis.length2();
        // Parameter of the axis point nearest to p, clamped to the segment so that the ends are
        // round. When both spheres share a centre the axis has no length and t = 0 picks the first
        // sphere.
        float t = length2 > 1e-12f ? (p - pa).dot(axis) / length2 : 0.0f;
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        btVector3 n;
        const btVector3 before = p;
        // The radius is blended along the axis: radii 1 and 3 at t = 0.25 give 1.5.
        PushOutOfSphere(p, pa + axis * t, a.radius + (b.radius - a.radius) * t, &n);
        if (p != before)
            hit = true, normal = n;
    }
    push = p - x;
    return hit;
}

// Friction takes a share of the tangential motion of the step from a colliding particle.
void ApplyFriction(btVector3& x, const btVector3& previous, const btVector3& normal, float friction)
{
    if (friction <= 0.0f)
        return;
    // Only the part of the motion along the surface is reduced; the part along the normal stays,
    // so friction does not undo the push. A motion of (3, -1, 0) on normal (0, 1, 0) has the
    // tangential part (3, 0, 0), and friction 0.5 takes 1.5 off x.
    const btVector3 motion = x - previous;
    const btVector3 tangential = motion - normal * normal.dot(motion);
    x -= tangential * friction;
}

// Has to follow each change to the nodes, or a lock would show stale particles. The previous
// positions come from m_q, where Bullet keeps the place a particle had at the start of the step.
// The node count is fixed at creation, so the resize allocates just once and pointers from a lock
// stay valid.
void SyncParticleArrays(ClothState& cloth)
{
    const btSoftBody::tNodeArray& nodes = cloth.body->m_nodes;
    cloth.current.resize(size_t(nodes.size()));
    cloth.previous.resize(size_t(nodes.size()));
    for (int i = 0; i < nodes.size(); ++i)
    {
        cloth.current[size_t(i)] = ClothParticle(FromBt(nodes[i].m_x), nodes[i].m_im);
        cloth.previous[size_t(i)] = ClothParticle(FromBt(nodes[i].m_q), nodes[i].m_im);
    }
}

// One allocation holds the actor and its state, both built in place. The actor comes first, so the
// block and the actor share an address.
struct ClothBlock
{
    alignas(16) unsigned char actor[sizeof(Cloth)];
    alignas(16) unsigned char state[sizeof(ActorState)];
};
} // namespace

// ---------------------------------------------------------------------------------------------
// Fabric

namespace
{
// Runs before anything is allocated, so a refused mesh leaves nothing to clean up. Triangle
// indices are stored in 16 bits, and 65536 points use exactly the range 0 to 65535.
bool ValidClothMesh(const ClothMeshDesc& desc)
{
    if (desc.points == nullptr || desc.pointCount == 0 || desc.pointCount > 65536 || desc.triangles == nullptr ||
        desc.triangleCount == 0)
    {
        KIT_ERROR(kInvalidParameter, "ClothFabricCreate: the mesh needs points (at most 65536) and triangles");
        return false;
    }
    for (uint32_t i = 0; i < desc.pointCount; ++i)
        if (!FiniteParticle(desc.points[i]))
        {
            KIT_ERROR(kInvalidParameter, "ClothFabricCreate: point %u is not finite or has a negative weight", i);
            return false;
        }
    for (uint32_t i = 0; i < desc.triangleCount * 3; ++i)
        if (desc.triangles[i] >= desc.pointCount)
        {
            KIT_ERROR(kInvalidParameter, "ClothFabricCreate: triangle index %u is past the %u points",
                      unsigned(desc.triangles[i]), desc.pointCount);
            return false;
        }
    return true;
}

// One side of one triangle, with a < b and the triangle's remaining corner in opposite. The
// ordering ignores opposite, so sides shared by several triangles compare equal and end up next to
// each other when sorted.
struct ClothEdge
{
    uint32_t a, b, opposite;
    bool operator<(const ClothEdge& o) const { return a != o.a ? a < o.a : b < o.b; }
};

// Each edge once, vertical when it runs within 45 degrees of gravity; its two triangles' far corners make a
// bending pair.
void BuildClothEdges(const ClothMeshDesc& desc, const Vec3& gravity, ClothFabric::Data& data)
{
    KitVector<ClothEdge> halfEdges;
    halfEdges.reserve(desc.triangleCount * 3);
    for (uint32_t t = 0; t < desc.triangleCount; ++t)
        for (int k = 0; k < 3; ++k)
        {
            // The modulo wraps the corners: for k = 2 the side runs from the third corner to the
            // first, and the second is the opposite one.
            uint32_t a = desc.triangles[t * 3 + k], b = desc.triangles[t * 3 + (k + 1) % 3];
            const uint32_t c = desc.triangles[t * 3 + (k + 2) % 3];
            // A triangle that repeats a corner has a side of no extent, which would make a spring
            // from a particle to itself.
            if (a == b)
                continue;
            // Neighbouring triangles usually walk their shared side in opposite directions;
            // ordering the ends makes both entries match.
            if (a > b)
                std::swap(a, b);
            halfEdges.push_back(ClothEdge{a, b, c});
        }
    std::sort(halfEdges.begin(), halfEdges.end());
    btVector3 down = ToBt(gravity);
    // Without gravity, -y stands in as the down direction, so the split into phases still works.
    down = down.length2() > 1e-12f ? down.normalized() : btVector3(0.0f, -1.0f, 0.0f);
    auto addEdge = [&](ClothFabricPhaseType phase, uint32_t a, uint32_t b) {
        data.edges[phase].push_back(a);
        data.edges[phase].push_back(b);
        data.restLengths[phase].push_back((ToBt(desc.points[a].pos) - ToBt(desc.points[b].pos)).length());
    };
    for (size_t i = 0; i < halfEdges.size();)
    {
        // [i, j) is the run of equal sides, so j - i is the number of triangles that share the
        // edge.
        size_t j = i + 1;
        while (j < halfEdges.size() && halfEdges[j].a == halfEdges[i].a && halfEdges[j].b == halfEdges[i].b)
            ++j;
        const ClothEdge& e = halfEdges[i];
        btVector3 direction = ToBt(desc.points[e.b].pos) - ToBt(desc.points[e.a].pos);
        // The constant is the cosine of 45 degrees, and fabs makes the edge's direction
        // irrelevant. With gravity along -y, an edge (1, 2, 0) scores 0.894 and is vertical, while
        // (2, 1, 0) scores 0.447 and is horizontal. An edge of no length counts as horizontal.
        const bool vertical = direction.length2() > 1e-12f && std::fabs(direction.normalized().dot(down)) > 0.70710677f;
        addEdge(vertical ? kClothPhaseVertical : kClothPhaseHorizontal, e.a, e.b);
        // A border edge, or one with three or more triangles, gets no bending pair. Triangles (0,
        // 1, 2) and (0, 2, 3) share the edge 0-2, so their far corners 1 and 3 become the pair.
        // Equal far corners mean the same triangle twice and would pair a particle with itself.
        if (j - i == 2 && halfEdges[i].opposite != halfEdges[i + 1].opposite)
            addEdge(kClothPhaseBending, halfEdges[i].opposite, halfEdges[i + 1].opposite);
        i = j;
    }
}

// The shortest path along the stretch edges to any fixed particle (Dijkstra from all of them at once).
void GeodesicTethers(uint32_t pointCount, const KitVector<uint32_t>& fixed, ClothFabric::Data& data)
{
    KitVector<KitVector<std::pair<uint32_t, float>>> neighbours(pointCount);
    for (uint32_t phase = kClothPhaseVertical; phase <= kClothPhaseHorizontal; ++phase)
        for (size_t k = 0; k < data.edges[phase].size(); k += 2)
        {
            const uint32_t a = data.edges[phase][k], b = data.edges[phase][k + 1];
            const float length = data.restLengths[phase][k / 2];
            neighbours[a].push_back({b, length});
            neighbours[b].push_back({a, length});
        }
    typedef std::pair<float, uint32_t> Entry;
    // std::greater turns the queue into smallest first, and the distance leads the pair so that it
    // decides the order.
    std::priority_queue<Entry, KitVector<Entry>, std::greater<Entry>> open;
    // Each fixed particle starts as its own anchor at distance 0; the rest must already hold
    // kBigRadius, which BuildClothTethers sets.
    for (uint32_t f : fixed)
    {
        data.tetherAnchors[f] = f;
        data.tetherLengths[f] = 0.0f;
        open.push({0.0f, f});
    }
    while (!open.empty())
    {
        const Entry top = open.top();
        open.pop();
        // A particle is pushed again each time its distance shrinks, and the older entries stay in
        // the queue. One that is longer than the recorded distance is out of date.
        if (top.first > data.tetherLengths[top.second])
            continue;
        for (const auto& next : neighbours[top.second])
        {
            const float length = top.first + next.second;
            // The strict comparison ends the search: edges of no length cannot keep pushing each
            // other, and on a tie the first path found stays.
            if (length < data.tetherLengths[next.first])
            {
                data.tetherLengths[next.first] = length;
                // The anchor is handed on from the particle the path came through. With 0 fixed,
                // edge 0-1 of length 1 and edge 1-2 of length 2, particle 2 gets anchor 0 and
                // length 3.
                data.tetherAnchors[next.first] = data.tetherAnchors[top.second];
                open.push({length, next.first});
            }
        }
    }
}

// Compares each particle with each fixed one, so the cost is the product of the two counts. On a
// tie the fixed particle with the lower index wins.
void StraightTethers(const ClothMeshDesc& desc, const KitVector<uint32_t>& fixed, ClothFabric::Data& data)
{
    for (uint32_t i = 0; i < desc.pointCount; ++i)
        for (uint32_t f : fixed)
        {
            const float length = (ToBt(desc.points[i].pos) - ToBt(desc.points[f].pos)).length();
            if (length < data.tetherLengths[i])
                data.tetherLengths[i] = length, data.tetherAnchors[i] = f;
        }
}

// Tethers: every particle's nearest fixed particle, along the edges or straight; none without a fixed particle.
void BuildClothTethers(const ClothMeshDesc& desc, bool geodesicTethers, ClothFabric::Data& data)
{
    KitVector<uint32_t> fixed;
    for (uint32_t i = 0; i < desc.pointCount; ++i)
        if (desc.points[i].invWeight == 0.0f)
            fixed.push_back(i);
    // The arrays stay empty here, which is how StepCloth and getNbTethers see that the fabric has
    // no tethers.
    if (fixed.empty())
        return;
    // Both searches keep a candidate only if it is shorter than the stored length, so the lengths
    // have to start at the largest value.
    data.tetherAnchors.assign(desc.pointCount, 0u);
    data.tetherLengths.assign(desc.pointCount, kBigRadius);
    if (geodesicTethers)
        GeodesicTethers(desc.pointCount, fixed, data);
    else
        StraightTethers(desc, fixed, data);
    // A particle no edge path reaches keeps no tether.
    for (uint32_t i = 0; i < desc.pointCount; ++i)
        if (data.tetherLengths[i] == kBigRadius)
            data.tetherAnchors[i] = i, data.tetherLengths[i] = 0.0f;
}
} // namespace

// Returns null for a mesh that fails the checks, otherwise a fabric holding one reference for the
// caller. The edges are built before the tethers because the geodesic search walks them. Which
// particles anchor tethers is settled here by the mesh's weights; a cloth created later with other
// weights still uses these anchors.
ClothFabric* ClothFabricCreate(Physics&, const ClothMeshDesc& desc, const Vec3& gravity, bool geodesicTethers)
{
    if (!ValidClothMesh(desc))
        return nullptr;
    ClothFabric::Data* data = KitNew<ClothFabric::Data>();
    data->particles.assign(desc.points, desc.points + desc.pointCount);
    data->triangles.assign(desc.triangles, desc.triangles + desc.triangleCount * 3);
    BuildClothEdges(desc, gravity, *data);
    BuildClothTethers(desc, geodesicTethers, *data);
    return KitNew<ClothFabric>(data);
}

uint32_t ClothFabric::getNbParticles() const { return uint32_t(m_Data->particles.size()); }
uint32_t ClothFabric::getNbTriangles() const { return uint32_t(m_Data->triangles.size() / 3); }
uint32_t ClothFabric::getNbPhaseEdges(ClothFabricPhaseType phase) const
{
    return phase < kClothPhaseCount ? uint32_t(m_Data->edges[phase].size() / 2) : 0u;
}
// Either zero or the particle count: fixed and unreachable particles are included, with themselves
// as anchor.
uint32_t ClothFabric::getNbTethers() const { return uint32_t(m_Data->tetherAnchors.size()); }
uint32_t ClothFabric::getReferenceCount() const { return m_Data->references; }
void ClothFabric::acquireReference() { ++m_Data->references; }
// Gives back one reference, and the last one deletes the data and then the fabric itself. The
// caller must not touch the fabric after releasing its own reference.
void ClothFabric::release()
{
    if (--m_Data->references != 0)
        return;
    KitDelete(m_Data);
    KitDelete(this);
}

// ---------------------------------------------------------------------------------------------
// Creation and release

Cloth* Physics::createCloth(const Pose& pose, ClothFabric& fabric, const ClothParticle* particles, uint32_t flags)
{
    // Pose and particles are checked before the first allocation, so the error paths have nothing
    // to undo.
    if (!IsFinite(pose))
    {
        KIT_ERROR(kInvalidParameter, "Physics::createCloth: the pose is not finite");
        return nullptr;
    }
    const ClothFabric::Data& rest = fabric.data();
    const uint32_t count = uint32_t(rest.particles.size());
    // Without particles of its own the cloth starts at the fabric's points. A given array must
    // hold as many entries as the fabric has particles.
    if (particles == nullptr)
        particles = rest.particles.data();
    for (uint32_t i = 0; i < count; ++i)
        if (!FiniteParticle(particles[i]))
        {
            KIT_ERROR(kInvalidParameter, "Physics::createCloth: particle %u is not finite or has a negative weight", i);
            return nullptr;
        }
    ClothBlock* block = static_cast<ClothBlock*>(KitAllocate(sizeof(ClothBlock)));
    if (block == nullptr)
        return nullptr;
    // The state is built first because the actor's constructor takes it, along with the cloth
    // data.
    ActorState* state = new (block->state) ActorState();
    state->type = kActorCloth;
    state->physics = this;
    ClothState* cloth = KitNew<ClothState>();
    state->cloth = cloth;
    Cloth* actor = new (block->actor) Cloth(state, cloth);
    state->actor = actor;
    cloth->fabric = &fabric;
    // Keeps the fabric alive even if its creator releases it; ReleaseClothActor gives this
    // reference back.
    fabric.acquireReference();
    cloth->flags = flags;
    cloth->globalPose = cloth->targetPose = pose;
    // With no air or water density and no drag or lift below, Bullet adds no aerodynamic forces.
    // Gravity starts at zero too, since StepCloth sets it anew in the cloth frame.
    cloth->worldInfo.air_density = 0.0f;
    cloth->worldInfo.water_density = 0.0f;
    cloth->worldInfo.m_gravity.setValue(0.0f, 0.0f, 0.0f);
    cloth->worldInfo.m_sparsesdf.Initialize();

    btAlignedObjectArray<btVector3> positions;
    btAlignedObjectArray<btScalar> masses;
    positions.resize(int(count));
    masses.resize(int(count));
    for (uint32_t i = 0; i < count; ++i)
    {
        positions[int(i)] = ToBt(particles[i].pos);
        // Bullet takes masses and inverts them itself, with mass 0 for a fixed node: an inverse
        // weight of 0.25 goes in as mass 4 and comes back as 0.25.
        masses[int(i)] = particles[i].invWeight > 0.0f ? 1.0f / particles[i].invWeight : 0.0f;
    }
    // Taking the address of element 0 is valid because ValidClothMesh refuses a fabric without
    // points.
    cloth->body = new btSoftBody(&cloth->worldInfo, int(count), &positions[0], &masses[0]);
    cloth->body->m_cfg.kDP = 0.0f;
    cloth->body->m_cfg.kLF = 0.0f;
    cloth->body->m_cfg.kDG = 0.0f;
    for (uint32_t phase = 0; phase < kClothPhaseCount; ++phase)
    {
        cloth->materials[phase] = cloth->body->appendMaterial();
        cloth->materials[phase]->m_kLST = 1.0f;
        // Bullet numbers links in the order they are appended, phase by phase, and the walk over
        // the rest lengths below counts on the same order.
        for (size_t k = 0; k < rest.edges[phase].size(); k += 2)
            cloth->body->appendLink(int(rest.edges[phase][k]), int(rest.edges[phase][k + 1]), cloth->materials[phase], false);
    }
    cloth->body->updateConstants();
    // Springs rest at the fabric's lengths, not at the particles' first places.
    int link = 0;
    for (uint32_t phase = 0; phase < kClothPhaseCount; ++phase)
        for (float length : rest.restLengths[phase])
        {
            cloth->body->m_links[link].m_rl = length;
            cloth->body->m_links[link].m_c1 = length * length;
            ++link;
        }
    RefreshLinkConstants(*cloth);
    // Fills the particle copies so that a lock before the first step already has data.
    SyncParticleArrays(*cloth);
    LinkLiveActor(*state);
    return actor;
}

// The null check makes a second call do nothing. The body goes first because it points at
// worldInfo inside the ClothState, and the fabric is released while its pointer can still be read.
// The actor's own block is not freed here.
void ReleaseClothActor(ActorState& actor)
{
    ClothState* cloth = actor.cloth;
    if (cloth == nullptr)
        return;
    delete cloth->body;
    cloth->fabric->release();
    KitDelete(cloth);
    actor.cloth = nullptr;
}

// ---------------------------------------------------------------------------------------------
// The step

void StepCloth(ClothState& cloth, float dt, const Vec3& gravity)
{
    btSoftBody& body = *cloth.body;
    btSoftBody::tNodeArray& nodes = body.m_nodes;
    // A step without duration changes nothing, and a pending target pose waits for the next real
    // step. This also guards the divisions by dt below.
    if (dt <= 0.0f || nodes.size() == 0)
        return;
    cloth.lastStep = dt;
    // The frame's move to its target: the inertia share of it becomes particle velocity in the
    // new frame (a share of 1 keeps the particles where they were in the world).
    if (cloth.hasTarget)
    {
        const Pose& from = cloth.globalPose;
        const Pose& to = cloth.targetPose;
        // A point at rest in the world moves, seen from the new frame, by shift + (turn * x - x):
        // shift is the old origin in the new frame and turn takes old frame axes to new ones. If
        // the frame moves +1 along x in 0.1 s without turning, shift is (-1, 0, 0) and a full
        // inertia share adds a velocity of -10 along x.
        const btVector3 shift = RotateInverse(to.q, ToBt(from.p) - ToBt(to.p));
        const btQuaternion turn = ToBt(to.q).inverse() * ToBt(from.q);
        const btVector3 linear = ToBt(cloth.linearInertia), angular = ToBt(cloth.angularInertia);
        for (int i = 0; i < nodes.size(); ++i)
        {
            // Fixed particles ride along with the frame, so they take no inertia.
            if (nodes[i].m_im <= 0.0f)
                continue;
            const btVector3 turned = quatRotate(turn, nodes[i].m_x) - nodes[i].m_x;
            nodes[i].m_v += (shift * linear + turned * angular) / dt;
        }
        cloth.globalPose = cloth.targetPose;
        cloth.hasTarget = false;
    }
    // Checked after the target is taken over. A target that differs from the current pose has
    // already woken the cloth in setTargetPose, so a sleeping cloth has no motion to miss.
    if (cloth.sleeping)
        return;
    cloth.worldInfo.m_gravity = (cloth.actorFlags & kActorDisableGravity)
                                    ? btVector3(0.0f, 0.0f, 0.0f)
                                    : RotateInverse(cloth.globalPose.q, ToBt(gravity));
    const Vec3& d = cloth.damping;
    // Bullet has a single damping factor, so the three axes are averaged: (0.3, 0, 0) damps every
    // direction by 0.1.
    body.m_cfg.kDP = Clamp01((d.x + d.y + d.z) / 3.0f);
    // The frequency is in iterations per second: 60 with a step of 1/60 s gives one, with 1/30 s
    // two. The small subtraction keeps rounding from turning 1.0000001 into two, and at least one
    // iteration runs.
    body.m_cfg.piterations = std::max(1, int(std::ceil(cloth.solverFrequency * dt - 1e-4f)));
    // Prediction saves the starting positions in m_q and moves m_x ahead; the solve then corrects
    // m_x and derives m_v from the difference. Everything below relies on m_q still being the
    // start of this step.
    body.predictMotion(dt);
    body.solveConstraints();

    const ClothFabric::Data& rest = cloth.fabric->data();
    const bool tethers = cloth.tether.stiffness > 0.0f && !rest.tetherAnchors.empty();
    const bool anyCollision = !cloth.spheres.empty();
    for (int i = 0; i < nodes.size(); ++i)
    {
        btSoftBody::Node& node = nodes[i];
        if (node.m_im <= 0.0f)
            continue;
        // Remembered so that a particle the kit leaves alone keeps the velocity Bullet gave it,
        // damping included.
        const btVector3 solved = node.m_x;
        btVector3& x = node.m_x;
        // A particle that is its own anchor has no tether: it was fixed in the fabric or no path
        // reached it.
        if (tethers && rest.tetherAnchors[size_t(i)] != uint32_t(i))
        {
            const btVector3 anchor = nodes[int(rest.tetherAnchors[size_t(i)])].m_x;
            const float limit = rest.tetherLengths[size_t(i)] * cloth.tether.stretchLimit;
            const btVector3 away = x - anchor;
            const float length = away.length();
            // A tether pulls but never pushes, so a slack one does nothing. At length 3 with limit
            // 2 and stiffness 0.5 the particle moves 0.5 towards its anchor.
            if (length > limit && length > 1e-9f)
                x -= away / length * ((length - limit) * Clamp01(cloth.tether.stiffness));
        }
        if (!cloth.motion.empty())
        {
            // Keeps the particle inside its sphere; a radius of zero or less pins it to the
            // centre. This comes after the tether and before separation and collision, so a later
            // correction may carry the particle out again.
            const ClothSphere& m = cloth.motion[size_t(i)];
            const btVector3 centre = ToBt(m.pos), away = x - centre;
            const float radius = std::max(0.0f, m.radius), length = away.length();
            if (length > radius)
                x = length > 1e-9f ? centre + away / length * radius : centre;
        }
        if (!cloth.separation.empty())
            PushOutOfSphere(x, ToBt(cloth.separation[size_t(i)].pos), cloth.separation[size_t(i)].radius, nullptr);
        if (anyCollision)
        {
            btVector3 push, normal;
            if (CollisionPush(cloth, x, push, normal))
            {
                x += push;
                // Friction works on the motion since the start of the step, so it has to follow
                // the push and use m_q.
                ApplyFriction(x, node.m_q, normal, cloth.friction);
            }
        }
        // Velocity follows the corrected position; otherwise the next prediction would drive the
        // particle back to where it was just moved from.
        if (x != solved)
            node.m_v = (x - node.m_q) / dt;
    }
    // Virtual particles: a point on a triangle pushes its three corners by their weights.
    if (anyCollision)
        for (size_t k = 0; k + 3 < cloth.virtualIndices.size(); k += 4)
        {
            const uint32_t* v = &cloth.virtualIndices[k];
            // True for every entry when setVirtualParticles was given no weights, since the weight
            // array is then empty.
            if (v[3] >= cloth.virtualWeights.size())
                continue;
            const Vec3& w = cloth.virtualWeights[v[3]];
            btSoftBody::Node* corners[3] = {&nodes[int(v[0])], &nodes[int(v[1])], &nodes[int(v[2])]};
            const btVector3 p = corners[0]->m_x * w.x + corners[1]->m_x * w.y + corners[2]->m_x * w.z;
            btVector3 push, normal;
            // Dividing by the sum of squared weights makes the point itself move by the full push
            // when all three corners can move. Weights (0.5, 0.5, 0) give 0.5, so two corners each
            // move by the whole push and the point by half of each. A fixed corner keeps its place
            // and the point then moves less. Weights that are all zero are skipped, as there is
            // nothing to divide by.
            const float norm = w.x * w.x + w.y * w.y + w.z * w.z;
            if (norm <= 1e-9f || !CollisionPush(cloth, p, push, normal))
                continue;
            const float weights[3] = {w.x, w.y, w.z};
            for (int c = 0; c < 3; ++c)
                if (corners[c]->m_im > 0.0f)
                {
                    corners[c]->m_x += push * (weights[c] / norm);
                    corners[c]->m_v = (corners[c]->m_x - corners[c]->m_q) / dt;
                }
        }
    body.integrateMotion();

    // One step in which every particle stays below the threshold is enough to fall asleep.
    // Velocities are cleared so that the cloth wakes from rest, without leftover motion.
    if (cloth.sleepVelocity > 0.0f)
    {
        float fastest = 0.0f;
        for (int i = 0; i < nodes.size(); ++i)
            fastest = std::max(fastest, nodes[i].m_v.length());
        if (fastest < cloth.sleepVelocity)
        {
            cloth.sleeping = true;
            for (int i = 0; i < nodes.size(); ++i)
                nodes[i].m_v.setZero();
        }
    }
    SyncParticleArrays(cloth);
}

// ---------------------------------------------------------------------------------------------
// Settings

uint32_t Cloth::getNbParticles() const { return uint32_t(m_Cloth->body->m_nodes.size()); }
ClothFabric* Cloth::getFabric() const { return m_Cloth->fabric; }

void Cloth::setStretchConfig(ClothFabricPhaseType phase, const ClothStretchConfig& config)
{
    // The phase indexes fixed arrays, so one out of range is refused here, and the getter answers
    // it with a default configuration.
    if (phase >= kClothPhaseCount)
    {
        KIT_ERROR(kInvalidParameter, "Cloth::setStretchConfig: there is no phase %u", unsigned(phase));
        return;
    }
    m_Cloth->stretch[phase] = config;
    RefreshLinkConstants(*m_Cloth);
    wakeUp();
}

ClothStretchConfig Cloth::getStretchConfig(ClothFabricPhaseType phase) const
{
    return phase < kClothPhaseCount ? m_Cloth->stretch[phase] : ClothStretchConfig();
}

// Unlike the stretch configuration this does not wake the cloth, and neither do the damping,
// inertia and friction setters; a sleeping cloth uses the new value once something wakes it.
void Cloth::setTetherConfig(const ClothTetherConfig& config) { m_Cloth->tether = config; }
ClothTetherConfig Cloth::getTetherConfig() const { return m_Cloth->tether; }
void Cloth::setActorFlag(ActorFlag flag, bool value)
{
    // The operators work on int, so the result is cast back to the eight bits the flags are kept
    // in.
    m_Cloth->actorFlags = uint8_t(value ? (m_Cloth->actorFlags | flag) : (m_Cloth->actorFlags & ~flag));
    wakeUp();
}
uint8_t Cloth::getActorFlags() const { return m_Cloth->actorFlags; }
void Cloth::setDampingCoefficient(const Vec3& damping)
{
    m_Cloth->damping = Vec3(Clamp01(damping.x), Clamp01(damping.y), Clamp01(damping.z));
}
Vec3 Cloth::getDampingCoefficient() const { return m_Cloth->damping; }
void Cloth::setLinearInertiaScale(const Vec3& scale) { m_Cloth->linearInertia = scale; }
Vec3 Cloth::getLinearInertiaScale() const { return m_Cloth->linearInertia; }
void Cloth::setAngularInertiaScale(const Vec3& scale) { m_Cloth->angularInertia = scale; }
Vec3 Cloth::getAngularInertiaScale() const { return m_Cloth->angularInertia; }
void Cloth::setFrictionCoefficient(float friction) { m_Cloth->friction = Clamp01(friction); }
float Cloth::getFrictionCoefficient() const { return m_Cloth->friction; }
void Cloth::setCollisionMassScale(float scale) { m_Cloth->collisionMassScale = std::max(0.0f, scale); }
float Cloth::getCollisionMassScale() const { return m_Cloth->collisionMassScale; }
void Cloth::setClothFlag(ClothFlag flag, bool value)
{
    m_Cloth->flags = value ? (m_Cloth->flags | flag) : (m_Cloth->flags & ~uint32_t(flag));
}
uint32_t Cloth::getClothFlags() const { return m_Cloth->flags; }

// Expects count groups of four indices. The old set is dropped first, so a refused call or a count
// of zero leaves the cloth without virtual particles.
void Cloth::setVirtualParticles(uint32_t count, const uint32_t* indices, uint32_t weightCount, const Vec3* weights)
{
    const uint32_t particles = getNbParticles();
    m_Cloth->virtualIndices.clear();
    m_Cloth->virtualWeights.clear();
    if (count == 0 || indices == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t* v = indices + i * 4;
        // StepCloth indexes the nodes with the first three values unchecked, so a bad one must not
        // get past this point.
        if (v[0] >= particles || v[1] >= particles || v[2] >= particles || v[3] >= weightCount)
        {
            KIT_ERROR(kInvalidParameter, "Cloth::setVirtualParticles: virtual particle %u names a particle or weight set past the end", i);
            return;
        }
    }
    m_Cloth->virtualIndices.assign(indices, indices + count * 4);
    if (weights)
        m_Cloth->virtualWeights.assign(weights, weights + weightCount);
}
uint32_t Cloth::getNbVirtualParticles() const { return uint32_t(m_Cloth->virtualIndices.size() / 4); }
uint32_t Cloth::getNbVirtualParticleWeights() const { return uint32_t(m_Cloth->virtualWeights.size()); }
void Cloth::setSolverFrequency(float frequency)
{
    // A value that is not finite or not positive becomes 1, which keeps the iteration count in
    // StepCloth well defined.
    m_Cloth->solverFrequency = std::isfinite(frequency) && frequency > 0.0f ? frequency : 1.0f;
}
float Cloth::getSolverFrequency() const { return m_Cloth->solverFrequency; }
void Cloth::setSleepLinearVelocity(float threshold) { m_Cloth->sleepVelocity = std::max(0.0f, threshold); }
float Cloth::getSleepLinearVelocity() const { return m_Cloth->sleepVelocity; }
bool Cloth::isSleeping() const { return m_Cloth->sleeping; }
void Cloth::wakeUp() { m_Cloth->sleeping = false; }

// ---------------------------------------------------------------------------------------------
// Poses and particles

void Cloth::setTargetPose(const Pose& pose)
{
    if (!IsFinite(pose))
    {
        KIT_ERROR(kInvalidParameter, "Cloth::setTargetPose: the pose is not finite");
        return;
    }
    const Pose& at = m_Cloth->globalPose;
    // Compared exactly, so sending the same pose every frame does not keep a resting cloth awake.
    if (pose.p.x != at.p.x || pose.p.y != at.p.y || pose.p.z != at.p.z || pose.q.x != at.q.x || pose.q.y != at.q.y ||
        pose.q.z != at.q.z || pose.q.w != at.q.w)
        wakeUp();
    m_Cloth->targetPose = pose;
    m_Cloth->hasTarget = true;
}

void Cloth::setGlobalPose(const Pose& pose)
{
    if (!IsFinite(pose))
    {
        KIT_ERROR(kInvalidParameter, "Cloth::setGlobalPose: the pose is not finite");
        return;
    }
    // A teleport: both poses change at once and a pending target is dropped, so the next step sees
    // no frame motion and adds no inertia. The particles keep their places and velocities within
    // the frame.
    m_Cloth->globalPose = m_Cloth->targetPose = pose;
    m_Cloth->hasTarget = false;
    wakeUp();
}

Pose Cloth::getGlobalPose() const { return m_Cloth->globalPose; }

// Jumps to the pending target without inertia. No wake is needed, as setTargetPose already woke
// the cloth if the poses differed.
void Cloth::clearInterpolation()
{
    m_Cloth->globalPose = m_Cloth->targetPose;
    m_Cloth->hasTarget = false;
}

// Hands out one lock at a time, and null while it is held; unlock on the returned data ends it.
// The data belongs to the cloth and shows the particles as of the last step or setParticles call.
ClothParticleData* Cloth::lockParticleData()
{
    if (m_Cloth->locked)
    {
        KIT_ERROR(kInvalidOperation, "Cloth::lockParticleData: the particle data is locked already");
        return nullptr;
    }
    m_Cloth->locked = true;
    ClothParticleData& data = m_Cloth->lockData;
    data.particles = m_Cloth->current.data();
    data.previousParticles = m_Cloth->previous.data();
    data.count = uint32_t(m_Cloth->current.size());
    data.cloth = this;
    return &data;
}

void ClothParticleData::unlock()
{
    if (cloth)
        cloth->cloth().locked = false;
}

// Each array given must hold one entry per particle. Both are checked in full before the first
// write, so a refused call changes nothing.
void Cloth::setParticles(const ClothParticle* current, const ClothParticle* previous)
{
    btSoftBody::tNodeArray& nodes = m_Cloth->body->m_nodes;
    for (int i = 0; i < nodes.size(); ++i)
        if ((current && !FiniteParticle(current[i])) || (previous && !FiniteParticle(previous[i])))
        {
            KIT_ERROR(kInvalidParameter, "Cloth::setParticles: particle %d is not finite or has a negative weight", i);
            return;
        }
    for (int i = 0; i < nodes.size(); ++i)
    {
        if (current)
        {
            nodes[i].m_x = ToBt(current[i].pos);
            nodes[i].m_im = current[i].invWeight;
        }
        // Without previous positions the particle counts as not having moved, which gives it zero
        // velocity. Passing null for both arrays therefore just stops the cloth.
        nodes[i].m_q = previous ? ToBt(previous[i].pos) : nodes[i].m_x;
        // The distance between the two positions is read as the motion of one step: 0.1 apart
        // after a step of 0.02 s gives a velocity of 5. Before the first step there is no duration
        // to divide by, so the velocity is zero.
        nodes[i].m_v = m_Cloth->lastStep > 0.0f ? (nodes[i].m_x - nodes[i].m_q) / m_Cloth->lastStep : btVector3(0, 0, 0);
    }
    // The inverse weights may have changed, and the links' cached constants depend on them.
    RefreshLinkConstants(*m_Cloth);
    SyncParticleArrays(*m_Cloth);
    wakeUp();
}

// Reads one sphere per particle from the array, or removes the constraints when given null.
void Cloth::setMotionConstraints(const ClothSphere* constraints)
{
    if (constraints == nullptr)
        m_Cloth->motion.clear();
    else
        m_Cloth->motion.assign(constraints, constraints + getNbParticles());
    wakeUp();
}
uint32_t Cloth::getNbMotionConstraints() const { return uint32_t(m_Cloth->motion.size()); }
// The caller's array needs room for getNbMotionConstraints entries; it is left untouched when
// there are none.
bool Cloth::getMotionConstraints(ClothSphere* constraints) const
{
    if (m_Cloth->motion.empty())
        return false;
    std::copy(m_Cloth->motion.begin(), m_Cloth->motion.end(), constraints);
    return true;
}

void Cloth::setSeparationConstraints(const ClothSphere* constraints)
{
    if (constraints == nullptr)
        m_Cloth->separation.clear();
    else
        m_Cloth->separation.assign(constraints, constraints + getNbParticles());
    wakeUp();
}
uint32_t Cloth::getNbSeparationConstraints() const { return uint32_t(m_Cloth->separation.size()); }

void Cloth::setCollisionSpheres(const ClothSphere* spheres, uint32_t count)
{
    // Too many spheres are reported but not refused: the first 32 are still used.
    if (count > 32)
    {
        KIT_ERROR(kInvalidParameter, "Cloth::setCollisionSpheres: at most 32 spheres, %u given", count);
        count = 32;
    }
    m_Cloth->spheres.assign(spheres, spheres + count);
    // Capsules over spheres that are gone go with them.
    KitVector<uint32_t>& capsules = m_Cloth->capsules;
    // Keeps the rule that each capsule index names an existing sphere. With count 2, capsule (0,
    // 1) stays and (1, 2) goes. After an erase i stands still, because the next pair has moved
    // into its place.
    for (size_t i = 0; i + 1 < capsules.size();)
        if (capsules[i] >= count || capsules[i + 1] >= count)
            capsules.erase(capsules.begin() + long(i), capsules.begin() + long(i) + 2);
        else
            i += 2;
    wakeUp();
}
uint32_t Cloth::getNbCollisionSpheres() const { return uint32_t(m_Cloth->spheres.size()); }
void Cloth::getCollisionSpheres(ClothSphere* spheres) const
{
    std::copy(m_Cloth->spheres.begin(), m_Cloth->spheres.end(), spheres);
}

bool Cloth::addCollisionCapsule(uint32_t first, uint32_t second)
{
    // Upholds the same index rule as setCollisionSpheres, so the spheres have to be set before the
    // capsules that join them.
    if (first >= m_Cloth->spheres.size() || second >= m_Cloth->spheres.size())
    {
        KIT_ERROR(kInvalidParameter, "Cloth::addCollisionCapsule: sphere %u or %u is past the %u spheres", first, second,
                  unsigned(m_Cloth->spheres.size()));
        return false;
    }
    m_Cloth->capsules.push_back(first);
    m_Cloth->capsules.push_back(second);
    return true;
}
uint32_t Cloth::getNbCollisionCapsules() const { return uint32_t(m_Cloth->capsules.size() / 2); }

Bounds3 Cloth::getWorldBounds(float inflation) const
{
    Bounds3 bounds;
    const btSoftBody::tNodeArray& nodes = m_Cloth->body->m_nodes;
    if (nodes.size() == 0)
        return bounds;
    const btTransform pose = ToBt(m_Cloth->globalPose);
    // The box starts inside out, so the first particle sets both corners.
    btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
    for (int i = 0; i < nodes.size(); ++i)
    {
        const btVector3 p = pose * nodes[i].m_x;
        lo.setMin(p);
        hi.setMax(p);
    }
    // Inflation scales the box about its centre, with 1 leaving it tight: an extent from 2 to 6
    // with inflation 1.5 has centre 4 and half size 3, so it becomes 1 to 7.
    const btVector3 centre = (lo + hi) * 0.5f, extents = (hi - lo) * 0.5f * inflation;
    bounds.minimum = FromBt(centre - extents);
    bounds.maximum = FromBt(centre + extents);
    return bounds;
}
} // namespace PhysicsKit
