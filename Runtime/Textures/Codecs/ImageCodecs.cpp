/*
 * Reads PNG and JPEG data into textures and writes images as PNG or JPEG, through libpng and
 * libjpeg. Reading has two stages: giving a decoder its source parses the header and yields the
 * size, then a single Decode pulls the rest from that source and releases the library state. Every
 * library call that may raise an error during reading or writing runs inside a small guarded
 * function, where the error handler jumps back to a setjmp and becomes a false result. Loading
 * picks the decoder from the first byte and paints a fixed picture if decoding fails. Encoding
 * converts to RGB24 or RGBA32 when needed and appends the file to a growable byte array.
 */
#include "Runtime/Textures/Codecs/ImageCodecs.h"

// jpeglib.h needs size_t and FILE declared first.
#include <cstdio>
#include <csetjmp>
#include <cstring>
#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

#include <algorithm>

#include "Runtime/FileSystem/Files/FileContents.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Textures/Formats/ImageView.h"
#include "Runtime/Textures/Formats/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Largest edge the decoders accept: the texture limit.
constexpr uint32_t kMaxImageEdge = Texture2D::kMaxTextureSize;

// Appends to a growable byte array: capacity grows to the larger of the need and 1.5 x.
void AppendToSink(dynamic_array<uint8_t>& sink, const void* bytes, size_t count)
{
    // With 90 bytes stored, a capacity of 100 and 20 more arriving, needed is 110 and the reserve
    // asks for max(110, 150) = 150. The growth by half keeps a long run of small library writes
    // from reallocating on each call.
    const size_t needed = sink.size() + count;
    if (needed > sink.capacity())
        sink.reserve(std::max(needed, sink.capacity() + sink.capacity() / 2));
    const size_t start = sink.size();
    sink.resize_uninitialized(needed);
    std::memcpy(sink.data() + start, bytes, count);
}
} // namespace

size_t MemoryImageSource::Read(void* user, uint8_t* buffer, size_t count)
{
    // The range itself is the cursor, so the object is used up by reading. With 10 bytes left, a
    // request for 16 returns 10, and later requests return 0; a short count is how the callers
    // recognise the end of the data.
    auto* source = static_cast<MemoryImageSource*>(user);
    const size_t n = std::min(count, source->size);
    if (n > 0)
        std::memcpy(buffer, source->data, n);
    source->data += n;
    source->size -= n;
    return n;
}

void ImageDecoder::SetSource(void* user, ImageReadFunction read)
{
    // The source has to be stored before ReadHeader, which already pulls bytes through it. The
    // failed flag is not cleared here, and both decoders' ReadHeader return at once when it is
    // set, so a decoder that has failed stays failed.
    m_User = user;
    m_Read = read;
    ReadHeader();
}

void ImageDecoder::SetMemorySource(const uint8_t* data, size_t size)
{
    // The user pointer refers to a member of this decoder, so the decoder must stay at the same
    // address until Decode is done. The bytes are not copied either: the caller keeps them alive
    // until then.
    m_Memory.data = data;
    m_Memory.size = size;
    SetSource(&m_Memory, &MemoryImageSource::Read);
}

void ImageDecoder::Fail()
{
    // Clearing the size along with setting the flag means that a failed decoder never reports the
    // dimensions of a picture it cannot deliver.
    m_Failed = true;
    m_Width = m_Height = 0;
}

// ---- PNG ------------------------------------------------------------------------------------------

