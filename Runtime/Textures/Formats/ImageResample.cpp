/*
 * Resamples whole images for mode-3 blits in up to three stages: convert the source into a working
 * format, filter there, convert the result out. BlitResampledThroughWorkingFormat runs the stages
 * and skips a conversion when that side already has the working format. BlitResampled does the
 * filtering: 8-bit samples go to the resize library, float samples to ResampleFloat, which builds
 * one AxisFilter per axis and runs a horizontal pass, then a vertical one. A refusal, such as a
 * format without a layout, is a silent return.
 */
#include "Runtime/Textures/Formats/ImageResample.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Textures/Formats/ImageBlit.h"
#include "Runtime/Textures/Formats/ImageView.h"

// The resize library's scratch memory comes from the temporary allocator.
#define STBIR_MALLOC(size, context) ((void)(context), MemAlloc((size), 16, MemoryLabel::TempAlloc, kAllocateOptionNone, "", __LINE__))
// The allocator and implementation macros have to stand before the include below, since the
// library reads them at the point of inclusion.
#define STBIR_FREE(pointer, context) ((void)(context), MemFree((pointer), MemoryLabel::TempAlloc))
#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#pragma GCC diagnostic ignored "-Wpedantic"
#include <stb/stb_image_resize.h>
#pragma GCC diagnostic pop

