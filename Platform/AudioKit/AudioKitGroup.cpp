// Channel groups (a tree of gains over their channels and child groups) and reverb objects.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/AudioKit/AudioKitInternal.h"

namespace AudioKit
{
namespace
{
// Keeps two structures in step: the tree of parent and child links between groups, and the unit
// graph in which a group's top unit feeds its parent's head. Attach changes both together and
// serves addGroup and release, while addDSP lengthens the chain between a group's head and its
// top. Methods that touch the changing lists hold the system's one recursive lock, which is what
// lets stop call itself on child groups. Reverb objects use the same lock but stand outside the
// tree and only store settings.
bool IsAncestor(ChannelGroup::Impl* maybeAncestor, ChannelGroup::Impl* group)
{
    // The walk starts at the group itself, so a group counts as its own ancestor. That lets
    // addGroup refuse both a cycle and a group added to itself with one test.
    for (ChannelGroup::Impl* g = group; g != nullptr; g = g->parent)
        if (g == maybeAncestor)
            return true;
    return false;
}

// Hangs the child's chain under the parent's head.
void Attach(ChannelGroup::Impl* parent, ChannelGroup::Impl* child)
{
    DSP::Impl* top = child->Top();
    // Only the outputs are cut; the inputs carry the child's own signal and must stay. Without the
    // cut the child would feed its old parent as well as the new one.
    DisconnectAllOf(top, false, true);
    if (child->parent)
    {
        // Attaching to the same parent again is harmless: the child leaves the list here and is
        // appended below, so it appears once but moves to the end.
        auto& siblings = child->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), child), siblings.end());
    }
    child->parent = parent;
    parent->children.push_back(child);
    ConnectUnits(parent->head, top, nullptr);
}
} // namespace

Result ChannelGroup::release()
{
    Impl* group = ImplOf(this);
    System::Impl* system = group->system;
    // The lock belongs to the system, not the group, so it can still be released after the group
    // has been deleted at the end.
    KitLock lock(system->lock);
    if (group->isMaster)
        return kErrInvalidParam;
    // Its channels and child groups go to the master group; units added to it stay alive, unlinked.
    while (!group->channels.empty())
    {
        Channel::Impl* channel = group->channels.back();
        group->channels.pop_back();
        channel->group = system->master;
        system->master->channels.push_back(channel);
    }
    // Attach erases the child from this group's list, which is what ends the loop.
    while (!group->children.empty())
        Attach(system->master, group->children.back());
    // RemoveFromChain must shrink the chain for this loop to end. The head is never in the chain,
    // so it is unlinked and destroyed separately below.
    while (!group->chain.empty())
        RemoveFromChain(group->chain.back());
    DisconnectAllOf(group->head, true, true);
    if (group->parent)
    {
        auto& siblings = group->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), group), siblings.end());
    }
    DestroyUnit(group->head);
    system->groups.erase(std::remove(system->groups.begin(), system->groups.end(), group), system->groups.end());
    KitDelete(group, kMemoryNormal);
    return kOK;
}

Result ChannelGroup::getSystemObject(System** system)
{
    // System::Impl does not derive from System, unlike the group and its Impl, so the public
    // object is reached through the owner pointer.
    if (system == nullptr)
        return kErrInvalidParam;
    *system = ImplOf(this)->system->owner;
    return kOK;
}

Result ChannelGroup::addGroup(ChannelGroup* child)
{
    Impl* group = ImplOf(this);
    KitLock lock(group->system->lock);
    if (child == nullptr)
        return kErrInvalidParam;
    Impl* added = ImplOf(child);
    // If A holds B, then B->addGroup(A) walks from B up to A, finds it and is refused. A cycle
    // would make stop and AnyChannelPlaying recurse without end.
    if (added->isMaster || IsAncestor(added, group))
        return kErrInvalidParam;
    Attach(group, added);
    return kOK;
}

Result ChannelGroup::getParentGroup(ChannelGroup** parent)
{
    if (parent == nullptr)
        return kErrInvalidParam;
    Impl* group = ImplOf(this);
    KitLock lock(group->system->lock);
    *parent = group->parent;
    return kOK;
}

Result ChannelGroup::getName(char* name, int nameLength)
{
    if (name == nullptr || nameLength <= 0)
        return kErrInvalidParam;
    // A long name is cut without an error: with nameLength 4, "Music" becomes "Mus". strncpy adds
    // no terminator when it cuts, so the next line writes one.
    strncpy(name, ImplOf(this)->name, size_t(nameLength) - 1);
    name[nameLength - 1] = 0;
    return kOK;
}

