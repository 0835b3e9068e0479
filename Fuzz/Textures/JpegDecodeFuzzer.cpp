// JPEG data from arbitrary bytes through the engine's JPEG decoder (see ImageDecodeCommon.h).
#include "Fuzz/Textures/ImageDecodeCommon.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitializeImageFuzzer(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const TextureFormat kFormats[] = {kTexFormatRGB24, kTexFormatRGBA32, kTexFormatARGB32, kTexFormatBGR24, kTexFormatBGRA32};
    FuzzImageDecoder<JpegDecoder>(data, size, kFormats, 5, 4);
    return 0;
}
