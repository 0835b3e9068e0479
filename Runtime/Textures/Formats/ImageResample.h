#pragma once

class ImageView;

// Mode-3 blits: filtered resampling of whole images.

// Picks the working format for the pair, converts into it where needed (mode-0 blits through
// temporary owned images), resamples, and converts out. Writes nothing when no working format fits.
void BlitResampledThroughWorkingFormat(const ImageView& source, const ImageView& destination);
// The working format of a mode-3 blit between the two formats; 0 when none fits.
int ChooseResampleWorkingFormat(int sourceFormat, int destinationFormat);

// Resamples source into destination, both of the same format: a separable filter over the whole
// image with clamped edges, values taken as premultiplied and linear. Per axis: a Mitchell-Netravali
// kernel (B = C = 1/3) when shrinking, the cubic B-spline otherwise; high-dynamic-range formats
// shrink with a non-negative Mitchell variant instead, so no lobe turns a bright texel negative.
// 8-bit formats go through the resize library; float formats through our own resampler, which
// takes the extra kernel. Formats without a resampling entry leave the destination as it was.
void BlitResampled(const ImageView& source, const ImageView& destination);

// The non-negative kernel of high-dynamic-range shrinking: (M(x) + 2/27) x 27/35 for |x| < 2, else 0.
float NonNegativeMitchellKernel(float x);
