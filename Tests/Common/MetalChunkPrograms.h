#pragma once

#include <cstdint>
#include <string>

// Program data of the Metal shader chunk: the little-endian source offset, the entry point's name
// and the source (offsetOverride >= 0 stores that offset instead of the true one).
inline std::string MetalProgramData(const std::string& entryPoint, const std::string& source, int64_t offsetOverride = -1)
{
    std::string data(4, '\0');
    data += entryPoint;
    data.push_back('\0');
    const uint32_t offset = offsetOverride >= 0 ? static_cast<uint32_t>(offsetOverride) : static_cast<uint32_t>(data.size());
    for (int i = 0; i < 4; ++i)
        data[i] = static_cast<char>((offset >> (8 * i)) & 0xFF);
    return data + source;
}

// Two programs in the layer's language: a position-only vertex stage, and a fragment stage writing the
// colour of its constant buffer "Globals" (fragment buffer 0).
inline constexpr const char* kMetalChunkPositionVertex = R"(#version 450
#ifdef VERTEX
layout(location = 0) in vec3 inPosition;
void main() { gl_Position = vec4(inPosition, 1.0); }
#endif
)";
inline constexpr const char* kMetalChunkColorFragment = R"(#version 450
#ifdef FRAGMENT
layout(set = 0, binding = 8) uniform Globals { vec4 _Color; };
layout(location = 0) out vec4 outColor;
void main() { outColor = _Color; }
#endif
)";

// Texture coordinates from the position, and a fragment stage sampling "_MainTex" at fragment texture 0.
inline constexpr const char* kMetalChunkUVVertex = R"(#version 450
#ifdef VERTEX
layout(location = 0) in vec3 inPosition;
layout(location = 0) out vec2 uv;
void main() { gl_Position = vec4(inPosition, 1.0); uv = inPosition.xy * 0.5 + 0.5; }
#endif
)";
inline constexpr const char* kMetalChunkTexturedFragment = R"(#version 450
#ifdef FRAGMENT
layout(location = 0) in vec2 uv;
layout(set = 0, binding = 16) uniform sampler2D _MainTex;
layout(location = 0) out vec4 outColor;
void main() { outColor = texture(_MainTex, uv); }
#endif
)";
