#pragma once

// Test shaders of the camera pixel tests that read a texture at the fragment's screen position (64 x
// 64 back buffer), times _Color: what a grab pass or a command buffer published.
#include <string>

#include "Tests/Runtime/Materials/MaterialsGLESFixture.h"

// The GLSL program sampling the global texture of that name.
inline std::string ScreenSampleProgram(const std::string& texture)
{
    return "#version 300 es\n#ifdef VERTEX\nin highp vec4 in_POSITION0;\nuniform highp mat4 glstate_matrix_mvp;\n"
           "void main(){ gl_Position = glstate_matrix_mvp * in_POSITION0; }\n#endif\n"
           "#ifdef FRAGMENT\nprecision mediump float;\nuniform lowp sampler2D " +
           texture + ";\nuniform lowp vec4 _Color;\nout lowp vec4 c;\nvoid main(){ c = texture(" + texture +
           ", gl_FragCoord.xy / 64.0) * _Color; }\n#endif\n";
}

// A transparent-queue shader drawing program "s.glsl" over everything, the global texture declared;
// firstPasses go before its pass (a grab pass, say).
inline std::string ScreenSampleShader(const std::string& shaderName, const std::string& texture, const std::string& firstPasses = "")
{
    return "{\"name\": \"" + shaderName + "\", \"globals\": [\"" + texture + "\"], \"properties\": [" + kColorProperty +
           "], \"subShaders\": [{\"tags\": {\"Queue\": \"Transparent\"}, \"passes\": [" + firstPasses +
           "{\"name\": \"P\", \"tags\": {\"LightMode\": \"Always\"}, \"state\": {\"zTest\": 8, \"zWrite\": 0, "
           "\"culling\": 0}, \"program\": \"s.glsl\"}]}]}";
}

inline Shader* LoadScreenSampleShader(const std::string& shaderName, const std::string& texture, const std::string& firstPasses = "")
{
    return LoadTestShader(ScreenSampleShader(shaderName, texture, firstPasses), {{"s.glsl", ScreenSampleProgram(texture)}});
}
