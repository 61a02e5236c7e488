// CloneObject: empty clones made under the object-creation lock, their state copied through an
// in-memory stream, references remapped, and the clones woken together.
#include "Runtime/BaseClasses/CloneObject.h"

#include <algorithm>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/LoadAwakeQueue.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamWrite.h"

namespace
{
// The script component identifier is compared by derivation and the rect transform identifier by
// exact class. The last two values are handed to the stream reader and writer in
// CopyStateAndRemap.
enum
{
    kScriptComponentClassID = 114,
    kRectTransformClassID = 224,
    kCloneReadFlags = 0x10004000,
    kCloneTargetPlatform = -2,
};

// The bridge is kept by value, so the caller's struct need not outlive the call that sets it.
// Removing the bridge clears only the flag and leaves the old pointers here, so g_HasScripting
// must be checked before any of them is used.
RunTimeCreationScripting g_Scripting;
bool g_HasScripting;

// Pairs are appended in creation order, and MakeEmptyClones sorts them before any lookup. They
// hold identifiers, not pointers, so later steps look each object up again and skip one that is
// gone.
void AddPair(CloneTable& table, Object& source, Object& clone)
{
    table.push_back(ClonePair{source.GetInstanceID(), clone.GetInstanceID()});
}

// The caller must hold the object-creation lock, because this mode does not take it. Identifier 0
// asks for a fresh one. The result is null when the class is abstract or unregistered.
Object* ProduceClone(const Object& source)
{
    return Object::Produce(source.GetClassID(), 0, MemoryLabel::BaseObject, kCreateObjectDefaultNoLock);
}

// Clones one game object with its components, then recurses through the children of transform. A
// null transform ends the walk at this object. Pairs are added as clones are made, so a failure
// further down leaves the earlier pairs in the table.
GameObject* CloneGameObjectAndTransform(GameObject& source, Transform* transform, CloneTable& table)
{
    GameObject* clone = static_cast<GameObject*>(ProduceClone(source));
    if (clone == nullptr)
        return nullptr;
    AddPair(table, source, *clone);
    // CopyStateAndRemap skips game objects, so their own state has to be copied here.
    source.CopyForClone(*clone);

    Transform* cloneTransform = nullptr;
    for (int i = 0; i < source.GetComponentCount(); ++i)
    {
        Component* component = source.GetComponentPtrAtIndex(i);
        if (component == nullptr)
            continue;
        // A component whose class cannot be produced is left out, and the clone then simply has
        // fewer components.
        Component* copy = static_cast<Component*>(ProduceClone(*component));
        if (copy == nullptr)
            continue;
        // The script is handed over while the copy is still empty, so it is in place before
        // CopyStateAndRemap streams the component's fields.
        if (g_HasScripting && g_Scripting.copyScriptForClone && component->IsDerivedFrom(kScriptComponentClassID))
            g_Scripting.copyScriptForClone(*component, *copy);
        clone->AppendComponentNoMessages(copy);
        AddPair(table, *component, *copy);
        if (component == transform)
            cloneTransform = static_cast<Transform*>(copy);
    }

    if (transform && cloneTransform)
    {
        // The pose is copied directly because CopyStateAndRemap passes over plain transforms.
        cloneTransform->CopyLocalPose(*transform);
        for (Transform* child : transform->GetChildrenInternal())
        {
            GameObject* childObject = child ? child->GetGameObjectPtr() : nullptr;
            if (childObject == nullptr)
                continue;
            GameObject* childClone = CloneGameObjectAndTransform(*childObject, child, table);
            // Children are linked in the order of the source's list, so the clone keeps their
            // order. A child that could not be cloned is missing together with everything below
            // it. The topmost clone is linked to nothing and so has no parent.
            if (Transform* childTransform = childClone ? childClone->FindTransform() : nullptr)
                childTransform->LinkToParent(cloneTransform);
        }
    }
    return clone;
}

// A component stands for its whole game object, so cloning one copies the entire hierarchy under
// that object. Anything without a game object is cloned alone.
void MakeEmptyClones(Object& source, CloneTable& table)
{
    LockObjectCreation();
    GameObject* root = nullptr;
    if (source.IsDerivedFrom(GameObject::kClassID))
        root = static_cast<GameObject*>(&source);
    else if (source.IsDerivedFrom(Component::kClassID))
        root = static_cast<Component&>(source).GetGameObjectPtr();

    if (root)
        CloneGameObjectAndTransform(*root, root->FindTransform(), table);
    else if (Object* clone = ProduceClone(source))
        AddPair(table, source, *clone);
    UnlockObjectCreation();
    // FindClone does a binary search and needs this order. Creation order would not do, since
    // sources may have identifiers in any sequence.
    std::sort(table.begin(), table.end(),
              [](const ClonePair& a, const ClonePair& b) { return a.source < b.source; });
}

int32_t FindClone(const CloneTable& table, int32_t source)
{
    // The search stops at the first source not below the wanted one, so a match must still be
    // checked. With sources -8, -4 and -2, asking for -4 gives its clone, while -6 also stops at
    // -4, does not match and comes back as -6.
    const ClonePair* found = std::lower_bound(table.begin(), table.end(), source,
                                              [](const ClonePair& pair, int32_t id) { return pair.source < id; });
    return found != table.end() && found->source == source ? found->clone : source;
}

// Each clone is filled by writing the source to memory, reading that into the clone and then
// remapping the clone's references. All clones exist by now, so a reference may point to one whose
// own state has not been copied yet.
void CopyStateAndRemap(const CloneTable& table)
{
    RemapFunctorTempRemapTable functor(table);
    RemapPPtr remap(kTransferSkipsHierarchyReferences, true);
    remap.SetGenerateIDFunctor(&functor);
    for (const ClonePair& pair : table)
    {
        Object* source = PPtrToObject(pair.source);
        Object* clone = PPtrToObject(pair.clone);
        if (source == nullptr || clone == nullptr)
            continue;
        // The comparison is by exact class, so a class derived from Transform with its own
        // identifier still goes through the stream.
        const int classID = source->GetClassID();
        if (classID == GameObject::kClassID || classID == Transform::kClassID)
            continue;

        BlockMemoryCacheWriter memory(MemoryLabel::TempAlloc);
        StreamWrite writer(kTransferSkipsHierarchyReferences, kCloneTargetPlatform);
        writer.GetCachedWriter().InitWrite(memory);
        source->Transfer(writer);
        // Writing must be completed before the length and blocks are taken below, and memory must
        // outlive the reader, which works on those blocks.
        writer.GetCachedWriter().CompleteWriting();

        MemoryCacherReadBlocks blocks(memory.GetCacheBlocks(), memory.GetFileLength(),
                                      BlockMemoryCacheWriter::kBlockSize);
        StreamRead reader(kCloneReadFlags, clone->GetMemoryLabel());
        reader.GetCachedReader().InitRead(blocks, 0, memory.GetFileLength());
        clone->Transfer(reader);
        reader.GetCachedReader().End();

        // After the read the clone still holds the source's references. This pass exchanges those
        // found in the table and leaves the rest; it runs on the clone only, so the source is not
        // changed.
        clone->Transfer(remap);
    }
}

Object* CloneAndCopy(Object& source, CloneTable& table)
{
    table.reserve(64);
    MakeEmptyClones(source, table);
    const int32_t cloneID = FindClone(table, source.GetInstanceID());
    // FindClone returns its argument when there is no pair, so equal identifiers mean the source
    // itself got no clone. This can happen to a component even though its game object was cloned.
    // Components attached to a cloned game object are passed over in the clean-up, which destroys
    // the game object instead.
    if (cloneID == source.GetInstanceID())
    {
        // Nothing of the source's class could be made; the clones made around it go again.
        for (const ClonePair& pair : table)
            if (Object* made = PPtrToObject(pair.clone))
                if (!made->IsDerivedFrom(Component::kClassID) || static_cast<Component*>(made)->GetGameObjectPtr() == nullptr)
                    DestroyObjectChecked(made, 1);
        ErrorStringObject(FormatString("Cannot clone an object of class %s", source.GetClassName()),
                          source.GetInstanceID());
        return nullptr;
    }
    CopyStateAndRemap(table);
    Object* clone = PPtrToObject(cloneID);
    // The name is set after the state is copied, since an asset's stored name arrives with the
    // stream and would overwrite an earlier one.
    clone->SetName(FormatString("%s(Clone)", clone->GetName()).c_str());
    return clone;
}

// Waking is one step for the whole table, after every clone has its state and references, so an
// object that wakes finds the others filled in. Hide flags are cleared first and are not inherited
// from the source.
void AwakeClones(const CloneTable& table)
{
    LoadAwakeQueue queue(MemoryLabel::TempAlloc);
    queue.Reserve(table.size());
    for (const ClonePair& pair : table)
    {
        Object* clone = PPtrToObject(pair.clone);
        if (clone == nullptr)
            continue;
        clone->SetHideFlags(0);
        queue.Add(clone);
    }
    queue.AwakeFromLoad(kInstantiateOrCreateFromCodeAwake, false);
}
} // namespace

