// NamedObject: the base of assets, which carry a stored name.
#pragma once

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/Foundation/Utilities/EngineString.h"

class NamedObject : public EditorExtension
{
    VELTO_DECLARE_OBJECT_CLASS(NamedObject, 130, EditorExtension)
    // The derived class transfers this part first, then its own fields.
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit NamedObject(MemoryLabel label) : EditorExtension(label) {}

    // Never null; "" for an unnamed asset.
    const char* GetName() const override { return m_Name.c_str(); }
    // An equal name leaves the stored string alone.
    void SetName(const char* name) override;

protected:
    EngineString m_Name;
};

template<class TransferFunction>
void NamedObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Name, "m_Name", 1);
}

void RegisterClass_NamedObject();
