// Transform hierarchy costs on a tree of 10,000 transforms: moving the root and recomputing every
// world matrix through the cache, beside a plain loop of matrix products over the same tree (alone,
// and after a plain depth-first walk) and beside plain nodes kept in the engine's object model;
// and sending "OnTransformChanged" to 10,000 descendants, beside
// a virtual call per listener (over a flat list, depth first over a plain tree, and depth first
// through each node's object) and a call of the listener's handler per listener on that last walk,
// and the same walk doing all the work the notification must do at every transform. That last
// peer, the walk with the products and the plain nodes are also paired with the engine in every
// iteration, so their ratios hold when a shared machine's speed drifts between benchmarks.
#include <benchmark/benchmark.h>

#include "BenchEngine.h"
#include "BenchPaired.h"

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Foundation/Math/Simd/VectorKernels.h"

// A component that counts the change messages that reach it.
class BenchListener : public Component
{
    VELTO_DECLARE_OBJECT_CLASS(BenchListener, 272, Component)
public:
    explicit BenchListener(MemoryLabel label) : Component(label) {}
    virtual void OnChanged(int mask) { m_Received += mask; }
    int64_t m_Received = 0;
};
VELTO_IMPLEMENT_CLASS(BenchListener)

// The listeners' handler, for the peer that calls it directly; outside the anonymous namespace, so
// that the compiler cannot know what the calls reach.
MessageHandlerFunction g_ListenerHandler = nullptr;

namespace
{
const int kTransforms = 10000;
const int kFanOut = 10;

void CountChange(Object* receiver, int, MessageData& data)
{
    static_cast<BenchListener*>(receiver)->m_Received += data.GetData<int32_t>();
}

// The same shape as plain C++: one heap node per transform, its children in order, and the state a
// change walk clears. The peers that walk it do the depth-first visit the change notification must do.
struct PlainObject
{
    std::vector<BenchListener*> listeners;
};

struct PlainNode
{
    bool dirty = false;
    uint8_t pending = 0;
    std::vector<PlainNode*> children;
    BenchListener* listener = nullptr;
    // The node's object and its list of listeners, as the engine reaches a transform's components.
    PlainObject* object = nullptr;
};

void WalkPlainTree(PlainNode& node, int mask)
{
    node.pending = 0;
    node.dirty = true;
    if (node.listener)
        node.listener->OnChanged(mask);
    for (PlainNode* child : node.children)
        WalkPlainTree(*child, mask | TransformChangeMask::Position);
}

void WalkPlainTreeThroughObjects(PlainNode& node, int mask)
{
    node.pending = 0;
    node.dirty = true;
    for (BenchListener* listener : node.object->listeners)
        listener->OnChanged(mask);
    for (PlainNode* child : node.children)
        WalkPlainTreeThroughObjects(*child, mask | TransformChangeMask::Position);
}

void WalkPlainTreeCallingHandlers(PlainNode& node, int mask)
{
    node.pending = 0;
    node.dirty = true;
    MessageData data;
    data.SetData(int32_t(mask));
    for (BenchListener* listener : node.object->listeners)
        g_ListenerHandler(listener, kOnTransformChanged.messageID, data);
    for (PlainNode* child : node.children)
        WalkPlainTreeCallingHandlers(*child, mask | TransformChangeMask::Position);
}

// The same shape again, holding what the notification must read and write at every transform:
// the pending change and the cached-matrix flag, the interest flag, and the object's component
// list, whose entries include the transform's own. Each entry names its class; the handler table
// and the message's bits per class are filled at run time, like the engine's.
struct ExactEntry
{
    int32_t classID;
    Object* component;
};

struct ExactObject
{
    std::vector<ExactEntry> components;
};

struct ExactNode
{
    bool hasCachedMatrix = true;
    uint8_t pending = 0;
    bool supportsChanged = false;
    std::vector<ExactNode*> children;
    ExactObject* object = nullptr;
};

struct ExactTable
{
    std::vector<uint32_t> bits;
    std::vector<MessageHandlerFunction> handlers;
    uint32_t classCount = 0;
    int messageID = -1;
};
ExactTable g_ExactTable;

// Parent or sibling changes the walk would report.
int g_ParentChanges = 0;

// The message's slice of the table, taken once per walk and passed by value, as the engine does.
struct ExactRow
{
    const uint32_t* bits;
    const MessageHandlerFunction* handlers;
    uint32_t classCount;
    int messageID;
};

// At every transform: the pending change joins the mask and is cleared with the cached matrix;
// with the interest flag and an object, every entry's class is tested against the message's bit
// and, when set, its handler is called through the table; a parent or sibling change would be
// reported; the component list and the child list are read again after every call, and an empty
// child entry is skipped.
void WalkPlainTreeAsTheNotificationMust(ExactNode& node, int mask, ExactRow row)
{
    const int m = mask | node.pending;
    node.pending = 0;
    node.hasCachedMatrix = false;
    if (node.supportsChanged && node.object)
    {
        MessageData data;
        data.SetData(int32_t(m));
        const std::vector<ExactEntry>& components = node.object->components;
        for (size_t k = 0; k < components.size(); ++k)
        {
            const ExactEntry& entry = components[k];
            const uint32_t classID = uint32_t(entry.classID);
            if (classID < row.classCount && ((row.bits[classID >> 5] >> (classID & 31)) & 1))
                row.handlers[classID](entry.component, row.messageID, data);
        }
    }
    if (m & (TransformChangeMask::Parent | TransformChangeMask::SiblingOrder))
        ++g_ParentChanges;
    for (size_t i = 0; i < node.children.size(); ++i)
        if (ExactNode* child = node.children[i])
            WalkPlainTreeAsTheNotificationMust(*child, m | TransformChangeMask::Position, row);
}

// Transforms in creation order, each parent before its children, kFanOut children per node.
struct Tree
{
    std::vector<Transform*> transforms;
    std::vector<int> parents;
    std::vector<BenchListener*> listeners;
    std::vector<PlainNode*> plain;
    std::vector<ExactNode*> exact;