namespace
{
// libpng requires that its error handler does not return. The jump lands in the guarded function
// whose setjmp ran last, so libpng calls that can raise an error belong inside such a function.
void PngError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

void PngRead(png_structp png, png_bytep buffer, size_t count)
{
    // This local struct must keep the same member order and types as the decoder's m_SourcePair,
    // because the pointer registered with libpng is the address of that member.
    struct Source { void* first; ImageReadFunction second; };
    auto* decoder = static_cast<Source*>(png_get_io_ptr(png));
    // libpng asks for exact byte counts, so a short read means the data ended too early and is
    // raised as an error, which does not return here.
    if (decoder->second(decoder->first, buffer, count) != count)
        png_error(png, "Read Error");
}

// The parts of a PNG read that may long-jump: no object with a destructor lives here.
bool PngReadHeaderGuarded(png_structp png, png_infop info, uint32_t& width, uint32_t& height)
{
    // setjmp gives 0 on the direct call and the work goes on; after a library error control comes
    // back here with 1, and the function reports false. The jump buffer is valid only while this
    // function is active, so each guarded function sets its own.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    return true;
}

bool PngDecodeGuarded(png_structp png, png_infop info, uint8_t* destination, int rowBytes, bool flip, TextureFormat format, bool strict,
                      uint32_t height)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    const int colorType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    const bool hasTRNS = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    const bool hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || hasTRNS;
    // Only the three layouts of 4 bytes a pixel are accepted. An image without alpha gets an
    // opaque 0xFF byte, placed after the colour for RGBA32 and BGRA32 and before it for ARGB32. An
    // image with alpha, for ARGB32, has its alpha moved to the front instead. Transparency from a
    // tRNS chunk counts as alpha, since it is expanded to a full channel below.
    switch (format)
    {
        case kTexFormatRGBA32:
            if (!hasAlpha)
                png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
            break;
        case kTexFormatARGB32:
            if (!hasAlpha)
                png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
            else
                png_set_swap_alpha(png);
            break;
        case kTexFormatBGRA32:
            png_set_bgr(png);
            if (!hasAlpha)
                png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
            break;
        default:
            return false;
    }
    // The requests from here on bring every PNG kind to 8 bits a channel with red, green and blue
    // present: 16-bit samples are cut to 8, packed small samples are spread to bytes, and palette
    // and grey images become RGB. libpng applies them in its own fixed order, not in the order of
    // these calls.
    png_set_strip_16(png);
    png_set_packing(png);
    // Without strict checking, a chunk with a wrong checksum is used without a warning; with it,
    // libpng's default handling of checksum errors stays in force.
    if (!strict)
        png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (hasTRNS)
        png_set_tRNS_to_alpha(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    double fileGamma = 0.0;
    // Gamma correction is asked for only when the file has a gAMA chunk; other images keep their
    // sample values.
    if (png_get_gAMA(png, info, &fileGamma))
        png_set_gamma(png, 2.0, fileGamma);
    // This call has to come before png_read_update_info, which fixes the transformations and makes
    // the row size and channel count queried next describe the converted rows.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The transformed row must fit the destination's row: 4 bytes a pixel.
    if (png_get_rowbytes(png, info) > static_cast<size_t>(rowBytes) || png_get_channels(png, info) != 4)
        return false;
    // An interlaced image takes 7 passes, any other takes 1. Each pass goes over all rows and must
    // be given the same row memory again, because libpng merges the new pixels into those of the
    // earlier passes. With flip and a height of 4, file row 0 goes to destination row 3 and file
    // row 3 to row 0.
    for (int pass = 0; pass < passes; ++pass)
        for (uint32_t i = 0; i < height; ++i)
        {
            const size_t row = flip ? height - 1 - i : i;
            png_read_row(png, destination + static_cast<size_t>(rowBytes) * row, nullptr);
        }
    // Reads the chunks after the pixel data. An error here still makes the decode fail, although
    // all rows have already been written to the destination.
    png_read_end(png, nullptr);
    return true;
}
} // namespace

PngDecoder::~PngDecoder() { ReleaseLibraryState(); }

