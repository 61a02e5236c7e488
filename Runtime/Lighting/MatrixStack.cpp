/*
 * Saves and restores device matrices on three function-local static stacks, one per matrix kind.
 * Push writes the current slot and then raises the level, so GetTop shows the saved matrix only
 * after the matching Pop. That is why GLPopMatrix lowers all three stacks first and then copies
 * their tops to the device.
 */
#include "Runtime/Lighting/MatrixStack.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"

void MatrixStack::Reset()
{
    m_Level = 1;
    m_Slots[0].SetIdentity();
}

void MatrixStack::Push(const Matrix4x4f& m)
{
    if (m_Level >= kDepth)
    {
        ErrorString("Matrix stack full depth reached");
        return;
    }
    // From level 1 this fills slot 0 and moves to level 2; Pop goes back to level 1, where GetTop
    // reads slot 0.
    m_Slots[m_Level - 1] = m;
    ++m_Level;
}

void MatrixStack::Pop()
{
    if (m_Level <= 1)
    {
        ErrorString("Matrix stack empty");
        return;
    }
    --m_Level;
}

MatrixStack& GetWorldMatrixStack()
{
    static MatrixStack stack;
    return stack;
}

MatrixStack& GetViewMatrixStack()
{
    static MatrixStack stack;
    return stack;
}

MatrixStack& GetProjectionMatrixStack()
{
    static MatrixStack stack;
    return stack;
}

void GLPushMatrix(GfxDevice& device)
{
    GetViewMatrixStack().Push(device.GetViewMatrix());
    GetWorldMatrixStack().Push(device.GetWorldMatrix());
    GetProjectionMatrixStack().Push(device.GetProjectionMatrix());
}

void GLPopMatrix(GfxDevice& device)
{
    GetWorldMatrixStack().Pop();
    GetViewMatrixStack().Pop();
    GetProjectionMatrixStack().Pop();
    device.SetViewMatrix(GetViewMatrixStack().GetTop().GetPtr());
    device.SetWorldMatrix(GetWorldMatrixStack().GetTop().GetPtr());
    device.SetProjectionMatrix(GetProjectionMatrixStack().GetTop());
}
