// BehaviourManager: list operations, the safe walk and the four managers' lifetime.
#include "Runtime/BaseClasses/BehaviourManager.h"

#include "Runtime/BaseClasses/Behaviour.h"

#include <utility>

void BehaviourListNode::Unlink()
{
    if (next == nullptr)
        return;
    previous->next = next;
    next->previous = previous;
    previous = next = nullptr;
    if (list)
    {
        ++list->changes;
        list = nullptr;
    }
}

void BehaviourListNode::MarkChanged()
{
    if (list)
        ++list->changes;
}

void BehaviourList::PushBack(BehaviourListNode& node)
{
    node.previous = head.previous;
    node.next = &head;
    head.previous->next = &node;
    head.previous = &node;
    node.list = this;
    ++changes;
}

void BehaviourList::SpliceBack(BehaviourList& other)
{
    if (other.IsEmpty())
        return;
    BehaviourListNode* first = other.head.next;
    BehaviourListNode* last = other.head.previous;
    for (BehaviourListNode* node = first; node != &other.head; node = node->next)
        node->list = this;
    first->previous = head.previous;
    head.previous->next = first;
    last->next = &head;
    head.previous = last;
    other.head.previous = other.head.next = &other.head;
    ++changes;
    ++other.changes;
}

void BehaviourList::Clear()
{
    while (!IsEmpty())
        head.next->Unlink();
}

BaseBehaviourManager::~BaseBehaviourManager()
{
    for (auto& entry : m_Lists)
    {
        delete entry.second.main;
        delete entry.second.pending;
    }
}

void BaseBehaviourManager::AddBehaviour(BehaviourListNode& node, int32_t executionOrder)
{
    auto found = m_Lists.find(executionOrder);
    if (found == m_Lists.end())
    {
        Lists lists;
        lists.main = new BehaviourList;
        lists.pending = new BehaviourList;
        found = m_Lists.emplace(executionOrder, std::move(lists)).first;
    }
    node.Unlink();
    found->second.pending->PushBack(node);
}

// One walk of one key. It calls the behaviours from the flat order while the main list stays as it
// was; once a call changes the list, the nodes not yet visited move to local and the walk goes on
// node by node, each node back in the main list before its call.
struct BaseBehaviourManager::Walk
{
    // How many entries of the flat order have been called.
    size_t visited = 0;
    BehaviourList local;
    bool detached = false;
};

// Until the walk detaches, the main list only loses nodes, so it is the flat order less the nodes
// that left: its visited nodes come first. Entries are compared, never read, as those that left
// may be gone.
void BaseBehaviourManager::DetachUnvisited(Lists& lists)
{
    Walk& walk = *lists.walk;
    BehaviourList& main = *lists.main;
    BehaviourListNode* node = main.head.next;
    size_t j = 0;
    while (node != &main.head)
    {
        while (j < walk.visited && lists.order[j].node != node)
            ++j;
        if (j == walk.visited)
            break;
        ++j;
        node = node->next;
    }
    while (node != &main.head)
    {
        BehaviourListNode* next = node->next;
        node->Unlink();
        walk.local.PushBack(*node);
        node = next;
    }
    walk.detached = true;
}

// The walk of a list without direct calls: every behaviour through visit.
template<class Visit>
__attribute__((noinline)) void BaseBehaviourManager::WalkPlain(Lists& lists, Walk& walk, uint64_t changes, Visit& visit)
{
    const BehaviourList& main = *lists.main;
    for (size_t i = 0; i < lists.order.size() && main.changes == changes; ++i)
    {
        Behaviour* behaviour = lists.order[i].behaviour;
        walk.visited = i + 1;
        visit(*behaviour);
    }
}

// The walk of a list holding direct calls, apart so that the walk of one without keeps its plain
// loop. A run of direct calls goes to its function in one call; nothing of the arrays is read
// after a call that changed the list, as a walk it starts may remake them.
template<class Visit>
__attribute__((noinline)) void BaseBehaviourManager::WalkDirect(Lists& lists, Walk& walk, uint64_t changes, Visit& visit)
{
    const BehaviourList& main = *lists.main;
    const BehaviourDirectEntry* next = lists.direct.data();
    const BehaviourDirectEntry* const end = next + lists.direct.size();
    size_t i = 0;
    while (i < lists.order.size() && main.changes == changes)
    {
        if (next != end && next->index == i)
        {
            const BehaviourDirectRun run = {next, next->runLength, &walk.visited, &main.changes, changes};
            i += run.count;
            next += run.count;
            run.entries->call.function(run);
            continue;
        }
        walk.visited = i + 1;
        visit(*lists.order[i].behaviour);
        ++i;
    }
}