// The unit goes between the top of the chain and what the top fed, so units added in turn
// process the signal in the order they were added.
Result ChannelGroup::addDSP(DSP* dsp, DSPConnection** connection)
{
    Impl* group = ImplOf(this);
    System::Impl* system = group->system;
    KitLock lock(system->lock);
    // Membership is checked before the pointer is used as a unit, and this check also has to deal
    // with null. The role test then keeps group heads and the soundcard root out of chains.
    if (!IsUnitOf(system, dsp))
        return kErrInvalidParam;
    DSP::Impl* unit = ImplOf(dsp);
    if (unit->role != kRoleUser && unit->role != kRoleBuiltin)
        return kErrInvalidParam;
    // This must come before Top() is read. If the unit were already the top of this chain, it
    // would otherwise be connected to itself.
    RemoveFromChain(unit);
    DSP::Impl* top = group->Top();
    // The targets are copied first because the disconnect empties the list they come from. Adding
    // A and then B turns head -> parent into head -> A -> parent, then head -> A -> B -> parent.
    KitVector<DSP::Impl*> fed;
    for (DSPConnection::Impl* c : top->outputs)
        fed.push_back(c->output);
    DisconnectAllOf(top, false, true);
    for (DSP::Impl* output : fed)
        ConnectUnits(output, unit, nullptr);
    DSPConnection::Impl* made = nullptr;
    Result result = ConnectUnits(unit, top, &made);
    group->chain.push_back(unit);
    unit->group = group;
    if (connection)
        *connection = made;
    return result;
}

// Despite the name, this gives the last unit of the chain, the one that feeds the parent. With A
// and B added it returns B; the group's own head comes back only while the chain is empty.
Result ChannelGroup::getDSPHead(DSP** dsp)
{
    if (dsp == nullptr)
        return kErrInvalidParam;
    Impl* group = ImplOf(this);
    KitLock lock(group->system->lock);
    *dsp = group->Top();
    return kOK;
}

// The check is an expression over the parameter, so that parameter must keep the name value. A
// refused value leaves the field as it was.
#define VELTO_GROUP_SETTER(Name, Type, field, check)  \
    Result ChannelGroup::Name(Type value)             \
    {                                                 \
        Impl* group = ImplOf(this);                   \
        KitLock lock(group->system->lock);            \
        if (!(check))                                 \
            return kErrInvalidParam;                  \
        group->field = value;                         \
        return kOK;                                   \
    }
#define VELTO_GROUP_GETTER(Name, Type, field) \
    Result ChannelGroup::Name(Type* value)    \
    {                                         \
        if (value == nullptr)                 \
            return kErrInvalidParam;          \
        Impl* group = ImplOf(this);           \
        KitLock lock(group->system->lock);    \
        *value = group->field;                \
        return kOK;                           \
    }

// The finite test refuses NaN and infinities but lets negative volumes and levels through. Pitch
// must also be at least 0, with 0 itself allowed. A check of plain true accepts everything.
VELTO_GROUP_SETTER(setVolume, float, volume, std::isfinite(value))
VELTO_GROUP_GETTER(getVolume, float, volume)
VELTO_GROUP_SETTER(setLevel, float, level, std::isfinite(value))
VELTO_GROUP_GETTER(getLevel, float, level)
VELTO_GROUP_SETTER(setPitch, float, pitch, std::isfinite(value) && value >= 0.0f)
VELTO_GROUP_GETTER(getPitch, float, pitch)
VELTO_GROUP_SETTER(setMute, bool, mute, true)
VELTO_GROUP_GETTER(getMute, bool, mute)
VELTO_GROUP_SETTER(setPaused, bool, paused, true)
VELTO_GROUP_GETTER(getPaused, bool, paused)
VELTO_GROUP_SETTER(setUserData, void*, userData, true)
VELTO_GROUP_GETTER(getUserData, void*, userData)

#undef VELTO_GROUP_SETTER
#undef VELTO_GROUP_GETTER

Result ChannelGroup::stop()
{
    Impl* group = ImplOf(this);
    KitLock lock(group->system->lock);
    // The loop depends on StopChannel taking the channel out of this list. End callbacks run
    // inside it, under the lock.
    while (!group->channels.empty())
        StopChannel(group->channels.back());
    // The size is read again on each pass and no iterator is held, since a callback may change the
    // list meanwhile.
    for (size_t i = 0; i < group->children.size(); ++i)
        group->children[i]->stop();
    return kOK;
}

// Counts only channels directly in this group; those of child groups are left out.
Result ChannelGroup::getNumChannels(int* count)
{
    if (count == nullptr)
        return kErrInvalidParam;
    Impl* group = ImplOf(this);
    KitLock lock(group->system->lock);
    *count = int(group->channels.size());
    return kOK;
}