void PngDecoder::ReleaseLibraryState()
{
    // Called from the destructor, from the failure paths and after Decode, so it has to cope with
    // being called again: the pointers are cleared, and the info struct is passed on only if it
    // was created.
    if (m_Png != nullptr)
    {
        png_structp png = static_cast<png_structp>(m_Png);
        png_infop info = static_cast<png_infop>(m_Info);
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
    m_Png = m_Info = nullptr;
}

void PngDecoder::ReadHeader()
{
    if (m_Failed)
        return;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    m_Png = png;
    m_Info = info;
    if (png == nullptr || info == nullptr)
    {
        ReleaseLibraryState();
        Fail();
        return;
    }
    // Both limits are set before any data is read. Larger images are rejected while the header is
    // parsed, and no single chunk can make libpng allocate more than 64 MiB (64 x 2^20 bytes).
    png_set_user_limits(png, kMaxImageEdge, kMaxImageEdge);
    png_set_chunk_malloc_max(png, 64u << 20);
    // The pair is a member and not a local because libpng keeps its address and reads through it
    // again during Decode, long after this method has returned.
    m_SourcePair.first = m_User;
    m_SourcePair.second = m_Read;
    png_set_read_fn(png, &m_SourcePair, PngRead);
    uint32_t width = 0, height = 0;
    if (!PngReadHeaderGuarded(png, info, width, height) || width == 0 || height == 0 || width > kMaxImageEdge || height > kMaxImageEdge)
    {
        ReleaseLibraryState();
        Fail();
        return;
    }
    m_Width = static_cast<int32_t>(width);
    m_Height = static_cast<int32_t>(height);
}

bool PngDecoder::Decode(uint8_t* destination, int rowBytes, bool flipVertically, TextureFormat format)
{
    if (m_Failed || m_Png == nullptr || destination == nullptr)
        return false;
    const bool ok = PngDecodeGuarded(static_cast<png_structp>(m_Png), static_cast<png_infop>(m_Info), destination, rowBytes, flipVertically,
                                     format, m_StrictCRC, static_cast<uint32_t>(m_Height));
    // The library state goes away on success as well as on failure, so a decoder delivers its
    // picture once: a second Decode finds m_Png null and returns false.
    ReleaseLibraryState();
    if (!ok)
        Fail();
    return ok;
}

// ---- JPEG -----------------------------------------------------------------------------------------

namespace
{
constexpr size_t kJpegBufferSize = 65536;

// The library's struct must stay the first member: libjpeg hands back a pointer to it, and
// JpegErrorExit casts that pointer to the whole object to reach the jump buffer.
struct JpegErrorManager
{
    jpeg_error_mgr pub;
    jmp_buf jump;
};

void JpegErrorExit(j_common_ptr info)
{
    // The library's default exit ends the process; this one returns to the decoder.
    longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
}

void JpegOutputMessage(j_common_ptr) {}

// Warnings about damaged data end the decode as errors: a corrupt file must not become a picture
// of made-up pixels. Other warnings (unknown revisions and the like) are ignored.
void JpegEmitMessage(j_common_ptr info, int level)
{
    // libjpeg passes -1 for warnings about the data and 0 or more for trace messages, which are
    // dropped here. The codes listed below leave through JpegErrorExit, which does not return.
    if (level >= 0)
        return;
    switch (info->err->msg_code)
    {
        case JWRN_EXTRANEOUS_DATA:
        case JWRN_HIT_MARKER:
        case JWRN_HUFF_BAD_CODE:
        case JWRN_JPEG_EOF:
        case JWRN_MUST_RESYNC:
        case JWRN_NOT_SEQUENTIAL:
            JpegErrorExit(info);
            break;
        default:
            break;
    }
}
} // namespace

struct JpegDecoder::State
{
    jpeg_decompress_struct info;
    JpegErrorManager error;
    jpeg_source_mgr source;
    JpegDecoder* owner;
    // The two extra bytes make room for the end marker after a short read: the longest one, 65535
    // bytes, grows to 65537 and still fits in 65538.
    uint8_t buffer[kJpegBufferSize + 2];
    // Set only once jpeg_create_decompress has succeeded. ReleaseLibraryState uses it to avoid
    // destroying a decompressor that was never set up.
    bool created;
};

namespace
{
JpegDecoder::State* StateOf(j_decompress_ptr info);

// Nothing to prepare: ReadHeader leaves the source with 0 bytes in its buffer, so the library's
// first access calls Fill.
void JpegInitSource(j_decompress_ptr) {}
void JpegTermSource(j_decompress_ptr) {}
} // namespace

// Reached from the library through the source manager.
struct JpegSourceAccess
{
    static boolean Fill(j_decompress_ptr info);
    static void Skip(j_decompress_ptr info, long count);
};

namespace
{
JpegDecoder::State* StateOf(j_decompress_ptr info)
{
    // The library passes only its own struct to the callbacks; subtracting the member's offset
    // leads back to the State around it, which holds the buffer and the owner. This works only for
    // a decompressor that lives inside a State.
    return reinterpret_cast<JpegDecoder::State*>(reinterpret_cast<uint8_t*>(info) - offsetof(JpegDecoder::State, info));
}
} // namespace

bool JpegHeaderGuarded(JpegDecoder::State* state, int& result)
{
    if (setjmp(state->error.jump))
        return false;
    // Creating the decompressor clears the struct except for the error manager and client data, so
    // err must be set beforehand and src only afterwards.
    jpeg_create_decompress(&state->info);
    state->created = true;
    state->info.src = &state->source;
    result = jpeg_read_header(&state->info, TRUE);
    return true;
}

bool JpegDecodeGuarded(JpegDecoder::State* state, uint8_t* destination, int rowBytes, bool flip, J_COLOR_SPACE space, int components)
{
    if (setjmp(state->error.jump))
        return false;
    j_decompress_ptr info = &state->info;
    // The output layout has to be chosen between reading the header and starting the
    // decompression. If the library has no conversion from the file's colour space to this one, it
    // raises an error and the decode returns false.
    info->out_color_space = space;
    jpeg_start_decompress(info);
    // The row must hold all pixels before anything is written: an RGB24 image 100 pixels wide
    // needs a rowBytes of at least 300.
    if (info->output_components != components || static_cast<size_t>(info->output_width) * components > static_cast<size_t>(rowBytes) ||
        info->output_height == 0)
        return false;
    const JDIMENSION height = info->output_height;
    while (info->output_scanline < height)
    {
        const JDIMENSION line = info->output_scanline;
        JSAMPROW row = destination + static_cast<size_t>(rowBytes) * (flip ? height - 1 - line : line);
        // Asks for one row at a time, so that each can go to its own, possibly flipped, address.
        // The library returns 0 rows only if the source suspends, which Fill never does.
        if (jpeg_read_scanlines(info, &row, 1) != 1)
            return false;
    }
    jpeg_finish_decompress(info);
    return true;
}

JpegDecoder::~JpegDecoder() { ReleaseLibraryState(); }

void JpegDecoder::ReleaseLibraryState()
{
    if (m_State != nullptr)
    {
        if (m_State->created)
            jpeg_destroy_decompress(&m_State->info);
        delete m_State;
    }
    m_State = nullptr;
}

boolean JpegSourceAccess::Fill(j_decompress_ptr info)
{
    JpegDecoder::State* state = StateOf(info);
    JpegDecoder* owner = state->owner;
    size_t n = owner->m_Read(owner->m_User, state->buffer, kJpegBufferSize);
    // A read of exactly 65536 bytes gets no marker, as more may follow. If nothing does, the next
    // call reads 0 bytes and supplies just the 2 marker bytes, so the library always receives data
    // and TRUE.
    if (n < kJpegBufferSize)
    {
        // A short source ends with an end-of-image marker so that a cut file still decodes.
        state->buffer[n++] = 0xFF;
        state->buffer[n++] = JPEG_EOI;
    }
    state->source.next_input_byte = state->buffer;
    state->source.bytes_in_buffer = n;
    return TRUE;
}

void JpegSourceAccess::Skip(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr& source = StateOf(info)->source;
    // The skip may reach past the buffered bytes. With 30 bytes buffered and 100 to skip, the 30
    // are used up, Fill brings new data, and the remaining 70 are taken from that. A skip that
    // ends exactly at the buffer's end leaves 0 bytes, and the library calls Fill itself.
    while (static_cast<size_t>(count) > source.bytes_in_buffer)
    {
        count -= static_cast<long>(source.bytes_in_buffer);
        Fill(info);
    }
    source.next_input_byte += count;
    source.bytes_in_buffer -= static_cast<size_t>(count);
}

void JpegDecoder::ReadHeader()
{
    if (m_Failed)
        return;
    m_State = new State();
    m_State->owner = this;
    m_State->created = false;
    // The error handlers must be in place before JpegHeaderGuarded, because creating the
    // decompressor can already raise an error.
    m_State->info.err = jpeg_std_error(&m_State->error.pub);
    m_State->error.pub.error_exit = JpegErrorExit;
    m_State->error.pub.output_message = JpegOutputMessage;
    m_State->error.pub.emit_message = JpegEmitMessage;
    m_State->source.init_source = JpegInitSource;
    m_State->source.fill_input_buffer = JpegSourceAccess::Fill;
    m_State->source.skip_input_data = JpegSourceAccess::Skip;
    m_State->source.resync_to_restart = jpeg_resync_to_restart;
    m_State->source.term_source = JpegTermSource;
    m_State->source.bytes_in_buffer = 0;
    m_State->source.next_input_byte = nullptr;
    int result = 0;
    if (!JpegHeaderGuarded(m_State, result) || result != JPEG_HEADER_OK || m_State->info.image_height == 0 ||
        m_State->info.image_width == 0 || m_State->info.image_width > kMaxImageEdge || m_State->info.image_height > kMaxImageEdge)
    {
        ReleaseLibraryState();
        Fail();
        return;
    }
    m_Width = static_cast<int32_t>(m_State->info.image_width);
    m_Height = static_cast<int32_t>(m_State->info.image_height);
}

bool JpegDecoder::Decode(uint8_t* destination, int rowBytes, bool flipVertically, TextureFormat format)
{
    if (m_Failed || m_State == nullptr || destination == nullptr)
        return false;
    J_COLOR_SPACE space;
    int components;
    switch (format)
    {
        case kTexFormatRGB24: space = JCS_RGB; components = 3; break;
        case kTexFormatRGBA32: space = JCS_EXT_RGBA; components = 4; break;
        case kTexFormatARGB32: space = JCS_EXT_ARGB; components = 4; break;
        case kTexFormatBGR24: space = JCS_EXT_BGR; components = 3; break;
        case kTexFormatBGRA32: space = JCS_EXT_BGRA; components = 4; break;
        default:
            ReleaseLibraryState();
            // An unsupported format also uses up the decoder: its state is released and it counts
            // as failed, so it cannot be tried again with another format.
            Fail();
            return false;
    }
    const bool ok = JpegDecodeGuarded(m_State, destination, rowBytes, flipVertically, space, components);
    ReleaseLibraryState();
    if (!ok)
        Fail();
    return ok;
}

// ---- Loading into textures -----------------------------------------------------------------------

namespace
{
// The 8 x 8 RGB24 picture of undecodable data, row 0 at the bottom: a red question mark on white.
const char* const kErrorImageRows[8] = {
    "...RR...", // row 0
    "...RR...", "........", "...RR...", "....RR..", ".RR..RR.", ".RR..RR.", "..RRRR..", // rows 1-7
};

bool PrepareTextureForDecode(Texture2D& texture, TextureFormat format, int width, int height, ImageView& out)
{
    // Mip maps are kept if the texture was created with them or has them now. Storage that already
    // matches in size and format is reused; otherwise the texture is initialised anew without a
    // fill, since the decoder writes every pixel of the image.
    const bool mipmaps = (texture.GetCreationFlags() & Texture2D::kMipmapMask) != 0 || texture.HasMipMap();
    const SharedTextureData* data = texture.GetCPUData();
    if (data == nullptr || data->GetWidth() != width || data->GetHeight() != height || data->GetFormat() != format)
        if (!texture.InitTexture(width, height, format, Texture2D::kNoFillMask | (mipmaps ? Texture2D::kMipmapMask : 0), 1, -1, 0))
            return false;
    return texture.GetWritableImageView(out, 0, 0) && out.HasData();
}

bool TryDecode(Texture2D& texture, ImageDecoder& decoder, const uint8_t* data, size_t size, TextureFormat format)
{
    // The header comes first because the texture can be sized only once the dimensions are known.
    // The rows are then decoded flipped, as the texture keeps its bottom row first while the files
    // start at the top.
    decoder.SetMemorySource(data, size);
    if (decoder.IsFailed())
        return false;
    ImageView view;
    if (!PrepareTextureForDecode(texture, format, decoder.GetWidth(), decoder.GetHeight(), view))
        return false;
    return decoder.Decode(view.GetData(), view.GetRowBytes(), true, format);
}
} // namespace

bool LoadImageIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool /*compress*/, bool markNonReadable)
{
    // Comes before any decoding because a texture of matching size and format is written in place.
    texture.UnshareCPUData();
    bool loaded = false;
    if (data != nullptr && size > 0)
    {
        // Only the first byte chooses the decoder: 0xFF begins a JPEG and 0x89 a PNG signature.
        // The libraries check the rest, and any other first byte leads straight to the error
        // picture.
        if (data[0] == 0xFF)
        {
            JpegDecoder decoder;
            loaded = TryDecode(texture, decoder, data, size, kTexFormatRGB24);
        }
        else if (data[0] == 0x89)
        {
            PngDecoder decoder;
            loaded = TryDecode(texture, decoder, data, size, kTexFormatARGB32);
        }
    }
    if (!loaded)
    {
        // Initialising again also replaces whatever a decode that broke off halfway has left in
        // the texture.
        if (!texture.InitTexture(8, 8, kTexFormatRGB24, 0, 1, -1, 0))
            return false;
        ImageView view;
        if (texture.GetWritableImageView(view, 0, 0) && view.HasData())
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                {
                    uint8_t* p = view.GetRowPtr(y) + x * 3;
                    const bool red = kErrorImageRows[y][x] == 'R';
                    p[0] = 255;
                    p[1] = p[2] = red ? 0 : 255;
                }
    }
    // Applies to the error picture too, and comes last because the pixels have to be written
    // through the view first.
    if (markNonReadable)
    {
        texture.SetIsReadable(false);
        texture.MarkNotReloadable();
    }
    return true;
}