namespace
{
// alphaChannel matters to the 8-bit path only; ResampleFloat filters alpha like any other channel.
struct ResampleLayout
{
    int channels;
    int alphaChannel; // -1 none
    bool isFloat;
};

// Channel order is irrelevant to the filter, so RGB and BGR share an entry; only the position of
// alpha in memory differs. On false the layout stays unset and must not be read.
bool GetResampleLayout(TextureFormat format, ResampleLayout& layout)
{
    switch (format)
    {
        case kTexFormatAlpha8: layout = {1, 0, false}; return true;
        case kTexFormatRGB24:
        case kTexFormatBGR24: layout = {3, -1, false}; return true;
        case kTexFormatRGBA32:
        case kTexFormatBGRA32: layout = {4, 3, false}; return true;
        case kTexFormatARGB32: layout = {4, 0, false}; return true;
        case kTexFormatARGBFloat: layout = {4, 0, true}; return true;
        case kTexFormatRGBAFloat: layout = {4, 3, true}; return true;
        case kTexFormatRGBFloat: layout = {3, -1, true}; return true;
        default: return false;
    }
}

// ---- Our separable resampler (float samples) ------------------------------------------------

double Mitchell(double x)
{
    // B = C = 1/3.
    x = std::fabs(x);
    if (x < 1.0)
        return (16.0 + x * x * (21.0 * x - 36.0)) / 18.0;
    // This outer piece is negative between x = 8/7 and 2, reaching about -0.036 at x = 10/7. Both
    // pieces give 1/18 at x = 1, so the curve has no step there.
    if (x < 2.0)
        return (32.0 + x * (-60.0 + x * (36.0 - 7.0 * x))) / 18.0;
    return 0.0;
}

// Never negative, but not interpolating: at distances -1, 0 and 1 it gives 1/6, 4/6 and 1/6, so it
// smooths even when an axis keeps its size.
float CubicBSpline(float x)
{
    x = std::fabs(x);
    if (x < 1.0f)
        return (4.0f + x * x * (3.0f * x - 6.0f)) / 6.0f;
    if (x < 2.0f)
        return (8.0f + x * (-12.0f + x * (6.0f - x))) / 6.0f;
    return 0.0f;
}

// The contributions of source samples to one destination sample of one axis.
struct AxisContributions
{
    // May be negative, and first + count may pass the end of the source; readers put each index
    // through AxisFilter::Clamp.
    int first = 0;
    int count = 0;
    int weightOffset = 0;
};

// Weights for every destination sample: kernel evaluated in destination units when shrinking (its
// support widened by the ratio), in source units otherwise; edges clamp; weights sum to 1.
class AxisFilter
{
public:
    AxisFilter(int sourceSize, int destinationSize)
    {
        const bool shrinking = destinationSize < sourceSize;
        const double scale = double(destinationSize) / double(sourceSize);
        // Half-width of the kernel in source samples. Shrinking 8 to 4 gives scale 0.5 and support
        // 4; enlarging keeps 2.
        const double support = shrinking ? 2.0 / scale : 2.0;
        const int maxTaps = static_cast<int>(std::ceil(support * 2.0)) + 2;
        m_Contributions = Allocate<AxisContributions>(static_cast<size_t>(destinationSize));
        // Every destination sample gets maxTaps slots, used or not, so its weights start at i *
        // maxTaps.
        m_Weights = Allocate<float>(static_cast<size_t>(destinationSize) * static_cast<size_t>(maxTaps));
        if (m_Contributions == nullptr || m_Weights == nullptr)
            return;
        for (int i = 0; i < destinationSize; ++i)
        {
            // Maps pixel centres, not corners. For 8 to 4, sample 0 is centred at 0.5 / 0.5 - 0.5
            // = 0.5, midway between source samples 0 and 1.
            const double center = (i + 0.5) / scale - 0.5;
            // Takes the samples strictly inside the support, as both kernels are zero at distance
            // 2. With centre 0.5 and support 4 that is -3 to 4, eight taps.
            int first = static_cast<int>(std::floor(center - support)) + 1;
            int last = static_cast<int>(std::ceil(center + support)) - 1;
            if (last - first + 1 > maxTaps)
                last = first + maxTaps - 1;
            AxisContributions& c = m_Contributions[i];
            c.first = first;
            c.count = last - first + 1;
            c.weightOffset = i * maxTaps;
            double sum = 0.0;
            for (int k = 0; k < c.count; ++k)
            {
                const double distance = double(first + k) - center;
                // Multiplying by scale brings the distance into destination units: 3.5 source
                // samples at scale 0.5 become 1.75, still inside the kernel.
                const float w = shrinking ? NonNegativeMitchellKernel(static_cast<float>(distance * scale))
                                          : CubicBSpline(static_cast<float>(distance));
                m_Weights[c.weightOffset + k] = w;
                sum += w;
            }
            // Sampled kernel values rarely add up to exactly 1, so dividing by their sum keeps a
            // flat area at its own value.
            const float normalise = sum != 0.0 ? static_cast<float>(1.0 / sum) : 0.0f;
            for (int k = 0; k < c.count; ++k)
                m_Weights[c.weightOffset + k] *= normalise;
        }
        m_SourceSize = sourceSize;
        // Set last, so a failed allocation leaves the filter invalid while the destructor still
        // frees whichever array was obtained.
        m_Valid = true;
    }
    ~AxisFilter()
    {
        if (m_Weights != nullptr)
            MemFree(m_Weights, MemoryLabel::TempAlloc);
        if (m_Contributions != nullptr)
            MemFree(m_Contributions, MemoryLabel::TempAlloc);
    }
    // A copy would hold the same two arrays and free them a second time.
    AxisFilter(const AxisFilter&) = delete;
    AxisFilter& operator=(const AxisFilter&) = delete;

    bool IsValid() const { return m_Valid; }
    const AxisContributions& At(int i) const { return m_Contributions[i]; }
    float Weight(const AxisContributions& c, int k) const { return m_Weights[c.weightOffset + k]; }
    // Repeats the edge sample: taps -3 to -1 all read sample 0, which thereby collects their
    // weights too.
    int Clamp(int index) const { return index < 0 ? 0 : (index >= m_SourceSize ? m_SourceSize - 1 : index); }

private:
    template <class T>
    static T* Allocate(size_t count)
    {
        return static_cast<T*>(MemAlloc(count * sizeof(T), 16, MemoryLabel::TempAlloc, kAllocateOptionNone, "", __LINE__));
    }

