/*
 * Turns raw PCM into float frames, taken either from a ByteSource or from a user's callback. Both
 * decoders work through a fixed stack chunk, convert it with the same sample converter, and count
 * frames against a length set at construction. The source decoder computes its byte offset from
 * that count, while the callback one relies on being asked in order and on being told of seeks.
 * The open functions check the layout first, because the constructors divide by the frame size.
 */
#include <algorithm>
#include <cstring>

#include "Platform/Audio/AudioKitDecoder.h"
#include "Platform/Audio/AudioKitMemory.h"

// PCM and user-callback decoders: samples converted to float, -1..1 (8-bit is unsigned, offset 128).
namespace AudioKit
{
namespace
{
// Each scale is one over the size of the format's most negative value, so 16-bit -32768 becomes
// -1.0 and 32767 just under 1.0.
constexpr float kScale8 = 1.0f / 128.0f;
constexpr float kScale16 = 1.0f / kPCM16FullScale;
constexpr float kScale24 = 1.0f / 8388608.0f;
constexpr float kScale32 = 1.0f / 2147483648.0f;
// A frame of 32 channels with 4-byte samples takes 128 bytes, so a chunk still holds 128 of them
// and the read loops advance.
constexpr size_t kChunkBytes = 16384;

// count is in samples, not frames: 100 stereo frames are 200.
void ConvertSamples(const uint8_t* in, int format, size_t count, float* out)
{
    switch (format)
    {
        case kPCMFormat8:
            // Byte 0 gives -1.0, 128 gives 0 and 255 gives about 0.992.
            for (size_t i = 0; i < count; ++i)
                out[i] = (static_cast<int>(in[i]) - 128) * kScale8;
            break;
        case kPCMFormat16:
            // The two bytes are joined unsigned and then reinterpreted as signed: 00 80 makes
            // 0x8000, which is -32768 and so -1.0.
            for (size_t i = 0; i < count; ++i)
                out[i] = static_cast<int16_t>(static_cast<uint16_t>(in[2 * i] | (in[2 * i + 1] << 8))) * kScale16;
            break;
        case kPCMFormat24:
            for (size_t i = 0; i < count; ++i)
            {
                const uint8_t* p = in + 3 * i;
                // The three bytes go into the top of the word so that their sign bit lands in bit
                // 31, and the shift back down extends it. FF FF FF becomes 0xFFFFFF00, or -256,
                // and then -1.
                const int32_t value = static_cast<int32_t>((static_cast<uint32_t>(p[0]) << 8) | (static_cast<uint32_t>(p[1]) << 16) |
                                                           (static_cast<uint32_t>(p[2]) << 24)) >> 8;
                out[i] = static_cast<float>(value) * kScale24;
            }
            break;
        case kPCMFormat32:
            for (size_t i = 0; i < count; ++i)
            {
                uint32_t bits;
                // Copied rather than read through a cast pointer, as the bytes need not be
                // aligned.
                std::memcpy(&bits, in + 4 * i, 4);
                out[i] = static_cast<float>(static_cast<int32_t>(bits)) * kScale32;
            }
            break;
        default:
            // Any other format is taken as 32-bit float and copied unscaled.
            std::memcpy(out, in, count * sizeof(float));
            break;
    }
}

class PCMDecoder final : public Decoder
{
public:
    PCMDecoder(ByteSource* source, const PCMLayout& layout) : m_Source(source), m_Format(layout.format)
    {
        m_Channels = layout.channels;
        m_Rate = layout.rate;
        m_FrameBytes = PCMFormatBytes(layout.format) * static_cast<unsigned>(layout.channels);
        // A partial frame at the end is dropped: 4003 bytes of 16-bit stereo, at 4 bytes a frame,
        // give 1000 frames.
        m_Length = source->Size() / m_FrameBytes;
    }

    int Read(float* out, unsigned frames, unsigned* got) override
    {
        *got = 0;
        uint8_t chunk[kChunkBytes];
        const unsigned chunkFrames = static_cast<unsigned>(kChunkBytes / m_FrameBytes);
        while (*got < frames && m_Frame < m_Length)
        {
            // Limited by the request, the chunk and what is left. With 16-bit stereo a chunk holds
            // 4096 frames, so 10000 are read as 4096, 4096 and 1808.
            const unsigned want = static_cast<unsigned>(std::min<uint64_t>({frames - *got, chunkFrames, m_Length - m_Frame}));
            size_t bytes = 0;
            const int result = m_Source->ReadAt(m_Frame * m_FrameBytes, chunk, want * m_FrameBytes, &bytes);
            // Bytes of an incomplete frame are not counted, so the next Read fetches them again
            // from the frame's start.
            const unsigned whole = static_cast<unsigned>(bytes / m_FrameBytes);
            ConvertSamples(chunk, m_Format, static_cast<size_t>(whole) * static_cast<size_t>(m_Channels),
                           out + static_cast<size_t>(*got) * static_cast<size_t>(m_Channels));
            *got += whole;
            m_Frame += whole;
            // Checked only after the frames that came were converted and counted, so a starving
            // source loses nothing and the call can be repeated.
            if (result != kOK)
                return result;
            if (whole < want)
                break;
        }
        return kOK;
    }

