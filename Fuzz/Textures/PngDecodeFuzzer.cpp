// PNG data from arbitrary bytes through the engine's PNG decoder (see ImageDecodeCommon.h).
#include "Fuzz/Textures/ImageDecodeCommon.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitializeImageFuzzer(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const TextureFormat kFormats[] = {kTexFormatRGBA32, kTexFormatARGB32, kTexFormatBGRA32, kTexFormatRGB24};
    FuzzImageDecoder<PngDecoder>(data, size, kFormats, 4, 4);
    return 0;
}
