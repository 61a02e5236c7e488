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
BehaviourManager* gBehaviourManager;
FixedBehaviourManager* gFixedBehaviourManager;
LateBehaviourManager* gLateBehaviourManager;
UpdateManager* gUpdateManager;
} // namespace

BehaviourManager& GetBehaviourManager() { return *gBehaviourManager; }
FixedBehaviourManager& GetFixedBehaviourManager() { return *gFixedBehaviourManager; }
LateBehaviourManager& GetLateBehaviourManager() { return *gLateBehaviourManager; }
UpdateManager& GetUpdateManager() { return *gUpdateManager; }
bool HasBehaviourManagers() { return gBehaviourManager != nullptr; }

void CreateBehaviourManagers()
{
    if (gBehaviourManager)
        return;
    gBehaviourManager = new BehaviourManager;
    gFixedBehaviourManager = new FixedBehaviourManager;
    gLateBehaviourManager = new LateBehaviourManager;
    gUpdateManager = new UpdateManager;
}

void DestroyBehaviourManagers()
{
    delete gBehaviourManager;
    gBehaviourManager = nullptr;
    delete gFixedBehaviourManager;
    gFixedBehaviourManager = nullptr;
    delete gLateBehaviourManager;
    gLateBehaviourManager = nullptr;
    delete gUpdateManager;
    gUpdateManager = nullptr;
}
