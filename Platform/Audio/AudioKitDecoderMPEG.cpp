/*
 * Decodes MPEG audio to interleaved floats by letting libmpg123 pull its bytes from a ByteSource
 * through two callbacks. OpenMPEGDecoder makes the decoder and runs its Open, which settles the
 * output format; Read and Seek rely on that having succeeded. The library and the decoder share
 * one cursor, which holds the byte position and a flag that sets a starving source apart from a
 * broken one. Once the data ends or fails, an ended flag keeps Read at zero frames until a Seek
 * clears it.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <mpg123.h>

#include "Platform/Audio/AudioKitDecoder.h"
#include "Platform/Audio/AudioKitMemory.h"

// MPEG layer 1/2/3 through libmpg123, float output, reading the source through replaced reader
// callbacks. Gapless decoding (the library's default) drops the encoder's padding.
namespace AudioKit
{
namespace
{
// Frames the library may decode in a row without producing a sample before the data counts as corrupt.
constexpr int kMaxEmptyReads = 256;

// The library keeps this struct's address as its I/O handle, so it must not move or die while the
// stream is open.
struct MPEGCursor
{
    ByteSource* source;
    uint64_t position;
    bool starving;
};

// Answers a byte count, 0 at the end, or -1 on failure. Bytes that came before the source ran dry
// count as a normal read: with 4096 asked and 1000 there, it returns 1000, and only a later call
// that gets nothing sets starving.
ssize_t CursorRead(void* data, void* buffer, size_t size)
{
    MPEGCursor* cursor = static_cast<MPEGCursor*>(data);
    size_t got = 0;
    const int result = cursor->source->ReadAt(cursor->position, buffer, size, &got);
    cursor->position += got;
    if (result == kErrNotReady && got == 0)
    {
        cursor->starving = true;
        return -1;
    }
    return result == kOK || got > 0 ? static_cast<ssize_t>(got) : -1;
}

off_t CursorSeek(void* data, off_t offset, int whence)
{
    MPEGCursor* cursor = static_cast<MPEGCursor*>(data);
    const int64_t size = static_cast<int64_t>(cursor->source->Size());
    int64_t target = offset;
    if (whence == SEEK_CUR)
        target = static_cast<int64_t>(cursor->position) + offset;
    else if (whence == SEEK_END)
        target = size + offset;
    // A target equal to size is allowed, so a seek to the end works and returns the length.
    if (target < 0 || target > size)
        return -1;
    cursor->position = static_cast<uint64_t>(target);
    return static_cast<off_t>(target);
}

void InitLibrary()
{
    // Decoders may be opened from several threads; the library is still initialised once.
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
}

class MPEGDecoder final : public Decoder
{
public:
    explicit MPEGDecoder(ByteSource* source) : m_Cursor{source, 0, false} {}
    ~MPEGDecoder() override
    {
        if (m_Handle != nullptr)
        {
            // The stream is closed while m_Cursor still exists, since members are destroyed after
            // this body.
            mpg123_close(m_Handle);
            mpg123_delete(m_Handle);
        }
    }

    int Open(bool scanLength)
    {
        InitLibrary();
        m_Handle = mpg123_new(nullptr, nullptr);
        if (m_Handle == nullptr)
            return kErrMemory;
        mpg123_param(m_Handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_FORCE_FLOAT, 0.0);
        // Clears the accepted formats, then the loop allows each library rate in mono or stereo as
        // 32-bit float, so no integer encoding can be chosen.
        mpg123_format_none(m_Handle);
        const long* rates = nullptr;
        size_t rateCount = 0;
        mpg123_rates(&rates, &rateCount);
        for (size_t i = 0; i < rateCount; ++i)
            mpg123_format(m_Handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
        if (mpg123_replace_reader_handle(m_Handle, &CursorRead, &CursorSeek, nullptr) != MPG123_OK ||
            mpg123_open_handle(m_Handle, &m_Cursor) != MPG123_OK)
            return kErrFormat;
        long rate = 0;
        int channels = 0;
        int encoding = 0;
        // Finding the format needs the first frame's bytes, so too little data shows up here as
        // kErrNotReady rather than kErrFormat.
        if (mpg123_getformat(m_Handle, &rate, &channels, &encoding) != MPG123_OK || encoding != MPG123_ENC_FLOAT_32 ||
            !LayoutIsValid(channels, static_cast<int>(rate)))
            return m_Cursor.starving ? kErrNotReady : kErrFormat;
        m_Channels = channels;
        m_Rate = static_cast<int>(rate);
        // The format stays fixed from here on: a later frame of another layout ends the sound.
        mpg123_format_none(m_Handle);
        mpg123_format(m_Handle, rate, channels == 1 ? MPG123_MONO : MPG123_STEREO, MPG123_ENC_FLOAT_32);
        if (scanLength)
            mpg123_scan(m_Handle);
        const off_t length = mpg123_length(m_Handle);
        // A negative length means the library cannot tell, which is stored as 0.
        m_Length = length > 0 ? static_cast<uint64_t>(length) : 0;
        return kOK;
    }

    int Read(float* out, unsigned frames, unsigned* got) override
    {
        *got = 0;
        if (m_Ended)
            return kOK;
        const size_t frameBytes = sizeof(float) * static_cast<size_t>(m_Channels);
        int emptyReads = 0;
        while (*got < frames)
        {
            size_t done = 0;
            // Cleared before each library call, so the test after a failure reflects this call
            // alone.
            m_Cursor.starving = false;
            const int result = mpg123_read(m_Handle, reinterpret_cast<unsigned char*>(out + static_cast<size_t>(*got) * m_Channels),
                                           (frames - *got) * frameBytes, &done);
            *got += static_cast<unsigned>(done / frameBytes);
            if (result == MPG123_DONE)
            {
                m_Ended = true;
                break;
            }
            if (result == MPG123_NEW_FORMAT)
            {
                long rate = 0;
                int channels = 0;
                int encoding = 0;
                mpg123_getformat(m_Handle, &rate, &channels, &encoding);
                // A notice that keeps the layout is harmless and decoding goes on. Another channel
                // count would not fit the frame size out is filled with.
                if (channels != m_Channels || rate != m_Rate)
                {
                    m_Ended = true;
                    break;
                }
                continue;
            }
            if (result != MPG123_OK)
            {
                // m_Ended stays false here, so a later Read can go on once more bytes arrive; the
                // frames already in out are counted in *got.
                if (m_Cursor.starving)
                    return kErrNotReady;
                m_Ended = true;
                // Frames decoded before the error are still handed over with kOK, and the next
                // Read yields none.
                return *got > 0 ? kOK : kErrFileBad;
            }
            // Ends the sound at the 257th successful but empty read within one call.
            if (done == 0 && ++emptyReads > kMaxEmptyReads)
            {
                m_Ended = true;
                break;
            }
        }
        return kOK;
    }

    int Seek(uint64_t frame) override
    {
        // Cleared first, so a sound that played to its end can be read again.
        m_Ended = false;
        return mpg123_seek(m_Handle, static_cast<off_t>(frame), SEEK_SET) >= 0 ? kOK : kErrFileCouldNotSeek;
    }

private:
    MPEGCursor m_Cursor;
    mpg123_handle* m_Handle = nullptr;
    bool m_Ended = false;
};
} // namespace

int OpenMPEGDecoder(ByteSource* source, Decoder** decoder, bool scanLength)
{
    *decoder = nullptr;
    MPEGDecoder* made = KitNew<MPEGDecoder>(source);
    if (made == nullptr)
        return kErrMemory;
    const int result = made->Open(scanLength);
    if (result != kOK)
    {
        // Deleting the half-opened decoder also releases its library handle through the
        // destructor.
        KitDelete(made);
        return result;
    }
    *decoder = made;
    return kOK;
}
} // namespace AudioKit
