// The package asset and the linked data it keeps.
#include "Runtime/Graphics/Procedural/SubstanceArchive.h"

#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"

// Keeps one copy of linked data per prototype name beside the package bytes. SaveLinkedData makes
// the copy, GetLinkedData lends it out and the destructor frees it, so a returned pointer must not
// outlive the archive.
VELTO_IMPLEMENT_CLASS(SubstanceArchive)
VELTO_IMPLEMENT_OBJECT_TRANSFER(SubstanceArchive)

SubstanceArchive::SubstanceArchive(MemoryLabel label) : NamedObject(label) {}

SubstanceArchive::~SubstanceArchive()
{
    for (auto& saved : m_SavedLinkedData)
        VELTO_FREE(MemoryLabel::Substance, saved.second);
}

bool SubstanceArchive::SaveLinkedData(const std::string& prototypeName, const uint8_t* data, uint32_t size)
{
    // A name is saved once. Overwriting the entry would leak the old block, which callers may
    // still be using.
    if (HasLinkedData(prototypeName))
    {
        WarningString("Trying to save linked substance data to a package that already has it");
        return false;
    }
    // Size 0 still asks for 1 byte, so empty data gets a real pointer and is not mistaken for a
    // failed allocation.
    uint8_t* copy = static_cast<uint8_t*>(VELTO_MALLOC_ALIGNED(MemoryLabel::Substance, size ? size : 1, 32));
    if (!copy)
    {
        WarningString("Could not allocate memory for a Substance package linked data");
        return false;
    }
    std::memcpy(copy, data, size);
    m_SavedLinkedData[prototypeName] = copy;
    return true;
}

bool SubstanceArchive::HasLinkedData(const std::string& prototypeName) const
{
    return m_SavedLinkedData.count(prototypeName) != 0;
}

// Returns null for an unknown name. The size is not stored, so the caller must know it.
const uint8_t* SubstanceArchive::GetLinkedData(const std::string& prototypeName) const
{
    auto found = m_SavedLinkedData.find(prototypeName);
    return found == m_SavedLinkedData.end() ? nullptr : found->second;
}

void RegisterClass_SubstanceArchive()
{
    Object::RegisterClassCallbacks(SubstanceArchive::kClassID, &SubstanceArchive::RegisterClass, nullptr, nullptr,
                                   nullptr);
}