bool LoadImageIntoTextureAndApply(Texture2D& texture, const uint8_t* data, size_t size, bool compress, bool markNonReadable)
{
    if (!LoadImageIntoTexture(texture, data, size, compress, markNonReadable))
        return false;
    texture.Apply(true, false);
    return true;
}

// ---- Encoding ---------------------------------------------------------------------------------------

namespace
{
void PngWriteData(png_structp png, png_bytep bytes, size_t count)
{
    AppendToSink(*static_cast<dynamic_array<uint8_t>*>(png_get_io_ptr(png)), bytes, count);
}

void PngFlush(png_structp) {}

bool WritePNGGuarded(png_structp png, png_infop info, const uint8_t* pixels, int width, int height, int rowBytes, int channels)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    // Level 1 is zlib's fastest compression: encoding is quick and the files are larger. The
    // pixels are not affected.
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, static_cast<uint32_t>(width), static_cast<uint32_t>(height), 8,
                 channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = height - 1; y >= 0; --y)
        png_write_row(png, pixels + static_cast<size_t>(rowBytes) * y);
    png_write_end(png, info);
    return true;
}

// As with the error manager, the library's struct must be the first member, because the callbacks
// cast info->dest back to this type.
struct JpegDestination
{
    jpeg_destination_mgr pub;
    dynamic_array<uint8_t>* sink;
    uint8_t buffer[65535];
};

