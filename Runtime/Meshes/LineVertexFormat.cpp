/*
 * Registers the line vertex format during static initialization and hands it out. The format is
 * defined before the registration flag, because statics of one source file are initialized in that
 * order.
 */
#include "Runtime/Meshes/LineVertexFormat.h"

#include "Runtime/Meshes/MeshVertexFormat.h"

namespace
{
constexpr uint32_t kLineVertexChannels = (1u << int(VertexChannel::Position)) | (1u << int(VertexChannel::Color)) |
                                         (1u << int(VertexChannel::TexCoord0));
StaticMeshVertexFormat s_LineVertexFormat;
const bool s_LineVertexFormatRegistered = StaticMeshVertexFormat::Register(s_LineVertexFormat, kLineVertexChannels);
} // namespace

StaticMeshVertexFormat& GetLineVertexFormat()
{
    (void)s_LineVertexFormatRegistered;
    return s_LineVertexFormat;
}
