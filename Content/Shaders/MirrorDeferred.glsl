#version 300 es
// A mirror, G-buffer pass: black albedo, the tint as its specular colour, its normal and, as its own
// light, the reflection of the probe it was given (the black cube once the deferred reflections add
// the probes in screen space).
#include "MirrorReflection.glsl"
#ifdef FRAGMENT
layout(location = 0) out lowp vec4 gbuffer0;
layout(location = 1) out lowp vec4 gbuffer1;
layout(location = 2) out mediump vec4 gbuffer2;
layout(location = 3) out mediump vec4 gbuffer3;
void main()
{
    gbuffer0 = vec4(0.0, 0.0, 0.0, 1.0);
    gbuffer1 = vec4(_ReflectColor.rgb, 1.0);
    gbuffer2 = vec4(normalize(worldNormal) * 0.5 + 0.5, 1.0);
#ifdef TAVIX_HDR_ON
    gbuffer3 = vec4(Reflection(), 1.0);
#else
    gbuffer3 = vec4(exp2(-Reflection()), 1.0);
#endif
}
#endif