void JpegInitDestination(j_compress_ptr info)
{
    auto* destination = reinterpret_cast<JpegDestination*>(info->dest);
    destination->pub.next_output_byte = destination->buffer;
    destination->pub.free_in_buffer = sizeof(destination->buffer);
}

boolean JpegEmptyBuffer(j_compress_ptr info)
{
    auto* destination = reinterpret_cast<JpegDestination*>(info->dest);
    // libjpeg expects the whole buffer to be written out here, whatever free_in_buffer says at
    // that moment; only JpegTermDestination goes by the free count, to add the part filled last.
    AppendToSink(*destination->sink, destination->buffer, sizeof(destination->buffer));
    destination->pub.next_output_byte = destination->buffer;
    destination->pub.free_in_buffer = sizeof(destination->buffer);
    return TRUE;
}

void JpegTermDestination(j_compress_ptr info)
{
    auto* destination = reinterpret_cast<JpegDestination*>(info->dest);
    AppendToSink(*destination->sink, destination->buffer, sizeof(destination->buffer) - destination->pub.free_in_buffer);
}

struct JpegCompressState
{
    jpeg_compress_struct info;
    JpegErrorManager error;
    JpegDestination destination;
};

bool WriteJPEGGuarded(JpegCompressState* state, const uint8_t* pixels, int width, int height, int rowBytes, int quality)
{
    if (setjmp(state->error.jump))
        return false;
    jpeg_compress_struct* info = &state->info;
    // Set here and not in WriteJPEG, because jpeg_create_compress, which has run by now, clears
    // the struct.
    info->dest = &state->destination.pub;
    info->image_width = static_cast<JDIMENSION>(width);
    info->image_height = static_cast<JDIMENSION>(height);
    info->input_components = 3;
    info->in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; the quality follows because it
    // replaces the default quantisation tables.
    jpeg_set_defaults(info);
    jpeg_set_quality(info, quality, FALSE);
    jpeg_start_compress(info, TRUE);
    for (int y = height - 1; y >= 0; --y)
    {
        JSAMPROW row = const_cast<uint8_t*>(pixels + static_cast<size_t>(rowBytes) * y);
        jpeg_write_scanlines(info, &row, 1);
    }
    jpeg_finish_compress(info);
    return true;
}

