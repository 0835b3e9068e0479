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

