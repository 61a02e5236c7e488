// The text or byte asset (class 49): a named object holding any bytes; base of script assets.
#pragma once

#include "Runtime/BaseClasses/NamedObject.h"

class TextAsset : public NamedObject
{
    VELTO_DECLARE_OBJECT_CLASS(TextAsset, 49, NamedObject)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit TextAsset(MemoryLabel label) : NamedObject(label) {}

    void Awake(int) override {}
    // Replaces the text (any bytes, zeros included); the flag is unused here.
    virtual bool SetScriptText(const EngineString& text, bool flag);
    virtual bool SetScriptText(const EngineString& text) { return SetScriptText(text, false); }
    // One shared empty string; script assets answer their class name.
    virtual const EngineString& GetScriptClassName() const;

    const EngineString& GetScriptText() const { return m_Script; }
    const EngineString& GetPathName() const { return m_PathName; }
    void SetPathName(const EngineString& path) { m_PathName = path; }

protected:
    EngineString m_PathName;
    EngineString m_Script;
};

template<class TransferFunction>
void TextAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (transfer.IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_Script, "m_Script", 0x4000001);
    transfer.Transfer(m_PathName, "m_PathName", 1);
}

void RegisterClass_TextAsset();