// Separate from the writing so that WriteJPEG calls jpeg_destroy_compress only for a compressor
// that was really created.
bool CreateCompressGuarded(JpegCompressState* state)
{
    if (setjmp(state->error.jump))
        return false;
    jpeg_create_compress(&state->info);
    return true;
}

// The image as one of the encoders' layouts: itself, or a converted copy held in storage.
const ImageView* AsFormat(const ImageView& image, TextureFormat format, OwnedImage& storage)
{
    // The result may point into storage, so the caller must keep storage alive for as long as it
    // uses the view. Null means that the converted copy could not be allocated.
    if (image.GetFormat() == format)
        return &image;
    storage.Reformat(image.GetWidth(), image.GetHeight(), format, true);
    if (!storage.HasData())
        return nullptr;
    storage.Blit(image, kImageBlitCopy);
    return &storage;
}
} // namespace

bool WritePNG(const uint8_t* pixels, int width, int height, int rowBytes, int channels, dynamic_array<uint8_t>& sink)
{
    if (pixels == nullptr || width <= 0 || height <= 0 || (channels != 3 && channels != 4))
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png != nullptr && info != nullptr;
    if (ok)
    {
        png_set_write_fn(png, &sink, PngWriteData, PngFlush);
        ok = WritePNGGuarded(png, info, pixels, width, height, rowBytes, channels);
    }
    // Runs on every path after the creation attempt, also when only one of the two structs exists.
    // Encoded bytes go to the sink as they are produced, so a failed call may leave part of a file
    // there.
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    return ok;
}

