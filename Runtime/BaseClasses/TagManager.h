// TagManager: the names behind tag numbers, the 32 layers and the ordered sorting layers.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Foundation/Memory/STLAllocator.h"
#include "Runtime/Foundation/Utilities/EngineString.h"

struct SortingLayerEntry
{
    EngineString name;
    uint32_t uniqueID; // 0 is the default layer

    SortingLayerEntry() : uniqueID(1) {}
    SortingLayerEntry(const char* entryName, uint32_t entryID) : name(entryName), uniqueID(entryID) {}

    static const char* GetTypeString() { return "SortingLayerEntry"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(uniqueID, "uniqueID");
        transfer.Align();
    }
};

enum
{
    kLayerCount = 32,
    kFirstUserLayer = 8,
    kFirstUserTag = 20000,
    kLastUserTag = 30000,
    kUntaggedTag = 0,
};

class TagManager : public GlobalGameManager
{
    VELTO_DECLARE_OBJECT_CLASS(TagManager, 78, GlobalGameManager)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit TagManager(MemoryLabel label);
    ~TagManager() override;

    bool IsExcludedFromDependencyScan() const override { return true; }
    // The built-in tags, layers and default sorting layer: a manager made from code (the data
    // lacked one) answers the built-in names as a read one does.
    void Reset() override;

    // -1 when unknown.
    int StringToTag(const std::string& name) const;
    // The empty string when unknown.
    const std::string& TagToString(int tag) const;
    int StringToLayer(const std::string& name) const;
    const std::string& LayerToString(int layer) const;

    // 0 (the default layer) for the empty or an unknown name.
    uint32_t GetSortingLayerUniqueIDFromName(const EngineString& name) const;
    // Drawing position relative to the default layer; 0 for identifier 0 and unknown ones.
    int GetSortingLayerValue(uint32_t uniqueID) const;
    int GetSortingLayerCount() const { return int(m_SortingLayers.size()); }
    const SortingLayerEntry& GetSortingLayer(int index) const { return m_SortingLayers[size_t(index)]; }
    int GetDefaultSortingLayer() const { return m_DefaultSortingLayer; }

    // Duplicates are logged and the first registration stays.
    void RegisterTag(int tag, const std::string& name);
    void RegisterLayer(int layer, const std::string& name);
    void RegisterDefaultTagsAndLayers();
    void EnsureDefaultSortingLayer();

private:
    typedef STLAllocator<std::pair<const std::string, int32_t>, MemoryLabel::Resource> NameToNumberAllocator;
    typedef std::map<std::string, int32_t, std::less<std::string>, NameToNumberAllocator> NameToNumberMap;
    typedef STLAllocator<std::pair<const uint32_t, std::string>, MemoryLabel::Resource> NumberToNameAllocator;
    // Tag numbers compare as unsigned.
    typedef std::map<uint32_t, std::string, std::less<uint32_t>, NumberToNameAllocator> NumberToNameMap;
    typedef std::vector<std::string, STLAllocator<std::string, MemoryLabel::Resource>> NameList;

    template<class TransferFunction>
    void TransferRead(TransferFunction& transfer);
    template<class TransferFunction>
    void TransferLayersVersion1(TransferFunction& transfer);
    int FindDefaultSortingLayer() const;

    NameToNumberMap* m_StringToTag;
    NumberToNameMap* m_TagToString;
    NameToNumberMap* m_StringToLayer;
    std::string m_LayerNames[kLayerCount];
    std::vector<SortingLayerEntry, STLAllocator<SortingLayerEntry, MemoryLabel::Resource>> m_SortingLayers;
    int m_DefaultSortingLayer;
};

// The manager in slot 2 of the manager table; it exists once the global managers are loaded.
enum { kTagManagerSlot = 2 };
TagManager& GetTagManager();
TagManager* GetTagManagerPtr();

void RegisterClass_TagManager();
