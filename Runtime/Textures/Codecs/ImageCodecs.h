#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Textures/Formats/TextureFormat.h"

class ImageView;
class Texture2D;

// PNG (libpng) and JPEG (libjpeg-turbo) reading into textures and writing of images. Library errors
// never leave the codec: they mark the decoder failed or make the encoder answer false.

// Pulls up to count bytes into buffer; answers how many arrived.
using ImageReadFunction = size_t (*)(void* user, uint8_t* buffer, size_t count);

// A byte range consumed front to back: the default source.
struct MemoryImageSource
{
    const uint8_t* data = nullptr;
    size_t size = 0;
    static size_t Read(void* user, uint8_t* buffer, size_t count);
};

class ImageDecoder
{
public:
    virtual ~ImageDecoder() = default;
    // Stores the source and reads the header.
    void SetSource(void* user, ImageReadFunction read);
    void SetMemorySource(const uint8_t* data, size_t size);
    virtual void ReadHeader() = 0;
    // Writes height rows of width pixels rowBytes apart (the last row first with flipVertically);
    // false for an unsupported format, a too small row or any library error.
    virtual bool Decode(uint8_t* destination, int rowBytes, bool flipVertically, TextureFormat format) = 0;

    bool IsFailed() const { return m_Failed; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }

protected:
    void Fail();

    bool m_Failed = false;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    void* m_User = nullptr;
    ImageReadFunction m_Read = nullptr;
    MemoryImageSource m_Memory;
};

class PngDecoder : public ImageDecoder
{
public:
    ~PngDecoder() override;
    void ReadHeader() override;
    bool Decode(uint8_t* destination, int rowBytes, bool flipVertically, TextureFormat format) override;
    void SetStrictCRC(bool strict) { m_StrictCRC = strict; }

private:
    void ReleaseLibraryState();
    void* m_Png = nullptr;
    void* m_Info = nullptr;
    bool m_StrictCRC = false;
    struct
    {
        void* first;
        ImageReadFunction second;
    } m_SourcePair{};
};

class JpegDecoder : public ImageDecoder
{
public:
    ~JpegDecoder() override;
    void ReadHeader() override;
    bool Decode(uint8_t* destination, int rowBytes, bool flipVertically, TextureFormat format) override;

private:
    void ReleaseLibraryState();
    friend struct JpegSourceAccess;

public:
    struct State;

private:
    State* m_State = nullptr;
};

// Decodes PNG (format ARGB32) or JPEG (RGB24) data into texture; data that neither decodes gives the
// 8 x 8 error picture (a red question mark) and still answers true. False only when the texture
// cannot be initialised.
bool LoadImageIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool compress, bool markNonReadable);
// The same, then Apply (mip maps rebuilt).
bool LoadImageIntoTextureAndApply(Texture2D& texture, const uint8_t* data, size_t size, bool compress, bool markNonReadable);

bool EncodeImageToPNG(const ImageView& image, dynamic_array<uint8_t>& out);
bool EncodeImageToPNGFile(const ImageView& image, const core::string& path);
bool EncodeImageToJPG(const ImageView& image, dynamic_array<uint8_t>& out, int quality);
// The library calls; pixel rows are written last row first (the file's first row is the top).
bool WritePNG(const uint8_t* pixels, int width, int height, int rowBytes, int channels, dynamic_array<uint8_t>& sink);
bool WriteJPEG(const uint8_t* pixels, int width, int height, int rowBytes, int quality, dynamic_array<uint8_t>& sink);

// Texture2D's EncodeToPNG / EncodeToJPG: level 0 of the texture (decoded when compressed); errors
// are logged ("Failed to encode to PNG").
bool EncodeTextureToPNG(const Texture2D& texture, dynamic_array<uint8_t>& out);
bool EncodeTextureToJPG(const Texture2D& texture, dynamic_array<uint8_t>& out, int quality);
