#version 300 es
// Halves a range measure: each target texel takes the minimum of every source texel it covers
// (two or three per side: the target is max(1, size / 2)).
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
void main()
{
    ivec2 sourceSize = textureSize(_MainTex, 0);
    ivec2 targetSize = max(ivec2(1), sourceSize / 2);
    ivec2 pixel = min(ivec2(floor(uv * vec2(targetSize))), targetSize - 1);
    ivec2 first = pixel * sourceSize / targetSize;
    ivec2 last = ((pixel + 1) * sourceSize + targetSize - 1) / targetSize - 1;
    mediump vec2 least = vec2(1.0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
        {
            ivec2 at = first + ivec2(x, y);
            if (at.x <= last.x && at.y <= last.y)
                least = min(least, texelFetch(_MainTex, at, 0).rg);
        }
    fragmentColor = vec4(least, 0.0, 1.0);
}
#endif