    explicit Tree(bool withListeners)
    {
        for (int i = 0; i < kTransforms; ++i)
        {
            GameObject& go = withListeners ? CreateGameObjectWithComponents("n", "Transform", "BenchListener", nullptr)
                                           : CreateGameObjectWithComponents("n", "Transform", nullptr);
            Transform& t = go.GetTransform();
            const int parent = i == 0 ? -1 : (i - 1) / kFanOut;
            if (parent >= 0)
                t.SetParent(transforms[size_t(parent)], SetParentMode::LocalPositionStays);
            t.SetLocalPosition(Vector3f(float(i % 7), 1.0f, float(i % 3)));
            t.SetLocalRotation(AxisAngleToQuaternion(Normalize(Vector3f(1, float(i % 5), 2)), 0.01f * float(i % 97)));
            if (i % 11 == 0)
                t.SetLocalScale(Vector3f(1.1f, 0.9f, 1.0f));
            transforms.push_back(&t);
            parents.push_back(parent);
            if (withListeners)
                listeners.push_back(go.QueryComponent<BenchListener>());
        }
        for (int i = 0; i < kTransforms; ++i)
        {
            plain.push_back(new PlainNode());
            plain.back()->object = new PlainObject();
            if (withListeners)
            {
                plain.back()->listener = listeners[size_t(i)];
                plain.back()->object->listeners.push_back(listeners[size_t(i)]);
            }
            if (parents[size_t(i)] >= 0)
                plain[size_t(parents[size_t(i)])]->children.push_back(plain.back());
        }
        for (int i = 0; i < kTransforms; ++i)
        {
            exact.push_back(new ExactNode());
            exact.back()->object = new ExactObject();
            exact.back()->supportsChanged = withListeners;
            exact.back()->object->components.push_back({Transform::kClassID, transforms[size_t(i)]});
            if (withListeners)
                exact.back()->object->components.push_back({BenchListener::kClassID, listeners[size_t(i)]});
            if (parents[size_t(i)] >= 0)
                exact[size_t(parents[size_t(i)])]->children.push_back(exact.back());
        }
    }
};

void StartEngine()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    StartBenchEngine(&BenchListener::RegisterClass, [] {
        RegisterMessageHandler(BenchListener::kClassID, kOnTransformChanged, &CountChange, kMessageDataInt);
    });
    g_ListenerHandler = &CountChange;
    // Only the listener's class handles the message, as in the engine's table.
    g_ExactTable.classCount = uint32_t(BenchListener::kClassID) + 1;
    g_ExactTable.bits.assign((g_ExactTable.classCount + 31) / 32, 0u);
    g_ExactTable.bits[uint32_t(BenchListener::kClassID) >> 5] |= 1u << (uint32_t(BenchListener::kClassID) & 31);
    g_ExactTable.handlers.assign(g_ExactTable.classCount, nullptr);
    g_ExactTable.handlers[size_t(BenchListener::kClassID)] = g_ListenerHandler;
    g_ExactTable.messageID = kOnTransformChanged.messageID;
}

