#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Matrix4x4.h"

// A fixed stack of up to 15 saved matrices over a base slot; the immediate-mode drawing calls keep
// one each for the world, view and projection matrices. Main thread, no locks.
class MatrixStack
{
public:
    static constexpr int kCapacity = 16;

    MatrixStack() { Reset(); }

    // Depth 1 with the identity on top.
    void Reset();
    // Logs "Matrix stack full depth reached" and changes nothing at depth 16.
    void Push(const Matrix4x4f& matrix);
    // Logs "Matrix stack empty" and changes nothing at depth 1.
    void Pop();
    const Matrix4x4f& Top() const { return m_Slots[m_Depth - 1]; }
    int GetDepth() const { return m_Depth; }

private:
    Matrix4x4f m_Slots[kCapacity];
    int32_t m_Depth = 1;
};

// The immediate-mode drawing calls' three stacks: "GL::PushMatrix" saves the device's current world,
// view and projection matrices; "GL::PopMatrix" pops all three, after which the caller sets the
// device's projection, view and world matrices, in that order, to ProjectionTop, ViewTop, WorldTop.
class GLMatrixStacks
{
public:
    // Every stack back to the identity alone (the GL module's state initialisation).
    void Reset();
    void Push(const Matrix4x4f& world, const Matrix4x4f& view, const Matrix4x4f& projection);
    void Pop();
    const Matrix4x4f& WorldTop() const { return m_World.Top(); }
    const Matrix4x4f& ViewTop() const { return m_View.Top(); }
    const Matrix4x4f& ProjectionTop() const { return m_Projection.Top(); }

private:
    MatrixStack m_World;
    MatrixStack m_View;
    MatrixStack m_Projection;
};
