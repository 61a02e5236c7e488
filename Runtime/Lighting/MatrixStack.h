// A fixed-depth stack of saved device matrices (the immediate-mode drawing API keeps three).
#pragma once

#include "Runtime/Foundation/Math/Matrix4x4.h"

class GfxDevice;

class MatrixStack
{
public:
    enum { kDepth = 16 };
    MatrixStack() { Reset(); }

    void Reset();
    // Logs "Matrix stack full depth reached" and changes nothing at level 16.
    void Push(const Matrix4x4f& m);
    // Logs "Matrix stack empty" and changes nothing at level 1.
    void Pop();
    const Matrix4x4f& GetTop() const { return m_Slots[m_Level - 1]; }
    int GetLevel() const { return m_Level; }

private:
    Matrix4x4f m_Slots[kDepth];
    int32_t m_Level = 1;
};

// The world, view and projection stacks of the immediate-mode drawing API.
MatrixStack& GetWorldMatrixStack();
MatrixStack& GetViewMatrixStack();
MatrixStack& GetProjectionMatrixStack();

// The immediate-mode drawing API's push and pop: save the device's view, world and projection
// matrices, and put the saved ones back.
void GLPushMatrix(GfxDevice& device);
void GLPopMatrix(GfxDevice& device);