    AxisContributions* m_Contributions = nullptr;
    float* m_Weights = nullptr;
    int m_SourceSize = 0;
    bool m_Valid = false;
};

// Copies the bytes because a uint8_t pointer carries no promise of float alignment.
float LoadFloat(const uint8_t* p)
{
    float value;
    std::memcpy(&value, p, 4);
    return value;
}

// Filters each channel on its own. The horizontal pass has finished reading the source before the
// vertical pass writes the first destination row.
void ResampleFloat(const ImageView& source, const ImageView& destination, int channels)
{
    const int sw = source.GetWidth(), sh = source.GetHeight();
    const int dw = destination.GetWidth(), dh = destination.GetHeight();
    // Horizontal pass into a dw x sh scratch image, then the vertical pass into the destination.
    const size_t scratchFloats = static_cast<size_t>(dw) * static_cast<size_t>(sh) * static_cast<size_t>(channels);
    // Width is already the destination's, height still the source's. Rows are packed without gaps,
    // unlike those of the views, which are reached through GetRowPtr.
    float* scratch = static_cast<float*>(MemAlloc(scratchFloats * sizeof(float), 16, MemoryLabel::TempAlloc, kAllocateOptionNone, "", __LINE__));
    if (scratch == nullptr)
        return;
    {
        // The enclosing braces end this filter's lifetime, releasing its arrays before the
        // vertical filter allocates its own.
        AxisFilter horizontal(sw, dw);
        if (horizontal.IsValid())
        {
            for (int y = 0; y < sh; ++y)
            {
                const uint8_t* row = source.GetRowPtr(y);
                float* out = scratch + static_cast<size_t>(y) * dw * channels;
                for (int x = 0; x < dw; ++x)
                {
                    const AxisContributions& c = horizontal.At(x);
                    for (int ch = 0; ch < channels; ++ch)
                    {
                        float sum = 0.0f;
                        for (int k = 0; k < c.count; ++k)
                            sum += horizontal.Weight(c, k) * LoadFloat(row + (static_cast<size_t>(horizontal.Clamp(c.first + k)) * channels + ch) * 4);
                        out[x * channels + ch] = sum;
                    }
                }
            }
        }
    }
    {
        AxisFilter vertical(sh, dh);
        if (vertical.IsValid())
        {
            for (int y = 0; y < dh; ++y)
            {
                const AxisContributions& c = vertical.At(y);
                uint8_t* out = destination.GetRowPtr(y);
                // Channels need no separate loop here: x counts floats, and the same float of
                // another scratch row belongs to the same pixel column and channel.
                for (int x = 0; x < dw * channels; ++x)
                {
                    float sum = 0.0f;
                    for (int k = 0; k < c.count; ++k)
                        sum += vertical.Weight(c, k) * scratch[static_cast<size_t>(vertical.Clamp(c.first + k)) * dw * channels + x];
                    std::memcpy(out + static_cast<size_t>(x) * 4, &sum, 4);
                }
            }
        }
    }
    MemFree(scratch, MemoryLabel::TempAlloc);
}
} // namespace

float NonNegativeMitchellKernel(float x)
{
    // Adding 2/27 lifts the kernel above its lowest value of about -0.036, and 27/35 restores unit
    // area, since the lift adds 4 x 2/27 over the width of 4. The centre becomes 26/35, and the
    // value drops from about 2/35 to 0 at |x| = 2.
    const double ax = std::fabs(double(x));
    if (ax >= 2.0)
        return 0.0f;
    return static_cast<float>((Mitchell(ax) + 2.0 / 27.0) * 27.0 / 35.0);
}