int32_t RemapFunctorTempRemapTable::GenerateInstanceID(int32_t instanceID, uint32_t)
{
    return FindClone(m_Table, instanceID);
}

Object* CloneObject(Object& source)
{
    CloneTable table(MemoryLabel::TempAlloc);
    Object* clone = CloneAndCopy(source, table);
    // On failure the table may still hold pairs whose clones were destroyed, so nothing is woken.
    if (clone)
        AwakeClones(table);
    return clone;
}

Object* InstantiateObject(Object& source, const Vector3f& position, const Quaternionf& rotation)
{
    // Placement happens between copying and waking, so the clones wake at their final position.
    // The clone has no parent, so position and rotation are in world space. When the source is a
    // component, its game object is moved.
    CloneTable table(MemoryLabel::TempAlloc);
    Object* clone = CloneAndCopy(source, table);
    if (clone == nullptr)
        return nullptr;
    GameObject* gameObject = nullptr;
    if (clone->IsDerivedFrom(GameObject::kClassID))
        gameObject = static_cast<GameObject*>(clone);
    else if (clone->IsDerivedFrom(Component::kClassID))
        gameObject = static_cast<Component*>(clone)->GetGameObjectPtr();
    if (Transform* transform = gameObject ? gameObject->FindTransform() : nullptr)
    {
        // A rect transform places itself from its anchors, so it wakes before it is moved.
        if (transform->GetClassID() == kRectTransformClassID)
            transform->Awake(kDefaultAwake);
        transform->SetPosition(position);
        transform->SetRotation(rotation);
    }
    AwakeClones(table);
    return clone;
}

