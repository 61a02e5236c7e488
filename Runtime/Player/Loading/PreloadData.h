// PreloadData: the list a shared-assets file keeps (local identifier 1) of the assets its level
// needs first, and the names of the bundles those come from.
#pragma once

#include <string>
#include <vector>

#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/BaseClasses/NamedObject.h"

class PreloadData : public NamedObject
{
    VELTO_DECLARE_OBJECT_CLASS(PreloadData, 150, NamedObject)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit PreloadData(MemoryLabel label) : NamedObject(label) {}
    bool IsExcludedFromDependencyScan() const override { return true; }

    std::vector<PPtr<Object>> m_Assets;
    std::vector<std::string> m_Dependencies;
};

template<class TransferFunction>
void PreloadData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Assets, "m_Assets");
    transfer.Transfer(m_Dependencies, "m_Dependencies");
}

void RegisterClass_PreloadData();
