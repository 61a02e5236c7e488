// TagManager: registration of tags and layers, the built-in state, sorting-layer lookups and the
// stored form (version 2; version 1 kept the layers in 32 separate fields).
#include "Runtime/BaseClasses/TagManager.h"

#include <cstdio>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"

namespace
{
// TagToString and LayerToString return references, so their "unknown" answer needs a string that
// outlives the call. A temporary would leave the caller with a dangling reference.
const std::string& EmptyString()
{
    static const std::string s_Empty;
    return s_Empty;
}

// Stored name lists carry this meta flag, which their child nodes inherit.
const uint32_t kNameListMetaFlags = 2048;
}

VELTO_IMPLEMENT_CLASS(TagManager)
VELTO_IMPLEMENT_OBJECT_TRANSFER(TagManager)

TagManager::TagManager(MemoryLabel label) : GlobalGameManager(label), m_DefaultSortingLayer(0)
{
    // The three maps live as long as the manager and are used without null checks. They start
    // empty, so a new manager knows no names until Reset, RegisterDefaultTagsAndLayers or a read
    // fills them.
    m_StringToTag = VELTO_NEW(NameToNumberMap, MemoryLabel::Resource)();
    m_TagToString = VELTO_NEW(NumberToNameMap, MemoryLabel::Resource)();
    m_StringToLayer = VELTO_NEW(NameToNumberMap, MemoryLabel::Resource)();
}

TagManager::~TagManager()
{
    // The label must be the one the map was allocated with in the constructor.
    VELTO_DELETE(m_StringToTag, MemoryLabel::Resource);
    VELTO_DELETE(m_TagToString, MemoryLabel::Resource);
    VELTO_DELETE(m_StringToLayer, MemoryLabel::Resource);
}

int TagManager::StringToTag(const std::string& name) const
{
    NameToNumberMap::const_iterator found = m_StringToTag->find(name);
    return found == m_StringToTag->end() ? -1 : found->second;
}

const std::string& TagManager::TagToString(int tag) const
{
    // The cast matches the one in RegisterTag, so both sides agree on negative numbers: -1 becomes
    // key 4294967295, which sorts after the project tags.
    NumberToNameMap::const_iterator found = m_TagToString->find(uint32_t(tag));
    return found == m_TagToString->end() ? EmptyString() : found->second;
}

int TagManager::StringToLayer(const std::string& name) const
{
    NameToNumberMap::const_iterator found = m_StringToLayer->find(name);
    return found == m_StringToLayer->end() ? -1 : found->second;
}

const std::string& TagManager::LayerToString(int layer) const
{
    if (layer < 0 || layer >= kLayerCount)
    {
        ErrorStringObject("Layer index out of bounds", GetInstanceID());
        return EmptyString();
    }
    return m_LayerNames[layer];
}

// The two maps are filled independently, so a clash in one does not stop the other. With 6 already
// "Player", RegisterTag(6, "Hero") logs once, yet StringToTag("Hero") then gives 6 while
// TagToString(6) stays "Player".
void TagManager::RegisterTag(int tag, const std::string& name)
{
    if (!m_StringToTag->insert(std::make_pair(name, int32_t(tag))).second && !name.empty())
        VELTO_LOG_CALL("Default GameObject Tag: " + name + " already registered", kLogModeLog, GetInstanceID());
    if (!m_TagToString->insert(std::make_pair(uint32_t(tag), name)).second)
        VELTO_LOG_CALL("Default GameObject Tag for name: " + name + " already registered", kLogModeLog,
                       GetInstanceID());
}

void TagManager::RegisterLayer(int layer, const std::string& name)
{
    if (layer < 0 || layer >= kLayerCount)
    {
        ErrorStringObject("Layer index out of bounds", GetInstanceID());
        return;
    }
    // The name goes into the map before the layer's own name is checked, so a refused rename still
    // becomes a second name for lookups. Empty names are entered as well, and the first layer
    // registered with one answers for it.
    if (!m_StringToLayer->insert(std::make_pair(name, int32_t(layer))).second && !name.empty())
        VELTO_LOG_CALL("Default GameObject BitMask: " + name + " already registered", kLogModeLog, GetInstanceID());
    if (!m_LayerNames[layer].empty())
    {
        VELTO_LOG_CALL("Default GameObject BitMask for name: " + name + " already registered", kLogModeLog,
                       GetInstanceID());
        return;
    }
    m_LayerNames[layer] = name;
}

void TagManager::RegisterDefaultTagsAndLayers()
{
    // Clearing everything first lets this run again on a filled manager; otherwise each built-in
    // name would be logged as a duplicate.
    m_StringToTag->clear();
    m_TagToString->clear();
    m_StringToLayer->clear();
    for (std::string& name : m_LayerNames)
        name.clear();

    m_SortingLayers.clear();
    m_SortingLayers.push_back(SortingLayerEntry("Default", 0));
    m_DefaultSortingLayer = 0;

    RegisterTag(0, "Untagged");
    RegisterTag(1, "Respawn");
    RegisterTag(2, "Finish");
    RegisterTag(3, "EditorOnly");
    RegisterTag(5, "MainCamera");
    RegisterTag(7, "GameController");
    RegisterTag(6, "Player");

    RegisterLayer(0, "Default");
    RegisterLayer(1, "TransparentFX");
    RegisterLayer(2, "Ignore Raycast");
    RegisterLayer(4, "Water");
    RegisterLayer(5, "UI");
}