void BaseBehaviourManager::BuildOrder(Lists& lists, int kind)
{
    BehaviourList& main = *lists.main;
    lists.order.clear();
    lists.direct.clear();
    for (BehaviourListNode* node = main.head.next; node != &main.head; node = node->next)
    {
        BehaviourDirectCall call;
        if (node->behaviour->GetDirectUpdateCall(kind, call) && call.function)
            lists.direct.push_back(BehaviourDirectEntry{lists.order.size(), call, node->behaviour->GetInstanceID(), 1});
        lists.order.push_back(Entry{node, node->behaviour});
    }
    // Runs from the back: an entry continues the next one's run when it sits right before it with
    // the same function.
    for (size_t k = lists.direct.size(); k-- > 1;)
    {
        const BehaviourDirectEntry& after = lists.direct[k];
        BehaviourDirectEntry& entry = lists.direct[k - 1];
        if (after.index == entry.index + 1 && after.call.function == entry.call.function)
            entry.runLength = after.runLength + 1;
    }
    lists.orderChanges = main.changes;
}

template<class Visit>
void BaseBehaviourManager::WalkList(Lists& lists, int kind, Visit& visit)
{
    BehaviourList& main = *lists.main;
    Walk walk;
    Walk* outer = lists.walk;
    lists.walk = &walk;

    if (lists.orderChanges != main.changes)
        BuildOrder(lists, kind);
    const uint64_t changes = main.changes;
    if (!lists.direct.empty())
        WalkDirect(lists, walk, changes, visit);
    else
        WalkPlain(lists, walk, changes, visit);
    if (main.changes != changes)
    {
        if (!walk.detached)
            DetachUnvisited(lists);
        while (!walk.local.IsEmpty())
        {
            BehaviourListNode& node = *walk.local.head.next;
            node.Unlink();
            main.PushBack(node);
            visit(*node.behaviour);
        }
    }
    lists.walk = outer;
}

template<class Visit>
void BaseBehaviourManager::WalkLists(int kind, Visit visit)
{
    // A walk started from inside a call: the walks in progress keep their unvisited nodes apart
    // first, so this one sees only what they have visited, and the new nodes below.
    for (auto& entry : m_Lists)
        if (entry.second.walk && !entry.second.walk->detached)
            DetachUnvisited(entry.second);

    for (auto& entry : m_Lists)
        entry.second.main->SpliceBack(*entry.second.pending);

    for (auto& entry : m_Lists)
        WalkList(entry.second, kind, visit);
}

void BehaviourManager::Update()
{
    WalkLists(kBehaviourUpdate, [](Behaviour& behaviour) { behaviour.Update(); });
}

void FixedBehaviourManager::Update()
{
    WalkLists(kBehaviourFixedUpdate, [](Behaviour& behaviour) { behaviour.FixedUpdate(); });
}

void LateBehaviourManager::Update()
{
    WalkLists(kBehaviourLateUpdate, [](Behaviour& behaviour) { behaviour.LateUpdate(); });
}

void UpdateManager::Update()
{
    WalkLists(kBehaviourUpdate, [](Behaviour& behaviour) { behaviour.Update(); });
}

namespace
{
BehaviourManager* g_BehaviourManager;
FixedBehaviourManager* g_FixedBehaviourManager;
LateBehaviourManager* g_LateBehaviourManager;
UpdateManager* g_UpdateManager;
} // namespace

BehaviourManager& GetBehaviourManager() { return *g_BehaviourManager; }
FixedBehaviourManager& GetFixedBehaviourManager() { return *g_FixedBehaviourManager; }
LateBehaviourManager& GetLateBehaviourManager() { return *g_LateBehaviourManager; }
UpdateManager& GetUpdateManager() { return *g_UpdateManager; }
bool HasBehaviourManagers() { return g_BehaviourManager != nullptr; }

void CreateBehaviourManagers()
{
    if (g_BehaviourManager)
        return;
    g_BehaviourManager = new BehaviourManager;
    g_FixedBehaviourManager = new FixedBehaviourManager;
    g_LateBehaviourManager = new LateBehaviourManager;
    g_UpdateManager = new UpdateManager;
}

void DestroyBehaviourManagers()
{
    delete g_BehaviourManager;
    g_BehaviourManager = nullptr;
    delete g_FixedBehaviourManager;
    g_FixedBehaviourManager = nullptr;
    delete g_LateBehaviourManager;
    g_LateBehaviourManager = nullptr;
    delete g_UpdateManager;
    g_UpdateManager = nullptr;
}