Result ChannelGroup::getChannel(int index, Channel** channel)
{
    if (channel == nullptr)
        return kErrInvalidParam;
    Impl* group = ImplOf(this);
    KitLock lock(group->system->lock);
    // The negative test comes first because -1 cast to size_t would become a huge number. An index
    // is good only until the list changes.
    if (index < 0 || size_t(index) >= group->channels.size())
        return kErrInvalidParam;
    *channel = group->channels[size_t(index)];
    return kOK;
}

Result ChannelGroup::getNumGroups(int* count)
{
    if (count == nullptr)
        return kErrInvalidParam;
    Impl* group = ImplOf(this);
    KitLock lock(group->system->lock);
    *count = int(group->children.size());
    return kOK;
}

namespace
{
// Searches depth first and stops at the first hit. Pause is a separate flag, so a paused channel
// still counts; one that has ended but awaits its callback does not.
bool AnyChannelPlaying(const ChannelGroup::Impl* group)
{
    for (const Channel::Impl* channel : group->channels)
        if (channel->state == kChannelStatePlaying)
            return true;
    for (const ChannelGroup::Impl* child : group->children)
        if (AnyChannelPlaying(child))
            return true;
    return false;
}
} // namespace

Result ChannelGroup::isAnyChannelPlaying(bool* playing)
{
    if (playing == nullptr)
        return kErrInvalidParam;
    Impl* group = ImplOf(this);
    // The system-wide count only rules playing out: at 0 the walk is skipped, but at 1 the channel
    // may sit in another group.
    KitLock lock(group->system->lock);
    *playing = group->system->playingChannels > 0 && AnyChannelPlaying(group);
    return kOK;
}

Result ChannelGroup::getGroup(int index, ChannelGroup** child)
{
    if (child == nullptr)
        return kErrInvalidParam;
    Impl* group = ImplOf(this);
    KitLock lock(group->system->lock);
    if (index < 0 || size_t(index) >= group->children.size())
        return kErrInvalidParam;
    *child = group->children[size_t(index)];
    return kOK;
}

// ---- Reverb: a zone's settings, kept for the callers; the kit mixes no zone reverb.

Result Reverb::release()
{
    Impl* reverb = ImplOf(this);
    System::Impl* system = reverb->system;
    KitLock lock(system->lock);
    system->reverbs.erase(std::remove(system->reverbs.begin(), system->reverbs.end(), reverb), system->reverbs.end());
    KitDelete(reverb, kMemoryNormal);
    return kOK;
}

Result Reverb::set3DAttributes(const Vector* position, float minDistance, float maxDistance)
{
    Impl* reverb = ImplOf(this);
    KitLock lock(reverb->system->lock);
    // The comparisons are negated so that NaN is refused too, as it fails every comparison.
    // Distances 5 and 5 pass, 5 and 3 do not, and a refused call changes nothing.
    if (!(minDistance >= 0.0f) || !(maxDistance >= minDistance))
        return kErrInvalidParam;
    // A null position keeps the old one, so the distances can be changed alone.
    if (position)
        reverb->position = *position;
    reverb->minDistance = minDistance;
    reverb->maxDistance = maxDistance;
    return kOK;
}

// Each pointer may be null when its value is not wanted.
Result Reverb::get3DAttributes(Vector* position, float* minDistance, float* maxDistance)
{
    Impl* reverb = ImplOf(this);
    KitLock lock(reverb->system->lock);
    if (position)
        *position = reverb->position;
    if (minDistance)
        *minDistance = reverb->minDistance;
    if (maxDistance)
        *maxDistance = reverb->maxDistance;
    return kOK;
}

Result Reverb::setProperties(const ReverbProperties* properties)
{
    if (properties == nullptr)
        return kErrInvalidParam;
    Impl* reverb = ImplOf(this);
    KitLock lock(reverb->system->lock);
    // The struct is copied, so the caller's own need not outlive the call.
    reverb->properties = *properties;
    return kOK;
}

Result Reverb::getProperties(ReverbProperties* properties)
{
    if (properties == nullptr)
        return kErrInvalidParam;
    Impl* reverb = ImplOf(this);
    KitLock lock(reverb->system->lock);
    *properties = reverb->properties;
    return kOK;
}

Result Reverb::setActive(bool active)
{
    Impl* reverb = ImplOf(this);
    KitLock lock(reverb->system->lock);
    reverb->active = active;
    return kOK;
}

Result Reverb::getActive(bool* active)
{
    if (active == nullptr)
        return kErrInvalidParam;
    Impl* reverb = ImplOf(this);
    KitLock lock(reverb->system->lock);
    *active = reverb->active;
    return kOK;
}

} // namespace AudioKit