bool WriteJPEG(const uint8_t* pixels, int width, int height, int rowBytes, int quality, dynamic_array<uint8_t>& sink)
{
    if (pixels == nullptr || width <= 0 || height <= 0)
        return false;
    auto* state = new JpegCompressState();
    state->info.err = jpeg_std_error(&state->error.pub);
    state->error.pub.error_exit = JpegErrorExit;
    state->error.pub.output_message = JpegOutputMessage;
    state->destination.sink = &sink;
    state->destination.pub.init_destination = JpegInitDestination;
    state->destination.pub.empty_output_buffer = JpegEmptyBuffer;
    state->destination.pub.term_destination = JpegTermDestination;
    bool ok = CreateCompressGuarded(state);
    if (ok)
    {
        // The quality is limited to 1 to 100, so 0 encodes as 1 and 250 as 100.
        ok = WriteJPEGGuarded(state, pixels, width, height, rowBytes, std::clamp(quality, 1, 100));
        jpeg_destroy_compress(&state->info);
    }
    delete state;
    return ok;
}

bool EncodeImageToPNG(const ImageView& image, dynamic_array<uint8_t>& out)
{
    const int channels = HasAlphaTextureFormat(image.GetFormat()) ? 4 : 3;
    OwnedImage storage;
    const ImageView* source = AsFormat(image, channels == 4 ? kTexFormatRGBA32 : kTexFormatRGB24, storage);
    if (source == nullptr || !source->HasData())
        return false;
    out.reserve(4096);
    // The array may already hold data, as the encoder appends; success therefore requires that it
    // has grown, not merely that it is not empty.
    const size_t before = out.size();
    return WritePNG(source->GetData(), source->GetWidth(), source->GetHeight(), source->GetRowBytes(), channels, out) && out.size() > before;
}