GameObject& CreateGameObject(const char* name)
{
    // The null ends the list of component names. Only a null name gets the default; an empty one
    // is passed on.
    return CreateGameObjectWithComponents(name ? name : "New Game Object", "Transform", nullptr);
}

void SetRunTimeCreationScripting(const RunTimeCreationScripting* scripting)
{
    g_HasScripting = scripting != nullptr;
    if (scripting)
        g_Scripting = *scripting;
}

void* AddComponentByType(GameObject& gameObject, ScriptTypeHandle type)
{
    // A missing bridge, a null type and a type without a class name all end in the same warning.
    // Past this check className is set, which also proves the bridge is present for the calls
    // below.
    const char* className = g_HasScripting && type ? g_Scripting.getClassName(type) : nullptr;
    if (className == nullptr)
    {
        WarningString("AddComponent asking for invalid type");
        return nullptr;
    }
    std::string refusal;
    Component* component = nullptr;
    if (g_Scripting.isScriptComponentClass(type))
        component = g_Scripting.addScriptComponent(gameObject, type, &refusal);
    else
    {
        const int classID = Object::GetClassIDByName(className);
        // Only a negative identifier means unknown, because 0 belongs to Object.
        if (classID < 0)
        {
            WarningString(FormatString("AddComponent asking for \"%s\" which is not a Velto engine type.", className));
            return nullptr;
        }
        component = GameObject::AddComponentWithRules(gameObject, classID, &refusal);
    }
    // A refusal is logged against the game object, and only when the callee supplied a text.
    if (component == nullptr)
    {
        if (!refusal.empty())
            VELTO_LOG_CALL(refusal, kLogModeLog, gameObject.GetInstanceID());
        return nullptr;
    }
    return g_Scripting.getScriptingObject ? g_Scripting.getScriptingObject(*component) : nullptr;
}
