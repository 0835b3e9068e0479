#pragma once

// A 3 x 4 matrix of floats held column by column: m_Data[column * 3 + row].
struct Matrix3x4f
{
    float m_Data[12] = {};

    float& Get(int row, int column) { return m_Data[column * 3 + row]; }
    float Get(int row, int column) const { return m_Data[column * 3 + row]; }
};