void TagManager::Reset()
{
    Super::Reset();
    RegisterDefaultTagsAndLayers();
}

// The default layer is recognised by identifier 0, not by its name. Inserting it in front moves
// the stored layers up one place but keeps their order.
void TagManager::EnsureDefaultSortingLayer()
{
    if (FindDefaultSortingLayer() >= 0)
        return;
    m_SortingLayers.insert(m_SortingLayers.begin(), SortingLayerEntry("Default", 0));
    m_DefaultSortingLayer = 0;
}

int TagManager::FindDefaultSortingLayer() const
{
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
        if (m_SortingLayers[i].uniqueID == 0)
            return int(i);
    return -1;
}

uint32_t TagManager::GetSortingLayerUniqueIDFromName(const EngineString& name) const
{
    if (name.empty())
        return 0;
    for (const SortingLayerEntry& entry : m_SortingLayers)
        if (entry.name == name)
            return entry.uniqueID;
    return 0;
}

int TagManager::GetSortingLayerValue(uint32_t uniqueID) const
{
    if (uniqueID == 0)
        return 0;
    // Position in the list is drawing order. With identifiers 5, 0, 7 the default sits at index 1,
    // so 5 gives 0 - 1 = -1 and 7 gives 2 - 1 = 1.
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
        if (m_SortingLayers[i].uniqueID == uniqueID)
            return int(i) - m_DefaultSortingLayer;
    return 0;
}

template<class TransferFunction>
void TagManager::Transfer(TransferFunction& transfer)
{
    // The global-manager part has no fields of its own.
    transfer.SetVersion(2);
    // The stored fields are names and plain numbers with no object references, so a remapping pass
    // has nothing to visit.
    if (transfer.IsRemapPPtrTransfer())
        return;
    if (transfer.IsReading())
    {
        TransferRead(transfer);
        return;
    }

    // Built-in tags are never stored.
    NameList tags;
    // Both ends of the range count, 20000 and 30000. Only the names are written, so gaps in the
    // numbering close on the next read.
    for (NumberToNameMap::const_iterator i = m_TagToString->lower_bound(kFirstUserTag);
         i != m_TagToString->end() && i->first <= uint32_t(kLastUserTag); ++i)
        tags.push_back(i->second);
    NameList layers(m_LayerNames, m_LayerNames + kLayerCount);
    transfer.Transfer(tags, "tags", kNameListMetaFlags);
    transfer.Transfer(layers, "layers", kNameListMetaFlags);
    transfer.Transfer(m_SortingLayers, "m_SortingLayers");
}

template<class TransferFunction>
void TagManager::TransferRead(TransferFunction& transfer)
{
    // The defaults must come first: they clear all the maps, and they remain in force for any
    // field the data lacks.
    RegisterDefaultTagsAndLayers();

    NameList tags;
    transfer.Transfer(tags, "tags", kNameListMetaFlags);
    if (transfer.DidReadLastField())
    {
        // The number advances only for names that are registered: "Enemy", "", "Coin" become 20000
        // and 20001.
        int next = kFirstUserTag;
        for (const std::string& name : tags)
            if (!name.empty())
                RegisterTag(next++, name);
    }

    if (transfer.IsConvertingRead() && transfer.IsOldVersion(1))
        TransferLayersVersion1(transfer);
    else
    {
        NameList layers(m_LayerNames, m_LayerNames + kLayerCount);
        transfer.Transfer(layers, "layers", kNameListMetaFlags);
        if (transfer.DidReadLastField())
        {
            // Layers 0-7 keep their built-in names.
            for (int i = kFirstUserLayer; i < kLayerCount; ++i)
                RegisterLayer(i, size_t(i) < layers.size() ? layers[size_t(i)] : EmptyString());
        }
    }

    transfer.Transfer(m_SortingLayers, "m_SortingLayers");
    EnsureDefaultSortingLayer();
    // The index is searched for again because EnsureDefaultSortingLayer sets it only when it
    // inserts the entry, while stored data may hold the default anywhere.
    m_DefaultSortingLayer = FindDefaultSortingLayer();
}

template<class TransferFunction>
void TagManager::TransferLayersVersion1(TransferFunction& transfer)
{
    for (int i = 0; i < kLayerCount; ++i)
    {
        char fieldName[64];
        // Index 7 gives "Builtin Layer 7" and index 8 "User Layer 8". The built-in fields are
        // transferred too, but their values are dropped so that the fixed names stay.
        snprintf(fieldName, sizeof(fieldName), i < kFirstUserLayer ? "Builtin Layer %d" : "User Layer %d", i);
        std::string name = m_LayerNames[i];
        transfer.Transfer(name, fieldName);
        if (i >= kFirstUserLayer && transfer.DidReadLastField())
            RegisterLayer(i, name);
    }
}

TagManager& GetTagManager()
{
    // The slot must be filled, since the pointer is dereferenced unchecked. Code that may run
    // without a manager should call GetTagManagerPtr and test the result.
    return *GetTagManagerPtr();
}

TagManager* GetTagManagerPtr()
{
    return static_cast<TagManager*>(GetManagerByIndex(kTagManagerSlot));
}

void RegisterClass_TagManager()
{
    // Only the register callback is supplied; the other callbacks are null because this class has
    // no further steps to run.
    Object::RegisterClassCallbacks(TagManager::kClassID, &TagManager::RegisterClass, nullptr, nullptr, nullptr);
}