void BlitResampled(const ImageView& source, const ImageView& destination)
{
    // Equal formats are required because one layout describes both images; converting is the
    // caller's job.
    if (!source.HasData() || !destination.HasData() || source.GetFormat() != destination.GetFormat())
        return;
    ResampleLayout layout;
    if (!GetResampleLayout(source.GetFormat(), layout))
        return;
    if (layout.isFloat)
    {
        ResampleFloat(source, destination, layout.channels);
        return;
    }
    // The filter is chosen per axis, so an image made narrower but taller uses Mitchell across and
    // the B-spline down.
    const stbir_filter horizontal = destination.GetWidth() < source.GetWidth() ? STBIR_FILTER_MITCHELL : STBIR_FILTER_CUBICBSPLINE;
    const stbir_filter vertical = destination.GetHeight() < source.GetHeight() ? STBIR_FILTER_MITCHELL : STBIR_FILTER_CUBICBSPLINE;
    // The premultiplied flag stops the library from weighting colours by alpha itself, and the
    // linear colour space makes it filter the stored values without an sRGB conversion.
    stbir_resize(source.GetData(), source.GetWidth(), source.GetHeight(), source.GetRowBytes(), destination.GetData(),
                 destination.GetWidth(), destination.GetHeight(), destination.GetRowBytes(), STBIR_TYPE_UINT8, layout.channels,
                 layout.alphaChannel < 0 ? STBIR_ALPHA_CHANNEL_NONE : layout.alphaChannel, STBIR_FLAG_ALPHA_PREMULTIPLIED,
                 STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, horizontal, vertical, STBIR_COLORSPACE_LINEAR, nullptr);
}

int ChooseResampleWorkingFormat(int sourceFormat, int destinationFormat)
{
    static constexpr int kWorkingFormats[] = {1, 3, 8, 4, 14, 5, 23, 6, 20};
    // A source with alpha must not pass through a destination format lacking it, or alpha would be
    // gone before filtering.
    const bool destinationAllowed = !HasAlphaTextureFormat(sourceFormat) || HasAlphaTextureFormat(destinationFormat);
    // Table order decides when both formats are listed. For source 8 and destination 3 the answer
    // is 3 if the destination is allowed, otherwise 8.
    for (int format : kWorkingFormats)
    {
        if (format == sourceFormat || (destinationAllowed && format == destinationFormat))
            return format;
    }
    // Reached when the table gave no match. The 4444 tests come before RGB565, so a 4444 and 565
    // pair works in a format with alpha.
    if (sourceFormat == kTexFormatARGB4444 || destinationFormat == kTexFormatARGB4444)
        return kTexFormatARGB32;
    if (sourceFormat == kTexFormatRGBA4444 || destinationFormat == kTexFormatRGBA4444)
        return kTexFormatRGBA32;
    if (sourceFormat == kTexFormatRGB565 || destinationFormat == kTexFormatRGB565)
        return kTexFormatRGB24;
    return 0;
}

void BlitResampledThroughWorkingFormat(const ImageView& source, const ImageView& destination)
{
    const int working = ChooseResampleWorkingFormat(source.GetFormat(), destination.GetFormat());
    // Both conversions are checked before any pixel is touched, so an impossible way out doesn't
    // cost a resample.
    if (working == 0 || !CanConvertPixels(source.GetFormat(), working) || !CanConvertPixels(working, destination.GetFormat()))
        return;
    const bool sourceInWorking = source.GetFormat() == working;
    const bool destinationInWorking = destination.GetFormat() == working;
    if (sourceInWorking && destinationInWorking)
    {
        BlitResampled(source, destination);
        return;
    }
    if (sourceInWorking)
    {
        OwnedImage resampled(destination.GetWidth(), destination.GetHeight(), working);
        BlitResampled(source, resampled);
        // Blit is not const, so it is called on a copy of the view, which addresses the same
        // pixels. Sizes are equal here, leaving only the format to convert.
        ImageView(destination).Blit(resampled, kImageBlitCopy);
        return;
    }
    // If a temporary image gets no storage it has no data, and the later BlitResampled and Blit
    // calls return without writing.
    OwnedImage converted(source.GetWidth(), source.GetHeight(), working);
    converted.Blit(source, kImageBlitCopy);
    if (destinationInWorking)
    {
        BlitResampled(converted, destination);
        return;
    }
    OwnedImage resampled(destination.GetWidth(), destination.GetHeight(), working);
    BlitResampled(converted, resampled);
    ImageView(destination).Blit(resampled, kImageBlitCopy);
}
