/*
 * Turns a vertex or index count into a primitive count by topology; leftover elements are dropped,
 * so 10 quad vertices give 4 triangles.
 */
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

uint32_t GetPrimitiveCount(uint32_t count, GfxPrimitiveType topology)
{
    switch (topology)
    {
    case kPrimitiveTriangles: return count / 3;
    // The guard keeps the unsigned subtraction from wrapping below zero.
    case kPrimitiveTriangleStrip: return count >= 2 ? count - 2 : 0;
    case kPrimitiveQuads: return (count / 4) * 2;
    case kPrimitiveLines: return count / 2;
    case kPrimitiveLineStrip: return count >= 1 ? count - 1 : 0;
    case kPrimitivePoints: return count;
    }
    return 0;
}