Tree& PlainTree()
{
    StartEngine();
    static Tree tree(false);
    return tree;
}

Tree& ListeningTree()
{
    StartEngine();
    static Tree tree(true);
    return tree;
}

void PerTransform(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations() * kTransforms);
    state.counters["ns_per_transform"] = benchmark::Counter(double(state.iterations()) * kTransforms,
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Move the root (the change walk invalidates the subtree's caches), then every world matrix.
void MoveRootAndRecompute(Tree& tree, float x)
{
    Matrix4x4f matrix;
    tree.transforms[0]->SetLocalPosition(Vector3f(x, 0.0f, 0.0f));
    for (Transform* t : tree.transforms)
    {
        t->CalculateLocalToWorldMatrix(matrix);
        benchmark::DoNotOptimize(matrix.m_Data[12]);
    }
}

void BM_MoveRootAndRecomputeWorldMatrices(benchmark::State& state)
{
    Tree& tree = PlainTree();
    float x = 0.0f;
    for (auto _ : state)
        MoveRootAndRecompute(tree, x += 1.0f);
    PerTransform(state);
}
BENCHMARK(BM_MoveRootAndRecomputeWorldMatrices)->Unit(benchmark::kMicrosecond);

// Only the recomputation: the caches are dropped without a message walk.
void BM_RecomputeWorldMatricesAfterInvalidation(benchmark::State& state)
{
    Tree& tree = PlainTree();
    Matrix4x4f matrix;
    for (auto _ : state)
    {
        tree.transforms[0]->InvalidateWorldMatrixCache();
        for (Transform* t : tree.transforms)
        {
            t->CalculateLocalToWorldMatrix(matrix);
            benchmark::DoNotOptimize(matrix.m_Data[12]);
        }
    }
    PerTransform(state);
}
BENCHMARK(BM_RecomputeWorldMatricesAfterInvalidation)->Unit(benchmark::kMicrosecond);

// world[i] = world[parent] * local[i] over arrays, locals built from the same poses.
struct PlainProducts
{
    std::vector<Vector3f> positions, scales;
    std::vector<Quaternionf> rotations;
    std::vector<Matrix4x4f> world;
    const std::vector<int>& parents;

    explicit PlainProducts(const Tree& tree) : world(static_cast<size_t>(kTransforms)), parents(tree.parents)
    {
        for (Transform* t : tree.transforms)
        {
            positions.push_back(t->GetLocalPosition());
            rotations.push_back(t->GetLocalRotation());
            scales.push_back(t->GetLocalScale());
        }
    }
    void Run(float x)
    {
        positions[0].x = x;
        for (size_t i = 0; i < size_t(kTransforms); ++i)
        {
            Matrix4x4f local;
            local.SetTRS(positions[i], rotations[i], scales[i]);
            if (parents[i] < 0)
                world[i] = local;
            else
                MultiplyMatrices4x4(&world[size_t(parents[i])], &local, &world[i]);
        }
        benchmark::DoNotOptimize(world.back().m_Data[12]);
    }
};

// Peer: the products alone.
void BM_PlainMatrixProductsOverTheTree(benchmark::State& state)
{
    PlainProducts products(PlainTree());
    float x = 0.0f;
    for (auto _ : state)
        products.Run(x += 1.0f);
    PerTransform(state);
}
BENCHMARK(BM_PlainMatrixProductsOverTheTree)->Unit(benchmark::kMicrosecond);

// Peer doing what moving the root must also do: the depth-first walk that reaches every descendant
// and clears its state, then the same products.
struct PlainWalkAndProducts
{
    Tree& tree;
    PlainProducts products;

    explicit PlainWalkAndProducts(Tree& walked) : tree(walked), products(walked) {}
    void Run(float x)
    {
        WalkPlainTree(*tree.plain[0], TransformChangeMask::Position);
        products.Run(x);
    }
};

void BM_PlainWalkAndMatrixProductsOverTheTree(benchmark::State& state)
{
    PlainWalkAndProducts peer(PlainTree());
    float x = 0.0f;
    for (auto _ : state)
        peer.Run(x += 1.0f);
    PerTransform(state);
}
BENCHMARK(BM_PlainWalkAndMatrixProductsOverTheTree)->Unit(benchmark::kMicrosecond);

// The same tree in the object model the engine keeps, on plain C++: each node is one heap object
// holding its pose, its cached world matrix with a flag, its parent and its children, allocated
// in creation order right after an owner object of a game object's size, as a heap lays out
// objects made one after another. Moving the root walks the subtree clearing the flags; a matrix
// asked for is composed from the parent's cached one and copied out, as the engine's cache does.
struct CachedNode
{
    bool hasCached = false;
    bool scaled = false;
    CachedNode* parent = nullptr;
    std::vector<CachedNode*> children;
    Matrix4x4f world;
    Quaternionf rotation;
    Vector3f position, scale;
};

struct CachedNodes
{
    std::vector<CachedNode*> nodes;
    std::vector<char*> owners;

    explicit CachedNodes(const Tree& tree)
    {
        for (size_t i = 0; i < tree.transforms.size(); ++i)
        {
            owners.push_back(new char[sizeof(GameObject)]);
            CachedNode* node = new CachedNode();
            const Transform& t = *tree.transforms[i];
            node->position = t.GetLocalPosition();
            node->rotation = t.GetLocalRotation();
            node->scale = t.GetLocalScale();
            node->scaled = t.GetLocalScaleClass() != ScaleClass::None;
            if (tree.parents[i] >= 0)
            {
                node->parent = nodes[size_t(tree.parents[i])];
                node->parent->children.push_back(node);
            }
            nodes.push_back(node);
        }
    }
    ~CachedNodes()
    {
        for (CachedNode* node : nodes)
            delete node;
        for (char* owner : owners)
            delete[] owner;
    }
    static void Invalidate(CachedNode& node)
    {
        node.hasCached = false;
        for (CachedNode* child : node.children)
            Invalidate(*child);
    }
    // Parents are asked first, so every parent's matrix is cached already.
    static void WorldMatrix(CachedNode& node, Matrix4x4f& out)
    {
        if (!node.hasCached)
        {
            Matrix4x4f local;
            if (node.scaled)
                local.SetTRS(node.position, node.rotation, node.scale);
            else
                local.SetTR(node.position, node.rotation);
            if (node.parent)
                MultiplyMatrices4x4(&node.parent->world, &local, &node.world);
            else
                node.world = local;
            node.hasCached = true;
        }
        out = node.world;
    }
    void Run(float x)
    {
        nodes[0]->position.x = x;
        Invalidate(*nodes[0]);
        Matrix4x4f matrix;
        for (CachedNode* node : nodes)
        {
            WorldMatrix(*node, matrix);
            benchmark::DoNotOptimize(matrix.m_Data[12]);
        }
    }
};

// Peer doing what moving the root must do in the engine's object model: the walk clearing every
// cached matrix of the subtree, then each matrix composed from its parent's and copied out.
void BM_CachedNodesMoveRootAndRecompute(benchmark::State& state)
{
    CachedNodes nodes(PlainTree());
    float x = 0.0f;
    for (auto _ : state)
        nodes.Run(x += 1.0f);
    PerTransform(state);
}
BENCHMARK(BM_CachedNodesMoveRootAndRecompute)->Unit(benchmark::kMicrosecond);

// Every descendant's listener receives the message through the message table.
void BM_SendTransformChangedToDescendants(benchmark::State& state)
{
    Tree& tree = ListeningTree();
    for (auto _ : state)
    {
        tree.transforms[0]->SendTransformChanged(TransformChangeMask::Position);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(tree.listeners.back()->m_Received);
    PerTransform(state);
}
BENCHMARK(BM_SendTransformChangedToDescendants)->Unit(benchmark::kMicrosecond);

// Peer: a virtual call per listener over a flat list.
void BM_VirtualCallPerListener(benchmark::State& state)
{
    Tree& tree = ListeningTree();
    for (auto _ : state)
    {
        for (BenchListener* listener : tree.listeners)
            listener->OnChanged(TransformChangeMask::Position);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(tree.listeners.back()->m_Received);
    PerTransform(state);
}
BENCHMARK(BM_VirtualCallPerListener)->Unit(benchmark::kMicrosecond);

// Peer doing the visit the notification must do: depth first over a plain tree of the same shape,
// a state write per node and a virtual call per listener.
void BM_VirtualCallPerListenerDepthFirst(benchmark::State& state)
{
    Tree& tree = ListeningTree();
    for (auto _ : state)
    {
        WalkPlainTree(*tree.plain[0], TransformChangeMask::Position);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(tree.listeners.back()->m_Received);
    PerTransform(state);
}
BENCHMARK(BM_VirtualCallPerListenerDepthFirst)->Unit(benchmark::kMicrosecond);

// The same, reaching each listener through its node's object and that object's list of listeners,
// as the notification reaches a transform's components through its game object.
void BM_VirtualCallPerListenerDepthFirstThroughObjects(benchmark::State& state)
{
    Tree& tree = ListeningTree();
    for (auto _ : state)
    {
        WalkPlainTreeThroughObjects(*tree.plain[0], TransformChangeMask::Position);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(tree.listeners.back()->m_Received);
    PerTransform(state);
}
BENCHMARK(BM_VirtualCallPerListenerDepthFirstThroughObjects)->Unit(benchmark::kMicrosecond);

// Peer doing the call the notification must make. The virtual calls above compile to an inlined add
// behind a type check, since the listener's class is known to the compiler; the engine reaches each
// listener through its class's registered handler, a call that cannot be inlined. The same walk
// through each node's object, with that call and the message data per node.
void BM_HandlerCallPerListenerDepthFirstThroughObjects(benchmark::State& state)
{
    Tree& tree = ListeningTree();
    for (auto _ : state)
    {
        WalkPlainTreeCallingHandlers(*tree.plain[0], TransformChangeMask::Position);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(tree.listeners.back()->m_Received);
    PerTransform(state);
}
BENCHMARK(BM_HandlerCallPerListenerDepthFirstThroughObjects)->Unit(benchmark::kMicrosecond);

// Peer doing all the work the notification must do at every transform, on plain structures of
// the same shape: beyond the handler call above, the pending change joins the mask, the interest
// flag and the parent bits are tested, and every entry of the component list, the transform's own
// included, is tested against the message's bit.
void BM_NotificationWorkDepthFirstThroughObjects(benchmark::State& state)
{
    Tree& tree = ListeningTree();
    for (auto _ : state)
    {
        const ExactRow row{g_ExactTable.bits.data(), g_ExactTable.handlers.data(), g_ExactTable.classCount,
                           g_ExactTable.messageID};
        WalkPlainTreeAsTheNotificationMust(*tree.exact[0], TransformChangeMask::Position, row);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(tree.listeners.back()->m_Received);
    benchmark::DoNotOptimize(g_ParentChanges);
    PerTransform(state);
}
BENCHMARK(BM_NotificationWorkDepthFirstThroughObjects)->Unit(benchmark::kMicrosecond);

// The engine's change walk paired with the full-work peer over the same tree.
void BM_SendTransformChangedPairedWithNotificationWork(benchmark::State& state)
{
    Tree& tree = ListeningTree();
    const ExactRow row{g_ExactTable.bits.data(), g_ExactTable.handlers.data(), g_ExactTable.classCount,
                       g_ExactTable.messageID};
    RunPaired(
        state, "vs_full_work", [&] { tree.transforms[0]->SendTransformChanged(TransformChangeMask::Position); },
        [&] { WalkPlainTreeAsTheNotificationMust(*tree.exact[0], TransformChangeMask::Position, row); });
    PerTransform(state);
    benchmark::DoNotOptimize(tree.listeners.back()->m_Received);
    benchmark::DoNotOptimize(g_ParentChanges);
}
BENCHMARK(BM_SendTransformChangedPairedWithNotificationWork)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Moving the root and recomputing every world matrix, paired with a peer made from the same tree
// that does the same with its Run(x).
template<class Peer>
void MoveRootPairedWith(benchmark::State& state, const char* counter)
{
    Tree& tree = PlainTree();
    Peer peer(tree);
    float x = 0.0f, peerX = 0.0f;
    RunPaired(
        state, counter, [&] { MoveRootAndRecompute(tree, x += 1.0f); }, [&] { peer.Run(peerX += 1.0f); });
    PerTransform(state);
}

// With the plain walk and products, and with the peer in the engine's object model.
void BM_MoveRootPairedWithPlainWalkAndProducts(benchmark::State& state)
{
    MoveRootPairedWith<PlainWalkAndProducts>(state, "vs_walk_and_products");
}
BENCHMARK(BM_MoveRootPairedWithPlainWalkAndProducts)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_MoveRootPairedWithCachedNodes(benchmark::State& state)
{
    MoveRootPairedWith<CachedNodes>(state, "vs_cached_nodes");
}
BENCHMARK(BM_MoveRootPairedWithCachedNodes)->UseManualTime()->Unit(benchmark::kMicrosecond);
} // namespace
