/*
 * Saves and restores the immediate-mode world, view and projection matrices. Push writes to the
 * current slot and moves on; Pop steps back, so Top then reads the matrix last saved: a push at
 * depth 1 fills slot 0, and the pop back to depth 1 shows it.
 */
#include "Runtime/Meshes/MatrixStack.h"

#include "Runtime/Foundation/Logging/LogMessage.h"

void MatrixStack::Reset()
{
    m_Depth = 1;
    m_Slots[0] = Matrix4x4f::identity;
}

// Slot depth - 1 is the top: a push saves the new matrix there and opens the next slot.
void MatrixStack::Push(const Matrix4x4f& matrix)
{
    if (m_Depth >= kCapacity)
    {
        ErrorString("Matrix stack full depth reached");
        return;
    }
    m_Slots[m_Depth - 1] = matrix;
    ++m_Depth;
}

void MatrixStack::Pop()
{
    if (m_Depth <= 1)
    {
        ErrorString("Matrix stack empty");
        return;
    }
    --m_Depth;
}


void GLMatrixStacks::Reset()
{
    m_World.Reset();
    m_View.Reset();
    m_Projection.Reset();
}

// The three stacks are reset, pushed and popped together, so their depths stay equal.
void GLMatrixStacks::Push(const Matrix4x4f& world, const Matrix4x4f& view, const Matrix4x4f& projection)
{
    m_World.Push(world);
    m_View.Push(view);
    m_Projection.Push(projection);
}

void GLMatrixStacks::Pop()
{
    m_World.Pop();
    m_View.Pop();
    m_Projection.Pop();
}
