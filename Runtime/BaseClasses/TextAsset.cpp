// The text asset.
#include "Runtime/BaseClasses/TextAsset.h"

#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"

// Holds the text asset's class and transfer definitions, the setter both SetScriptText overloads
// end in, and its registration under kClassID.
VELTO_IMPLEMENT_CLASS(TextAsset)
VELTO_IMPLEMENT_OBJECT_TRANSFER(TextAsset)

bool TextAsset::SetScriptText(const EngineString& text, bool)
{
    m_Script = text;
    return true;
}

const EngineString& TextAsset::GetScriptClassName() const
{
    // Built on the first call and never deleted, so returned references stay valid even while
    // statics are destroyed at exit.
    static const EngineString* s_Empty = new EngineString();
    return *s_Empty;
}

void RegisterClass_TextAsset()
{
    Object::RegisterClassCallbacks(TextAsset::kClassID, &TextAsset::RegisterClass, nullptr, nullptr, nullptr);
}
