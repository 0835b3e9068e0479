#pragma once

#include <cstring>

// The vertex input names GLSL programs of the GLES device may declare and the vertex channel each
// feeds (0 position, 1 normal, 2 colour, 3-6 texture coordinates 0-3, 7 tangent). Program creation
// binds them to attribute locations and the draw path feeds the channels' streams there; the content
// builder checks program inputs against the same table.
struct GLESVertexAttributeName
{
    const char* name;
    int channel;
};

inline constexpr int kGLESVertexAttributeNameCount = 18;
inline constexpr GLESVertexAttributeName kGLESVertexAttributeNames[kGLESVertexAttributeNameCount] = {
    {"_glesVertex", 0},         {"in_POSITION0", 0},  {"_glesInternalTessPos", 0}, {"in_INTERNALTESSPOS0", 0},
    {"_glesNormal", 1},         {"in_NORMAL0", 1},    {"_glesColor", 2},           {"in_COLOR0", 2},
    {"_glesMultiTexCoord0", 3}, {"in_TEXCOORD0", 3},  {"_glesMultiTexCoord1", 4},  {"in_TEXCOORD1", 4},
    {"_glesMultiTexCoord2", 5}, {"in_TEXCOORD2", 5},  {"_glesMultiTexCoord3", 6},  {"in_TEXCOORD3", 6},
    {"_glesTANGENT", 7},        {"in_TANGENT0", 7},
};

// The names the project's own shaders use, one per channel.
inline constexpr const char* kGLESVertexChannelAttributeNames[8] = {"in_POSITION0", "in_NORMAL0",   "in_COLOR0",
                                                                    "in_TEXCOORD0", "in_TEXCOORD1", "in_TEXCOORD2",
                                                                    "in_TEXCOORD3", "in_TANGENT0"};

// The channel a declared input name feeds, or -1.
inline int FindGLESVertexAttributeChannel(const char* name)
{
    for (const GLESVertexAttributeName& entry : kGLESVertexAttributeNames)
    {
        if (std::strcmp(entry.name, name) == 0)
            return entry.channel;
    }
    return -1;
}
