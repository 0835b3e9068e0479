/*
 * Computes node images pixel by pixel. EvaluateNodeRows switches on the node kind for each pixel:
 * pattern kinds produce one grey value from the pixel's coordinates, while the others write four
 * channels from source images, an image input or the parameters. Patterns that need randomness
 * take it from Hash, a pure function of cell and seed, so a pixel comes out the same whichever row
 * range it is computed in. Nothing is kept between calls; the caller owns the images and must have
 * the sources complete before a node that reads them.
 */
#include "Platform/ProceduralKit/ProcKitNodes.h"

#include <algorithm>
#include <cmath>

#include "Platform/ProceduralKit/ProcKitEngine.h"

namespace ProcKit
{
namespace
{
constexpr float kTurn = 6.28318530718f;
constexpr int kMaxOctaves = 8;
constexpr int kMaxCells = 4096;
// Shuffle choices past the two sources' channels.
constexpr int kShuffleZero = 8;
constexpr int kShuffleOne = 9;

// The argument order matters: std::max returns its first argument when the comparison fails, so a
// NaN comes out as 0 instead of spreading.
float Clamp01(float value) { return std::min(1.0f, std::max(0.0f, value)); }

uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed)
{
    uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

// Keeps the top 24 bits, which a float holds exactly, so the result stays below 1; converting all
// 32 could round up to it.
float Unit(uint32_t hash) { return static_cast<float>(hash >> 8) * (1.0f / 16777216.0f); }

// At least 1, because Wrap divides by the count; 0.2 gives 1 and 7.6 gives 8.
int CellCount(float parameter) { return std::clamp(static_cast<int>(std::lround(parameter)), 1, kMaxCells); }

// The clamp keeps the rounded value within a 32-bit long. Negative seeds wrap modulo 2^32, so -1
// with a random seed of 1 gives 0.
uint32_t Seed(float parameter, uint32_t randomSeed)
{
    return static_cast<uint32_t>(static_cast<int64_t>(std::lround(std::clamp(parameter, -1.0e9f, 1.0e9f)))) + randomSeed;
}

// The remainder in C++ takes the sign of the dividend, hence the second step: -1 with period 4
// gives -1, then 3.
int Wrap(int value, int period) { return ((value % period) + period) % period; }

// Eight unit directions: the lattice's gradients.
constexpr float kGradients[8][2] = {{1.0f, 0.0f}, {-1.0f, 0.0f}, {0.0f, 1.0f},          {0.0f, -1.0f},
                                    {0.70710678f, 0.70710678f}, {-0.70710678f, 0.70710678f}, {0.70710678f, -0.70710678f}, {-0.70710678f, -0.70710678f}};

float Fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

float LatticeNoise(float x, float y, int period, uint32_t seed)
{
    const int x0 = static_cast<int>(std::floor(x));
    const int y0 = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(x0);
    const float fy = y - static_cast<float>(y0);
    float corner[4];
    for (int c = 0; c < 4; ++c)
    {
        const int dx = c & 1;
        const int dy = c >> 1;
        // Only the lattice index is wrapped, not the distance: with period 4, the right corner of
        // cell 3 takes the gradient of column 0, which makes the edges meet.
        const float* g = kGradients[Hash(static_cast<uint32_t>(Wrap(x0 + dx, period)), static_cast<uint32_t>(Wrap(y0 + dy, period)), seed) & 7];
        corner[c] = g[0] * (fx - static_cast<float>(dx)) + g[1] * (fy - static_cast<float>(dy));
    }
    const float u = Fade(fx);
    const float v = Fade(fy);
    const float bottom = corner[0] + (corner[1] - corner[0]) * u;
    const float top = corner[2] + (corner[3] - corner[2]) * u;
    return bottom + (top - bottom) * v;
}

float Cellular(float u, float v, int cells, uint32_t seed)
{
    const float x = u * static_cast<float>(cells);
    const float y = v * static_cast<float>(cells);
    const int cx = static_cast<int>(std::floor(x));
    const int cy = static_cast<int>(std::floor(y));
    float nearest = 4.0f;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
        {
            const uint32_t hx = static_cast<uint32_t>(Wrap(cx + dx, cells));
            const uint32_t hy = static_cast<uint32_t>(Wrap(cy + dy, cells));
            // The hash uses the wrapped cell but the position the unwrapped one, so a point across
            // the border lies next to the pixel rather than a whole image away.
            const float px = static_cast<float>(cx + dx) + Unit(Hash(hx, hy, seed));
            const float py = static_cast<float>(cy + dy) + Unit(Hash(hx, hy, seed ^ 0x5BD1E995u));
            nearest = std::min(nearest, (px - x) * (px - x) + (py - y) * (py - y));
        }
    return Clamp01(std::sqrt(nearest));
}

float Tiles(float u, float v, const float* p)
{
    const int columns = CellCount(p[0]);
    const int rows = CellCount(p[1]);
    // Half the mortar goes on each side of a tile: 0.1 leaves 0.05 per edge, and 1 leaves no tile
    // at all.
    const float mortar = Clamp01(p[2]) * 0.5f;
    const float y = v * static_cast<float>(rows);
    const int row = static_cast<int>(std::floor(y));
    // Only the offset's fraction matters; a value that is not finite shifts nothing.
    const float offset = std::isfinite(p[3]) ? p[3] - std::floor(p[3]) : 0.0f;
    const float x = u * static_cast<float>(columns) + ((row & 1) != 0 ? offset : 0.0f);
    const float fx = x - std::floor(x);
    const float fy = y - std::floor(y);
    return fx >= mortar && fx < 1.0f - mortar && fy >= mortar && fy < 1.0f - mortar ? 1.0f : 0.0f;
}

float Sample(const float* image, int width, int height, int x, int y, int channel)
{
    return image[(static_cast<size_t>(Wrap(y, height)) * static_cast<size_t>(width) + static_cast<size_t>(Wrap(x, width))) * 4 + channel];
}
} // namespace

float GradientNoise(float u, float v, int cells, uint32_t seed, int octaves, float persistence)
{
    octaves = std::clamp(octaves, 1, kMaxOctaves);
    float sum = 0.0f;
    float amplitude = 1.0f;
    float total = 0.0f;
    int period = cells;
    // Each octave doubles the period and so still tiles. Octaves finer than kMaxCells are dropped:
    // 2048 cells get two at most. Dividing by total makes up for the dropped ones.
    for (int octave = 0; octave < octaves && period <= kMaxCells; ++octave)
    {
        sum += amplitude * LatticeNoise(u * static_cast<float>(period), v * static_cast<float>(period), period, seed + static_cast<uint32_t>(octave));
        total += amplitude;
        amplitude *= persistence;
        period *= 2;
    }
    // Two-dimensional gradient noise stays within about +-0.71 of zero.
    return Clamp01(0.5f + 0.7f * sum / std::max(total, 1.0e-6f));
}

// Maps p[0]..p[1] to p[3]..p[4] with gamma p[2]; either range may run backwards. With 0.2, 0.6, 2,
// 0, 1, a value of 0.4 gives t = 0.5 and then about 0.707. Equal input ends make a step at p[0],
// and a gamma of 0 or less is ignored.
float ApplyLevels(float value, const float p[kNodeParameterCount])
{
    const float range = p[1] - p[0];
    float t = range != 0.0f ? Clamp01((value - p[0]) / range) : (value >= p[0] ? 1.0f : 0.0f);
    if (p[2] > 0.0f && p[2] != 1.0f)
        t = std::pow(t, 1.0f / p[2]);
    return p[3] + t * (p[4] - p[3]);
}

void EvaluateNodeRows(const NodeRows& node, int rowBegin, int rowEnd, float* out)
{
    const float* p = node.parameters;
    const int width = node.width;
    const int height = node.height;
    const float invWidth = 1.0f / static_cast<float>(width);
    const float invHeight = 1.0f / static_cast<float>(height);
    for (int y = rowBegin; y < rowEnd; ++y)
    {
        const float v = (static_cast<float>(y) + 0.5f) * invHeight;
        float* row = out + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
        for (int x = 0; x < width; ++x)
        {
            const float u = (static_cast<float>(x) + 0.5f) * invWidth;
            float* pixel = row + static_cast<size_t>(x) * 4;
            const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
            // Negative means the case wrote the pixel itself; the grey patterns end in a clamped
            // or 0/1 value, so they never collide with it.
            float grey = -1.0f;
            switch (node.kind)
            {
            case NodeKind::Constant:
                for (int c = 0; c < 4; ++c)
                    pixel[c] = p[c];
                break;
            case NodeKind::Noise:
                grey = GradientNoise(u, v, CellCount(p[0]), Seed(p[1], node.randomSeed), static_cast<int>(std::lround(p[2])), p[3]);
                break;
            case NodeKind::Cellular: grey = Cellular(u, v, CellCount(p[0]), Seed(p[1], node.randomSeed)); break;
            case NodeKind::LinearGradient:
            {
                const float c = std::cos(p[0] * kTurn);
                const float s = std::sin(p[0] * kTurn);
                // The gradient's extent over the unit square in this direction, so it reaches 0
                // and 1 just at the outermost corners: an eighth of a turn gives 1.414.
                const float reach = std::max(std::fabs(c) + std::fabs(s), 1.0e-6f);
                grey = Clamp01(0.5f + ((u - 0.5f) * c + (v - 0.5f) * s) / reach);
                break;
            }
            case NodeKind::RadialGradient:
            {
                const float radius = std::max(p[2], 1.0e-6f);
                grey = Clamp01(1.0f - std::sqrt((u - p[0]) * (u - p[0]) + (v - p[1]) * (v - p[1])) / radius);
                break;
            }
            case NodeKind::Tiles: grey = Tiles(u, v, p); break;
            case NodeKind::Blend:
            {
                const float* a = node.sources[0] + at;
                const float* b = node.sources[1] + at;
                const float opacity = Clamp01(p[1]);
                const int mode = static_cast<int>(std::lround(p[0]));
                // The mask is the first channel of the optional third source; without one, masked
                // blending acts like the plain blend.
                const float mask = mode == kBlendMasked && node.sources[2] != nullptr ? node.sources[2][at] : 1.0f;
                for (int c = 0; c < 4; ++c)
                {
                    switch (mode)
                    {
                    case kBlendAdd: pixel[c] = Clamp01(a[c] + b[c] * opacity); break;
                    case kBlendMultiply: pixel[c] = a[c] + (a[c] * b[c] - a[c]) * opacity; break;
                    case kBlendMasked: pixel[c] = a[c] + (b[c] - a[c]) * mask * opacity; break;
                    default: pixel[c] = a[c] + (b[c] - a[c]) * opacity; break;
                    }
                }
                break;
            }
            case NodeKind::Levels:
            {
                const float* a = node.sources[0] + at;
                for (int c = 0; c < 3; ++c)
                    pixel[c] = ApplyLevels(a[c], p);
                pixel[3] = a[3];
                break;
            }
            case NodeKind::HeightToNormal:
            {
                const float* h = node.sources[0];
                // Neighbours wrap around the edges, so the normals tile with the height. A
                // difference of 0.5 at strength 2 gives nx = -1 and, with dy at 0, a red of about
                // 0.146.
                const float dx = Sample(h, width, height, x + 1, y, 0) - Sample(h, width, height, x - 1, y, 0);
                const float dy = Sample(h, width, height, x, y + 1, 0) - Sample(h, width, height, x, y - 1, 0);
                const float nx = -dx * p[0];
                const float ny = -dy * p[0];
                const float length = std::sqrt(nx * nx + ny * ny + 1.0f);
                pixel[0] = 0.5f + 0.5f * nx / length;
                pixel[1] = 0.5f + 0.5f * ny / length;
                pixel[2] = 0.5f + 0.5f / length;
                pixel[3] = 1.0f;
                break;
            }
            case NodeKind::ImageInput:
            {
                const ImageValue* image = node.image;
                if (image == nullptr || image->rgba == nullptr || image->width <= 0 || image->height <= 0)
                {
                    pixel[0] = pixel[1] = pixel[2] = 0.0f;
                    pixel[3] = 1.0f;
                    break;
                }
                // Nearest pixel, widened to 64 bits so the product cannot overflow: column 5 of 8
                // over an image 4 wide reads column 2.
                const int sx = static_cast<int>(static_cast<int64_t>(x) * image->width / width);
                const int sy = static_cast<int>(static_cast<int64_t>(y) * image->height / height);
                const uint8_t* texel = image->rgba + (static_cast<size_t>(sy) * static_cast<size_t>(image->width) + static_cast<size_t>(sx)) * 4;
                for (int c = 0; c < 4; ++c)
                    pixel[c] = static_cast<float>(texel[c]) * (1.0f / 255.0f);
                break;
            }
            case NodeKind::ChannelShuffle:
                for (int c = 0; c < 4; ++c)
                {
                    // 0-3 pick from the first source and 4-7 from the second, so 6 is the second's
                    // channel 2. Any other choice but 9 gives 0, as does a missing source.
                    const int choice = static_cast<int>(std::lround(p[c]));
                    const float* source = choice < 4 ? node.sources[0] : choice < kShuffleZero ? node.sources[1] : nullptr;
                    pixel[c] = choice == kShuffleOne ? 1.0f : source != nullptr && choice >= 0 ? source[at + static_cast<size_t>(choice & 3)] : 0.0f;
                }
                break;
            }
            if (grey >= 0.0f)
            {
                pixel[0] = pixel[1] = pixel[2] = grey;
                pixel[3] = 1.0f;
            }
        }
    }
}
} // namespace ProcKit