bool EncodeImageToPNGFile(const ImageView& image, const core::string& path)
{
    dynamic_array<uint8_t> bytes(MemoryLabel::TempAlloc);
    if (!EncodeImageToPNG(image, bytes))
        return false;
    // A file written short is a failure, not a picture.
    return WriteBytesToFile(bytes.data(), bytes.size(), path);
}

bool EncodeImageToJPG(const ImageView& image, dynamic_array<uint8_t>& out, int quality)
{
    OwnedImage storage;
    const ImageView* source = AsFormat(image, kTexFormatRGB24, storage);
    if (source == nullptr || !source->HasData())
        return false;
    const size_t before = out.size();
    return WriteJPEG(source->GetData(), source->GetWidth(), source->GetHeight(), source->GetRowBytes(), quality, out) && out.size() > before;
}

namespace
{
bool EncodeTexture(const Texture2D& texture, dynamic_array<uint8_t>& out, bool png, int quality)
{
    const SharedTextureData* data = texture.GetCPUData();
    bool ok = false;
    if (data != nullptr)
    {
        // Compressed formats are always extracted as RGBA32 for PNG, whether or not they carry
        // alpha, and JPEG always gets RGB24. The extracted image then already has the layout the
        // encoder wants, so AsFormat makes no second copy.
        const TextureFormat format = HasAlphaTextureFormat(data->GetFormat()) || IsCompressedTextureFormat(data->GetFormat()) ? kTexFormatRGBA32
                                                                                                                                 : kTexFormatRGB24;
        OwnedImage image(data->GetWidth(), data->GetHeight(), png ? format : kTexFormatRGB24);
        ok = image.HasData() && texture.ExtractImage(image, kImageBlitCopy, false, 0) &&
             (png ? EncodeImageToPNG(image, out) : EncodeImageToJPG(image, out, quality));
    }
    else
        ErrorStringObject("Texture is not accessible.", texture.GetInstanceID());
    // A texture without CPU data logs two messages: the one about access above and then this
    // general one.
    if (!ok)
        ErrorStringObject(png ? "Failed to encode to PNG" : "Failed to encode to JPG", texture.GetInstanceID());
    return ok;
}
} // namespace

bool EncodeTextureToPNG(const Texture2D& texture, dynamic_array<uint8_t>& out) { return EncodeTexture(texture, out, true, 0); }

bool EncodeTextureToJPG(const Texture2D& texture, dynamic_array<uint8_t>& out, int quality)
{
    return EncodeTexture(texture, out, false, quality);
}
