// PreloadData: stored after the name as "m_Assets" (vector of PPtr<Object>) and "m_Dependencies"
// (vector of string).
#include "Runtime/Player/Loading/PreloadData.h"

#include "Runtime/Serialize/TransferBaseKinds.h"

VELTO_IMPLEMENT_CLASS(PreloadData)
VELTO_IMPLEMENT_OBJECT_TRANSFER(PreloadData)

void RegisterClass_PreloadData()
{
    Object::RegisterClassCallbacks(PreloadData::kClassID, &PreloadData::RegisterClass, nullptr, nullptr, nullptr);
}
