// BehaviourManager: the per-frame lists of enabled behaviours, ordered by execution-order key, and
// the four managers that walk them (update, fixed update, late update and the update manager).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

class Behaviour;
struct BehaviourList;

// Intrusive node of one update list; both links are null while unlinked. A list head is a node
// without a behaviour.
struct BehaviourListNode
{
    BehaviourListNode* previous = nullptr;
    BehaviourListNode* next = nullptr;
    Behaviour* behaviour = nullptr;
    // The list holding the node, so that leaving it marks that list changed.
    BehaviourList* list = nullptr;

    BehaviourListNode() = default;
    explicit BehaviourListNode(Behaviour* owner) : behaviour(owner) {}
    BehaviourListNode(const BehaviourListNode&) = delete;
    BehaviourListNode& operator=(const BehaviourListNode&) = delete;
    ~BehaviourListNode() { Unlink(); }

    bool IsLinked() const { return next != nullptr; }
    void Unlink();
    // Tells the list holding the node that what its direct call relies on changed.
    void MarkChanged();
};

// Circular doubly linked list around a sentinel head.
struct BehaviourList
{
    BehaviourListNode head;
    // Counts every change of membership, and of what a member's direct call relies on; a walk
    // uses it to know its copy of the order and calls still holds.
    uint64_t changes = 0;

    BehaviourList() { head.previous = head.next = &head; }
    BehaviourList(const BehaviourList&) = delete;
    BehaviourList& operator=(const BehaviourList&) = delete;
    ~BehaviourList() { Clear(); }

    bool IsEmpty() const { return head.next == &head; }
    void PushBack(BehaviourListNode& node);
    // Moves every node of other, in order, to the tail; other becomes empty.
    void SpliceBack(BehaviourList& other);
    // Unlinks every node.
    void Clear();
};

enum BehaviourUpdateKind
{
    kBehaviourUpdate,
    kBehaviourFixedUpdate,
    kBehaviourLateUpdate
};

struct BehaviourDirectRun;

// A behaviour's update as a plain call, which the walk makes without reading the behaviour: it
// holds while the behaviour's list records no change. Consecutive entries of one function form a
// run, which the function makes in one go (see BehaviourDirectRun).
struct BehaviourDirectCall
{
    void (*function)(const BehaviourDirectRun& run) = nullptr;
    void* target = nullptr;
    const void* context = nullptr;
};

struct BehaviourDirectEntry
{
    // The entry's place in the walk's flat order.
    size_t index;
    BehaviourDirectCall call;
    // The behaviour's instance identifier as it was before the call.
    int32_t instanceID;
    // How many entries from this one on share its function, in consecutive places.
    uint32_t runLength;
};

// Entries to call in order. Before each call the function sets *visited to the entry's index + 1;
// after a call that left *changes other than expected it returns at once, reading nothing more
// of the entries (the call may have remade them).
struct BehaviourDirectRun
{
    const BehaviourDirectEntry* entries;
    size_t count;
    size_t* visited;
    const uint64_t* changes;
    uint64_t expected;
};

class BaseBehaviourManager
{
public:
    BaseBehaviourManager() = default;
    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;
    virtual ~BaseBehaviourManager();

    virtual void Update() = 0;

    // Unlinks the node from any list and appends it to the key's pending list: it is first
    // visited in the next walk.
    void AddBehaviour(BehaviourListNode& node, int32_t executionOrder);
    // Unlinks the node from whichever list holds it.
    static void RemoveBehaviour(BehaviourListNode& node) { node.Unlink(); }

protected:
    // Moves the pending lists into the main lists, then walks every key in ascending order; the
    // visited node goes back to the main list before its behaviour is called, so the behaviour
    // may add, remove or destroy behaviours, itself included. A behaviour with a direct call of
    // the kind gets that call in place of visit while its list stays unchanged.
    template<class Visit>
    void WalkLists(int kind, Visit visit);

private:
    struct Entry
    {
        BehaviourListNode* node;
        Behaviour* behaviour;
    };
    struct Walk;
    struct Lists
    {
        BehaviourList* main = nullptr;
        BehaviourList* pending = nullptr;
        // The main list's order as a flat array, current while main->changes equals orderChanges:
        // walking it keeps the next behaviours' addresses known ahead of the calls.
        std::vector<Entry> order;
        // The entries of order with a direct call, in order; apart, so a walk of behaviours
        // without one reads no more than before.
        std::vector<BehaviourDirectEntry> direct;
        uint64_t orderChanges = ~uint64_t(0);
        // The walk of this key in progress, if any.
        Walk* walk = nullptr;
    };
    template<class Visit>
    static void WalkList(Lists& lists, int kind, Visit& visit);
    template<class Visit>
    static void WalkPlain(Lists& lists, Walk& walk, uint64_t changes, Visit& visit);
    template<class Visit>
    static void WalkDirect(Lists& lists, Walk& walk, uint64_t changes, Visit& visit);
    static void BuildOrder(Lists& lists, int kind);
    static void DetachUnvisited(Lists& lists);
    std::map<int32_t, Lists> m_Lists;
};

class BehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

class FixedBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

class LateBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

// Walked after the plug-in messages; calls Behaviour::Update.
class UpdateManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

// Null outside the initialise and clean-up callbacks of the behaviour class.
BehaviourManager& GetBehaviourManager();
FixedBehaviourManager& GetFixedBehaviourManager();
LateBehaviourManager& GetLateBehaviourManager();
UpdateManager& GetUpdateManager();
bool HasBehaviourManagers();

// Run by the behaviour class's initialise and clean-up callbacks.
void CreateBehaviourManagers();
void DestroyBehaviourManagers();
