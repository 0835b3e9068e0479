#version 300 es
// A mirror, forward: the reflection of its probe alone, no light.
#include "MirrorReflection.glsl"
#ifdef FRAGMENT
out lowp vec4 fragmentColor;
void main()
{
    fragmentColor = vec4(Reflection(), 1.0);
}
#endif
