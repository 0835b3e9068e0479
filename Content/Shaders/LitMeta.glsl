#version 300 es
// Meta pass of the lit shader: the surface laid out in its lightmap UVs, for the GI runtime's albedo
// and emission renders. tavix_MetaVertexControl picks the static (x) or the realtime (y) lightmap
// placement; tavix_MetaFragmentControl asks for albedo (x) or emission (y).

#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
in highp vec2 in_TEXCOORD1;
uniform highp vec4 tavix_LightmapST;
uniform highp vec4 tavix_DynamicLightmapST;
uniform highp vec4 tavix_MetaVertexControl;
void main()
{
    // Meshes without their own lightmap UVs are laid out by their first UVs.
    highp vec2 uv = any(notEqual(in_TEXCOORD1, vec2(0.0))) ? in_TEXCOORD1 : in_TEXCOORD0;
    highp vec2 placed = tavix_MetaVertexControl.x > 0.0 ? uv * tavix_LightmapST.xy + tavix_LightmapST.zw
                                                         : uv * tavix_DynamicLightmapST.xy + tavix_DynamicLightmapST.zw;
    // The device's projection maps the unit square onto the target; depth stays in front.
    gl_Position = vec4(placed * 2.0 - 1.0, 0.0, 1.0) + 0.0 * in_POSITION0;
}
#endif

#ifdef FRAGMENT
precision highp float;
out lowp vec4 fragmentColor;
uniform mediump vec4 _Color;
uniform highp vec4 tavix_MetaFragmentControl;
uniform highp float tavix_OneOverOutputBoost;
uniform highp float tavix_MaxOutputValue;
uniform highp float tavix_UseLinearSpace;
void main()
{
    if (tavix_MetaFragmentControl.x > 0.0)
    {
        // The albedo boost brightens in gamma space; the result stays below the kit's maximum.
        highp vec3 albedo = pow(clamp(_Color.rgb, 0.0, 1.0), vec3(tavix_OneOverOutputBoost));
        fragmentColor = vec4(clamp(albedo, 0.0, tavix_MaxOutputValue), 1.0);
    }
    else
    {
        // The colour shader emits nothing: RGBM black, covered.
        fragmentColor = vec4(0.0, 0.0, 0.0, 1.0);
    }
}
#endif
