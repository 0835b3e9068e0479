/*
 * Three independent routines that keep no state between calls: normals rebuilt in place in a pixel
 * view, barycentric weights of a point, and a managed copy of an integer list. The weights are
 * ratios of areas that SignedArea measures after one coordinate axis is dropped.
 */
#include "Runtime/Textures/ImageUtilities.h"

#include <cmath>
#include <cstring>

#include "Runtime/Textures/Formats/ImageView.h"
#include "Runtime/Vortan/ScriptingApi.h"

void UnpackNormalMap(const ImageView& image)
{
    if (!image.HasData() || GetBytesPerPixel(image.GetFormat()) != 4)
        return;
    for (int y = 0; y < image.GetHeight(); ++y)
    {
        uint8_t* pixel = image.GetRowPtr(y);
        for (int x = 0; x < image.GetWidth(); ++x, pixel += 4)
        {
            const uint8_t g = pixel[1];
            const uint8_t a = pixel[3];
            const float nx = float(a) / 255.0f * 2.0f - 1.0f;
            const float ny = float(g) / 255.0f * 2.0f - 1.0f;
            // x and y may lie outside the unit circle: a = g = 255 gives 1 - 1 - 1 = -1, and z
            // becomes 0 instead of the root of a negative number. With a = g = 128, z is about
            // 254.996 and is stored truncated, as 254.
            const float radicand = 1.0f - nx * nx - ny * ny;
            const float z = radicand > 0.0f ? std::sqrt(radicand) * 255.0f : 0.0f;
            const uint32_t nz = z >= 255.0f ? 255u : static_cast<uint32_t>(z);
            pixel[0] = a;
            pixel[1] = g;
            pixel[2] = static_cast<uint8_t>(nz);
            pixel[3] = 255;
        }
    }
}

namespace
{
// Twice the signed area of (p, q, r) in the coordinate plane without axis `dropped`.
float SignedArea(const Vector3f& p, const Vector3f& q, const Vector3f& r, int dropped)
{
    const Vector3f u = q - p;
    const Vector3f v = r - p;
    switch (dropped)
    {
        case 0: return u.y * v.z - u.z * v.y;
        case 1: return u.z * v.x - u.x * v.z;
        default: return u.x * v.y - u.y * v.x;
    }
}
} // namespace

Vector3f TriangleBarycentricWeights(const Vector3f& a, const Vector3f& b, const Vector3f& c, const Vector3f& p)
{
    // n = (b - a) x (c - a); its largest component picks the plane the triangle faces most.
    const Vector3f n = Cross(b - a, c - a);
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    int dropped = 2;
    if (ax >= ay && ax >= az)
        dropped = 0;
    else if (ay >= ax && ay >= az)
        dropped = 1;
    // The normal's dropped component equals SignedArea(a, b, c) in the same plane, sign included,
    // so the winding cancels out of both quotients.
    const float denominator = dropped == 0 ? n.x : (dropped == 1 ? n.y : n.z);
    const float wa = SignedArea(p, b, c, dropped) / denominator;
    const float wb = SignedArea(p, c, a, dropped) / denominator;
    return Vector3f(wa, wb, 1.0f - wa - wb);
}

ScriptingArray* CreateScriptingIntArray(const dynamic_array<int32_t>& values, ScriptingClass* elementClass)
{
    ScriptingArray* array = ScriptingArrayNew(elementClass, 4, values.size());
    if (array == nullptr)
        return nullptr;
    // An empty list still yields an array, of length 0; its element 0 does not exist, so no
    // pointer to it is requested.
    if (!values.empty())
        std::memcpy(ScriptingArrayElementPtr(array, 0, 4), values.data(), values.size() * sizeof(int32_t));
    return array;
}
