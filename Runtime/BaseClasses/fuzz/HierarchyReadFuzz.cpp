// Fuzz target of loaded game objects and transforms: the bytes after the mode byte are the stored
// data of a game object or a transform, read in either byte order beside a small live hierarchy,
// then repaired as the loader does before waking.
#include <cstdint>

#include "Runtime/ObjectCore/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/StaticSetup.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"

namespace
{
GameObject* s_Root = nullptr;
GameObject* s_Child = nullptr;

template<class Kind>
void Read(const uint8_t* data, uint64_t size, Object& object)
{
    dynamic_array<uint8_t> bytes(MemoryLabel::TempAlloc);
    bytes.assign(data, data + size);
    uint8_t* block = bytes.data();
    MemoryCacherReadBlocks cacher(&block, size, size == 0 ? 16 : size);
    Kind transfer(0);
    transfer.GetCachedReader().InitRead(cacher, 0, size);
    object.Transfer(transfer);
    transfer.GetCachedReader().End();
}

// The live hierarchy must come out as it went in.
void CheckFixture()
{
    VELTO_FUZZ_CHECK(s_Root->GetComponentCount() == 1 && s_Child->GetComponentCount() == 1, "a live list changed");
    Transform& root = s_Root->GetTransform();
    VELTO_FUZZ_CHECK(root.GetChildrenCount() == 1 && &root.GetChild(0) == s_Child->FindTransform(),
                     "the live children changed");
    VELTO_FUZZ_CHECK(s_Child->GetTransform().GetParent() == &root, "the live parent changed");
}

void ReadGameObject(const uint8_t* data, uint64_t size, bool swapped)
{
    GameObject* go = Object::Produce<GameObject>();
    if (swapped)
        Read<StreamReadSwapped>(data, size, *go);
    else
        Read<StreamRead>(data, size, *go);
    go->CheckConsistency();
    // Whatever stays listed is owned by it now, the added transform included.
    for (int i = 0; i < go->GetComponentCount(); ++i)
        VELTO_FUZZ_CHECK(go->GetComponentAtIndex(i).GetGameObjectPtr() == go, "a listed component is not owned");
    VELTO_FUZZ_CHECK(go->GetComponentCount() >= 1 && go->GetComponentIndex(go->FindTransform()) == 0,
                     "the transform is not first");
    CheckFixture();
    DestroyGameObjectHierarchy(*go);
}

void ReadTransform(const uint8_t* data, uint64_t size, bool swapped)
{
    Transform* t = Object::Produce<Transform>();
    if (swapped)
        Read<StreamReadSwapped>(data, size, *t);
    else
        Read<StreamRead>(data, size, *t);
    Transform* father = t->GetParent();
    t->CheckConsistency();
    // The component repair lists it with a live owner it names; take it out again.
    if (GameObject* owner = t->GetGameObjectPtr())
        owner->RemoveComponentAtIndex(owner->GetComponentIndex(t));
    for (int i = 0; i < t->GetChildrenCount(); ++i)
        VELTO_FUZZ_CHECK(t->GetChild(i).GetParent() == t, "a kept child has another parent");
    if (father && father != t)
        father->RemoveChildEntry(t);
    CheckFixture();
    DeleteObject(t);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    GetMemoryManager().ThreadInitialize(0);
    RunStaticSetups();
    RegisterLinkedClasses();
    RegisterAllClasses();
    GameObject::InitializeClass();
    CreateMessageHandler();
    InitializeMessageHandlerClasses();
    QuietFuzzLog();
    s_Root = &CreateGameObjectWithComponents("Root", "Transform", nullptr);
    s_Child = &CreateGameObjectWithComponents("Child", "Transform", nullptr);
    s_Child->GetTransform().SetParent(&s_Root->GetTransform());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool swapped = data[0] & 1;
    if (data[0] & 2)
        ReadTransform(data + 1, size - 1, swapped);
    else
        ReadGameObject(data + 1, size - 1, swapped);
    return 0;
}
