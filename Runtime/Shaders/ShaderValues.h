// A property sheet seen through the device's value-gathering interface, so a program's parameter
// values can be written from a material's sheet and the global sheet.
#pragma once

#include "Runtime/GfxDevice/GpuProgramParameterValues.h"
#include "Runtime/Shaders/PropertySheet.h"

namespace Prismor
{
class SheetValues : public ShaderValueSheet
{
public:
    explicit SheetValues(const PropertySheet* sheet) : m_Sheet(sheet) {}
    const float* FindFloat(int32_t name) const override;
    const Vector4f* FindVector(int32_t name) const override;
    const Matrix4x4f* FindMatrix(int32_t name) const override;
    // The slot answered lives until the next FindTexture on this object.
    const BuiltinTexEnvSlot* FindTexture(int32_t name, int dim) const override;
    const int64_t* FindBuffer(int32_t name) const override;

private:
    const PropertySheet* m_Sheet;
    mutable BuiltinTexEnvSlot m_Slot;
};
} // namespace Prismor
