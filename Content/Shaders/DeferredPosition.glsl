// A deferred pixel's world position from the screen and a clip z, -1 at the near plane on every device:
// a stored depth becomes that z through _DeferredDepthToClip (the device's depth range, reversed or not).
uniform highp mat4 _CameraClipToWorld;
uniform highp vec4 _DeferredDepthToClip;
highp float DeferredClipDepth(highp float storedDepth)
{
    return storedDepth * _DeferredDepthToClip.x + _DeferredDepthToClip.y;
}
highp vec3 DeferredWorldAt(highp vec2 uv, highp float clipDepth)
{
    highp vec4 world = _CameraClipToWorld * vec4(uv * 2.0 - 1.0, clipDepth, 1.0);
    return world.xyz / world.w;
}
