// SubstanceArchive: the procedural package asset. It holds the package bytes (our kit's format,
// docs/ProceduralKit.md) and, per prototype name, linked data that clones keep with the package.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"

class SubstanceArchive : public NamedObject
{
    VELTO_DECLARE_OBJECT_CLASS(SubstanceArchive, 184, NamedObject)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit SubstanceArchive(MemoryLabel label);
    ~SubstanceArchive() override;

    const uint8_t* GetPackageData() const { return m_PackageData.data(); }
    uint32_t GetPackageSize() const { return uint32_t(m_PackageData.size()); }
    void SetPackageData(std::vector<uint8_t> bytes) { m_PackageData = std::move(bytes); }

    bool SaveLinkedData(const std::string& prototypeName, const uint8_t* data, uint32_t size);
    bool HasLinkedData(const std::string& prototypeName) const;
    const uint8_t* GetLinkedData(const std::string& prototypeName) const;

    // The link step's state, reset at its end.
    bool m_Pushed = false;
    std::set<std::string> m_PushedPrototypes;

private:
    std::vector<uint8_t> m_PackageData;
    std::map<std::string, uint8_t*> m_SavedLinkedData;
};

template<class TransferFunction>
void SubstanceArchive::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_PackageData, "m_PackageData");
}

void RegisterClass_SubstanceArchive();
