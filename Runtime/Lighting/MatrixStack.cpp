#include "Runtime/Lighting/MatrixStack.h"

#include "Runtime/Foundation/Logging/LogAssert.h"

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
