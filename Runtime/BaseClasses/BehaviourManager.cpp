// BehaviourManager: list operations, the safe walk and the four managers' lifetime.
#include "Runtime/BaseClasses/BehaviourManager.h"

#include "Runtime/BaseClasses/Behaviour.h"

void BehaviourListNode::Unlink()
{
    if (next == nullptr)
        return;
    previous->next = next;
    next->previous = previous;
    previous = next = nullptr;
}

void BehaviourList::PushBack(BehaviourListNode& node)
{
    node.previous = head.previous;
    node.next = &head;
    head.previous->next = &node;
    head.previous = &node;
}

void BehaviourList::SpliceBack(BehaviourList& other)
{
    if (other.IsEmpty())
        return;
    BehaviourListNode* first = other.head.next;
    BehaviourListNode* last = other.head.previous;
    first->previous = head.previous;
    head.previous->next = first;
    last->next = &head;
    head.previous = last;
    other.head.previous = other.head.next = &other.head;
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
        found = m_Lists.emplace(executionOrder, Lists{new BehaviourList, new BehaviourList}).first;
    node.Unlink();
    found->second.pending->PushBack(node);
}

template<class Visit>
void BaseBehaviourManager::WalkLists(Visit visit)
{
    for (auto& entry : m_Lists)
        entry.second.main->SpliceBack(*entry.second.pending);

    for (auto& entry : m_Lists)
    {
        BehaviourList& destination = *entry.second.main;
        BehaviourList local;
        local.SpliceBack(destination);
        while (!local.IsEmpty())
        {
            BehaviourListNode& node = *local.head.next;
            node.Unlink();
            destination.PushBack(node);
            visit(*node.behaviour);
        }
    }
}

void BehaviourManager::Update()
{
    WalkLists([](Behaviour& behaviour) { behaviour.Update(); });
}

void FixedBehaviourManager::Update()
{
    WalkLists([](Behaviour& behaviour) { behaviour.FixedUpdate(); });
}

void LateBehaviourManager::Update()
{
    WalkLists([](Behaviour& behaviour) { behaviour.LateUpdate(); });
}

void UpdateManager::Update()
{
    WalkLists([](Behaviour& behaviour) { behaviour.Update(); });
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
