#pragma once

// One channel of a picture computed on the CPU for the passes the effect shaders run: texel access
// with clamped edges and bilinear sampling at texture coordinates, as the GPU samples work textures.
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace ImageEffectTests
{
struct CpuPicture
{
    int width = 0;
    int height = 0;
    std::vector<float> values;

    CpuPicture(int w, int h, const std::function<float(int, int)>& at) : width(w), height(h), values(static_cast<size_t>(w * h))
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                values[static_cast<size_t>(y * w + x)] = at(x, y);
    }

    float At(int x, int y) const
    {
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        return values[static_cast<size_t>(y * width + x)];
    }

    float Sample(float u, float v) const
    {
        const float x = u * static_cast<float>(width) - 0.5f;
        const float y = v * static_cast<float>(height) - 0.5f;
        const int x0 = static_cast<int>(std::floor(x));
        const int y0 = static_cast<int>(std::floor(y));
        const float fx = x - static_cast<float>(x0);
        const float fy = y - static_cast<float>(y0);
        const float top = At(x0, y0) * (1.0f - fx) + At(x0 + 1, y0) * fx;
        const float bottom = At(x0, y0 + 1) * (1.0f - fx) + At(x0 + 1, y0 + 1) * fx;
        return top * (1.0f - fy) + bottom * fy;
    }

    // The value a full-size picture of the given size samples at its texel (x, y).
    float SampleAtTexel(int x, int y, int fullWidth, int fullHeight) const
    {
        return Sample((static_cast<float>(x) + 0.5f) / static_cast<float>(fullWidth), (static_cast<float>(y) + 0.5f) / static_cast<float>(fullHeight));
    }
};

// The effects' seven-tap Gaussian, one direction, taps `step` texels apart.
inline CpuPicture GaussianAlong(const CpuPicture& in, int dx, int dy)
{
    static constexpr float kWeights[4] = {0.324f, 0.232f, 0.0855f, 0.0205f};
    return CpuPicture(in.width, in.height, [&](int x, int y) {
        float sum = in.At(x, y) * kWeights[0];
        for (int i = 1; i < 4; ++i)
            sum += (in.At(x + dx * i, y + dy * i) + in.At(x - dx * i, y - dy * i)) * kWeights[i];
        return sum;
    });
}
} // namespace ImageEffectTests