    int Seek(uint64_t frame) override
    {
        // Seeking to exactly m_Length is valid; the next Read then returns no frames.
        if (frame > m_Length)
            return kErrInvalidPosition;
        m_Frame = frame;
        return kOK;
    }

private:
    ByteSource* m_Source;
    int m_Format;
    unsigned m_FrameBytes = 1;
    uint64_t m_Frame = 0;
};

class UserDecoder final : public Decoder
{
public:
    UserDecoder(Sound* sound, SoundPCMReadCallback read, SoundPCMSetPositionCallback setPosition, const PCMLayout& layout,
                uint64_t lengthBytes)
        : m_Sound(sound), m_ReadCallback(read), m_SetPosition(setPosition), m_Format(layout.format)
    {
        m_Channels = layout.channels;
        m_Rate = layout.rate;
        m_FrameBytes = PCMFormatBytes(layout.format) * static_cast<unsigned>(layout.channels);
        m_Length = lengthBytes / m_FrameBytes;
    }

    // A user sound loops over its length: the callback is asked again from the start.
    int Read(float* out, unsigned frames, unsigned* got) override
    {
        *got = 0;
        // Aligned because the callback may write it as samples wider than a byte.
        alignas(16) uint8_t chunk[kChunkBytes];
        const unsigned chunkFrames = static_cast<unsigned>(kChunkBytes / m_FrameBytes);
        while (*got < frames && m_Frame < m_Length)
        {
            const unsigned want = static_cast<unsigned>(std::min<uint64_t>({frames - *got, chunkFrames, m_Length - m_Frame}));
            // Whatever the callback leaves unwritten is converted as zero bytes, not as leftovers
            // of the previous chunk.
            std::memset(chunk, 0, want * m_FrameBytes);
            const int result = m_ReadCallback(m_Sound, chunk, want * m_FrameBytes);
            // An end-of-file answer is not an error: the whole chunk still counts, and the
            // callback is asked again until m_Length is reached.
            if (result != kOK && result != kErrFileEOF)
                return result;
            ConvertSamples(chunk, m_Format, static_cast<size_t>(want) * static_cast<size_t>(m_Channels),
                           out + static_cast<size_t>(*got) * static_cast<size_t>(m_Channels));
            *got += want;
            m_Frame += want;
        }
        return kOK;
    }

    int Seek(uint64_t frame) override
    {
        if (frame > m_Length)
            return kErrInvalidPosition;
        m_Frame = frame;
        // The callback is optional and gets the position in frames, as kTimeUnitPCM says.
        if (m_SetPosition != nullptr)
            m_SetPosition(m_Sound, 0, static_cast<unsigned>(frame), kTimeUnitPCM);
        return kOK;
    }

private:
    Sound* m_Sound;
    SoundPCMReadCallback m_ReadCallback;
    SoundPCMSetPositionCallback m_SetPosition;
    int m_Format;
    unsigned m_FrameBytes = 1;
    uint64_t m_Frame = 0;
};
} // namespace

int OpenPCMDecoder(ByteSource* source, const PCMLayout& layout, Decoder** decoder)
{
    *decoder = nullptr;
    if (PCMFormatBytes(layout.format) == 0 || !LayoutIsValid(layout.channels, layout.rate))
        return kErrFormat;
    *decoder = KitNew<PCMDecoder>(source, layout);
    return *decoder != nullptr ? kOK : kErrMemory;
}

int OpenUserDecoder(Sound* sound, SoundPCMReadCallback read, SoundPCMSetPositionCallback setPosition,
                    const PCMLayout& layout, uint64_t lengthBytes, Decoder** decoder)
{
    *decoder = nullptr;
    if (read == nullptr || PCMFormatBytes(layout.format) == 0 || !LayoutIsValid(layout.channels, layout.rate))
        return kErrInvalidParam;
    *decoder = KitNew<UserDecoder>(sound, read, setPosition, layout, lengthBytes);
    return *decoder != nullptr ? kOK : kErrMemory;
}

void CloseDecoder(Decoder* decoder)
{
    // Only the decoder goes; the source or Sound it read from stays with its owner.
    KitDelete(decoder);
}
} // namespace AudioKit
