// Fog, vertex side (for a program's VERTEX block to include): WriteFogDepth keeps the view depth that
// the fragment side's fog factor is taken at, when the render settings enable a fog keyword.
#if defined(FOG_LINEAR) || defined(FOG_EXP) || defined(FOG_EXP2)
uniform highp mat4 tavix_MatrixV;
out highp float fogDepth;
void WriteFogDepth(highp vec4 world)
{
    fogDepth = -(tavix_MatrixV * world).z;
}
#else
void WriteFogDepth(highp vec4 world)
{
}
#endif
