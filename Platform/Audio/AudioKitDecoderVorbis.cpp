/*
 * Decodes Ogg Vorbis to interleaved floats, with libvorbisfile fetching bytes from a ByteSource
 * through read, seek and tell callbacks. OpenVorbisDecoder makes the decoder and runs its Open,
 * which records the layout and length that Read depends on. The callbacks keep the byte position
 * in a cursor that lives inside the decoder, next to the library's own file state. The library
 * delivers one array per channel, which Read weaves into frames.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>

#include <vorbis/vorbisfile.h>

#include "Platform/Audio/AudioKitDecoder.h"
#include "Platform/Audio/AudioKitMemory.h"

// Ogg Vorbis through libvorbisfile, reading the source through its callbacks.
namespace AudioKit
{
namespace
{
// Corrupt pages make the library report holes; a stream that yields nothing but holes is given up
// after this many, so a corrupt file cannot spin the reader.
constexpr int kMaxConsecutiveHoles = 64;

struct VorbisCursor
{
    ByteSource* source;
    uint64_t position;
};

// Works like fread: the result counts items of size bytes, while the position moves by bytes. A
// size of 0 returns early, which also avoids the division below.
size_t CursorRead(void* buffer, size_t size, size_t count, void* data)
{
    VorbisCursor* cursor = static_cast<VorbisCursor*>(data);
    if (size == 0)
        return 0;
    size_t got = 0;
    cursor->source->ReadAt(cursor->position, buffer, size * count, &got);
    cursor->position += got;
    return got / size;
}

// Answers 0 on success, not the new position. The library measures the stream by seeking to the
// end and asking CursorTell, so a target equal to size must pass.
int CursorSeek(void* data, ogg_int64_t offset, int whence)
{
    VorbisCursor* cursor = static_cast<VorbisCursor*>(data);
    const int64_t size = static_cast<int64_t>(cursor->source->Size());
    int64_t target = offset;
    if (whence == SEEK_CUR)
        target = static_cast<int64_t>(cursor->position) + offset;
    else if (whence == SEEK_END)
        target = size + offset;
    if (target < 0 || target > size)
        return -1;
    cursor->position = static_cast<uint64_t>(target);
    return 0;
}

long CursorTell(void* data)
{
    return static_cast<long>(static_cast<VorbisCursor*>(data)->position);
}

class VorbisDecoder final : public Decoder
{
public:
    explicit VorbisDecoder(ByteSource* source) : m_Cursor{source, 0} {}
    ~VorbisDecoder() override
    {
        // A failed open has already been cleaned up by the library, so only an opened file is
        // cleared.
        if (m_Open)
            ov_clear(&m_File);
    }

    int Open()
    {
        // There is no close callback, because the source belongs to the caller and must survive
        // ov_clear.
        const ov_callbacks callbacks{&CursorRead, &CursorSeek, nullptr, &CursorTell};
        if (ov_open_callbacks(&m_Cursor, &m_File, nullptr, 0, callbacks) != 0)
            return kErrFormat;
        m_Open = true;
        const vorbis_info* info = ov_info(&m_File, -1);
        if (info == nullptr || !LayoutIsValid(info->channels, static_cast<int>(info->rate)))
            return kErrFormat;
        m_Channels = info->channels;
        m_Rate = static_cast<int>(info->rate);
        // The -1 asks for the total over all chained streams; a negative answer is stored as 0,
        // for unknown.
        const ogg_int64_t total = ov_pcm_total(&m_File, -1);
        m_Length = total > 0 ? static_cast<uint64_t>(total) : 0;
        return kOK;
    }

    int Read(float* out, unsigned frames, unsigned* got) override
    {
        *got = 0;
        int holes = 0;
        while (*got < frames)
        {
            float** pcm = nullptr;
            int section = 0;
            // The library may return fewer frames than asked, hence the loop. pcm points into its
            // own buffers, so the samples are copied before the next call.
            const long read = ov_read_float(&m_File, &pcm, static_cast<int>(std::min<unsigned>(frames - *got, 4096)), &section);
            if (read == 0)
                break;
            if (read < 0)
            {
                // Up to 63 holes in a row are skipped and the 64th fails the read; one good read
                // resets the count. Other negative results fail at once.
                if (read == OV_HOLE && ++holes < kMaxConsecutiveHoles)
                    continue;
                return kErrFileBad;
            }
            holes = 0;
            // A chained stream may change its layout; the sound keeps its first one.
            const vorbis_info* info = ov_info(&m_File, -1);
            // Stops before copying, since out holds m_Channels samples per frame; the caller gets
            // the earlier frames with kOK.
            if (info == nullptr || info->channels != m_Channels)
                break;
            float* target = out + static_cast<size_t>(*got) * static_cast<size_t>(m_Channels);
            for (long frame = 0; frame < read; ++frame)
            {
                // For stereo, channel 1 of frame 2 lands at index 5 of this block.
                for (int channel = 0; channel < m_Channels; ++channel)
                    *target++ = pcm[channel][frame];
            }
            *got += static_cast<unsigned>(read);
        }
        return kOK;
    }

    int Seek(uint64_t frame) override
    {
        // Seeks to the exact frame, not just to the start of a page.
        return ov_pcm_seek(&m_File, static_cast<ogg_int64_t>(frame)) == 0 ? kOK : kErrFileCouldNotSeek;
    }

private:
    VorbisCursor m_Cursor;
    OggVorbis_File m_File = {};
    bool m_Open = false;
};
} // namespace

int OpenVorbisDecoder(ByteSource* source, Decoder** decoder)
{
    *decoder = nullptr;
    VorbisDecoder* made = KitNew<VorbisDecoder>(source);
    if (made == nullptr)
        return kErrMemory;
    const int result = made->Open();
    if (result != kOK)
    {
        // The destructor copes with an Open that failed at either stage, as m_Open records whether
        // there is a file to clear.
        KitDelete(made);
        return result;
    }
    *decoder = made;
    return kOK;
}
} // namespace AudioKit
