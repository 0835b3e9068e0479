#pragma once

// A back-end's vertex input layout for one channel layout, made and owned by the device's
// VertexDeclarationCache; draws pass it back to the device that made it.
class VertexDeclaration
{
public:
    VertexDeclaration() = default;
    virtual ~VertexDeclaration() = default;
    VertexDeclaration(const VertexDeclaration&) = delete;
    VertexDeclaration& operator=(const VertexDeclaration&) = delete;
};
