/*
 * Turns interleaved float samples into encoded bytes and encoded bytes back into interleaved
 * floats, so a test can make its own input and its expected output. Tone supplies samples;
 * EncodePCM followed by MakeWAV, or EncodeVorbis alone, turns them into a stream. The two
 * reference decoders go the other way, one for Vorbis and one for MPEG. EncodePCM yields bare
 * sample data with no header, so MakeWAV must be given the same bits value that made it. Library
 * states are created and cleared within one call, and a file or Vorbis stream that can't be opened
 * gives an empty vector.
 */
#pragma once

// Sound fixtures made in the test, and the reference decodes the kit's output is compared with:
// PCM written here, Vorbis encoded with libvorbisenc, MPEG from the small files under Fixtures/
// (CBR, no tag frame, so copies of one file joined end to end are a longer stream).

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <mpg123.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

namespace AudioFixtures
{
// A test tone: channel c is a sine of 220 * (c + 1) Hz at amplitude 0.5.
inline std::vector<float> Tone(int channels, int rate, size_t frames)
{
    // The count is frames times channels: Tone(2, 48000, 100) returns 200 floats, with left and
    // right of a frame side by side.
    std::vector<float> samples(frames * static_cast<size_t>(channels));
    for (size_t i = 0; i < frames; ++i)
    {
        // The channels differ in pitch (220 Hz, then 440 Hz), so swapped or merged channels show
        // up in a comparison.
        for (int c = 0; c < channels; ++c)
            samples[i * channels + c] = 0.5f * std::sin(6.283185307f * 220.0f * static_cast<float>(c + 1) * static_cast<float>(i) / rate);
    }
    return samples;
}

// Low byte first whatever the host's byte order, as WAV needs: 0x1234 is stored as 34 12.
inline void Put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
// The low half goes first, which keeps the whole value little-endian: 0x12345678 becomes 78 56 34
// 12.
inline void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, static_cast<uint16_t>(v));
    Put16(out, static_cast<uint16_t>(v >> 16));
}

// Samples in a PCM layout (bits 8, 16, 24, 32, or 0 for float), and what the kit should decode them to.
inline std::vector<uint8_t> EncodePCM(const std::vector<float>& samples, int bits, std::vector<float>* decoded)
{
    std::vector<uint8_t> out;
    // The pointer must not be null. Old contents are dropped, so the result holds exactly one
    // expected value for each input sample.
    decoded->clear();
    for (float s : samples)
    {
        if (bits == 8)
        {
            // 8-bit WAV samples are unsigned around 128. Scaling by 127 keeps 1.0 at 255, while
            // decoding divides by 128: 0.5 rounds to 64, is stored as 192 and decodes to 0.5, but
            // 1.0 comes back as 0.9921875.
            const int v = static_cast<int>(std::lround(s * 127.0f)) + 128;
            out.push_back(static_cast<uint8_t>(v));
            decoded->push_back((v - 128) / 128.0f);
        }
        else if (bits == 16)
        {
            // Scaling by 32767 keeps +1.0 inside the signed range. Input is expected within -1 to
            // 1.
            const int16_t v = static_cast<int16_t>(std::lround(s * 32767.0f));
            Put16(out, static_cast<uint16_t>(v));
            decoded->push_back(v / 32768.0f);
        }
        else if (bits == 24)
        {
            // The low three bytes of the two's complement value are stored, so -1 becomes FF FF FF
            // and the sign stays in the top stored bit.
            const int32_t v = static_cast<int32_t>(std::lround(s * 8388607.0f));
            out.push_back(static_cast<uint8_t>(v));
            out.push_back(static_cast<uint8_t>(v >> 8));
            out.push_back(static_cast<uint8_t>(v >> 16));
            decoded->push_back(static_cast<float>(v) / 8388608.0f);
        }
        else if (bits == 32)
        {
            // The product is taken in double because a float can't hold 2147483647; it would round
            // up to 2147483648 and 1.0 would no longer fit in the integer.
            const int32_t v = static_cast<int32_t>(std::lround(static_cast<double>(s) * 2147483647.0));
            Put32(out, static_cast<uint32_t>(v));
            decoded->push_back(static_cast<float>(v) * (1.0f / 2147483648.0f));
        }
        else
        {
            // The bit pattern is copied unchanged, so the expected value equals the input exactly.
            uint32_t bitsOf;
            std::memcpy(&bitsOf, &s, 4);
            Put32(out, bitsOf);
            decoded->push_back(s);
        }
    }
    return out;
}

// A WAV file around PCM data (bits 0: float).
inline std::vector<uint8_t> MakeWAV(const std::vector<uint8_t>& data, int channels, int rate, int bits)
{
    const int storedBits = bits == 0 ? 32 : bits;
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
    // The RIFF size leaves out its own 8-byte header: 4 bytes of WAVE, 24 of format chunk and 8 of
    // data header make 36. With 100 bytes of data it is 136, in a file of 144.
    Put32(out, static_cast<uint32_t>(36 + data.size()));
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(out, 16);
    // Format tag 3 is IEEE float and 1 is integer PCM; readers need it to tell the two 32-bit
    // layouts apart.
    Put16(out, bits == 0 ? 3 : 1);
    Put16(out, static_cast<uint16_t>(channels));
    Put32(out, static_cast<uint32_t>(rate));
    // Bytes per second, then bytes per frame: 48000 Hz, 2 channels and 16 bits give 192000 and 4.
    Put32(out, static_cast<uint32_t>(rate * channels * storedBits / 8));
    Put16(out, static_cast<uint16_t>(channels * storedBits / 8));
    Put16(out, static_cast<uint16_t>(storedBits));
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    Put32(out, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// Ogg Vorbis of the samples (quality 0.4).
inline std::vector<uint8_t> EncodeVorbis(const std::vector<float>& samples, int channels, int rate)
{
    vorbis_info info;
    vorbis_info_init(&info);
    vorbis_encode_init_vbr(&info, channels, rate, 0.4f);
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);
    std::vector<uint8_t> out;
    ogg_page page;
    ogg_packet packet;
    // Without force, a page comes out only once enough packets have gathered. The page points into
    // the stream's own memory, so its bytes are copied before the next call.
    const auto flushPages = [&](bool force) {
        while ((force ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) != 0)
        {
            out.insert(out.end(), page.header, page.header + page.header_len);
            out.insert(out.end(), page.body, page.body + page.body_len);
        }
    };
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    // The three header packets come first and are forced out, because Vorbis requires the audio to
    // begin on a new page.
    flushPages(true);
    const size_t frames = samples.size() / static_cast<size_t>(channels);
    constexpr size_t kChunk = 4096;
    // The <= gives one extra pass with nothing left to take, which ends the stream: 10000 frames
    // run as 4096, 4096, 1808 and 0. Empty input goes straight to that last pass.
    for (size_t done = 0; done <= frames;)
    {
        const size_t take = std::min(kChunk, frames - done);
        if (take == 0)
        {
            // Writing zero frames tells the encoder the input is over, so it hands out its
            // remaining blocks and marks the last packet.
            vorbis_analysis_wrote(&dsp, 0);
        }
        else
        {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(take));
            for (size_t i = 0; i < take; ++i)
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = samples[(done + i) * channels + c];
            vorbis_analysis_wrote(&dsp, static_cast<int>(take));
        }
        // One write may complete no block or several, so blocks are drained until none is ready.
        while (vorbis_analysis_blockout(&dsp, &block) == 1)
        {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0)
            {
                ogg_stream_packetin(&stream, &packet);
                flushPages(false);
            }
        }
        if (take == 0)
            break;
        done += take;
    }
    flushPages(true);
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

// Borrows the bytes, which must outlive the decode. The position never passes the end, since a
// read takes no more than is left.
struct MemoryCursor
{
    const std::vector<uint8_t>* bytes;
    size_t position;
};

// libvorbisfile's own decode of bytes, interleaved.
inline std::vector<float> DecodeVorbisReference(const std::vector<uint8_t>& bytes, int* channels = nullptr)
{
    MemoryCursor cursor{&bytes, 0};
    // Seek, tell and close stay null, so the library reads the bytes as an unseekable stream,
    // front to back.
    ov_callbacks callbacks = {};
    callbacks.read_func = [](void* out, size_t size, size_t count, void* data) -> size_t {
        auto* c = static_cast<MemoryCursor*>(data);
        const size_t take = std::min(size * count, c->bytes->size() - c->position);
        std::memcpy(out, c->bytes->data() + c->position, take);
        c->position += take;
        return take / size;
    };
    OggVorbis_File file;
    std::vector<float> out;
    // On failure the caller's channel count is left untouched.
    if (ov_open_callbacks(&cursor, &file, nullptr, 0, callbacks) != 0)
        return out;
    const int count = ov_info(&file, -1)->channels;
    if (channels != nullptr)
        *channels = count;
    for (;;)
    {
        float** pcm = nullptr;
        int section = 0;
        // Zero is the end of the stream and a negative value an error; both stop the loop and keep
        // what was decoded so far.
        const long read = ov_read_float(&file, &pcm, 4096, &section);
        if (read <= 0)
            break;
        for (long i = 0; i < read; ++i)
            for (int c = 0; c < count; ++c)
                out.push_back(pcm[c][i]);
    }
    ov_clear(&file);
    return out;
}

// libmpg123's own float decode of bytes, interleaved (gapless, as the kit decodes).
inline std::vector<float> DecodeMPEGReference(const std::vector<uint8_t>& bytes, int* channels = nullptr, long* rate = nullptr)
{
    mpg123_init();
    mpg123_handle* handle = mpg123_new(nullptr, nullptr);
    // Forced float output is what allows the byte buffer below to be read as floats.
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_FORCE_FLOAT, 0.0);
    mpg123_open_feed(handle);
    // All the bytes are fed at once, so running out of input makes a later read return something
    // other than MPG123_OK, which ends the loop.
    mpg123_feed(handle, bytes.data(), bytes.size());
    std::vector<float> out;
    long r = 0;
    int c = 0;
    int encoding = 0;
    for (;;)
    {
        float buffer[4096];
        size_t done = 0;
        const int result = mpg123_read(handle, reinterpret_cast<unsigned char*>(buffer), sizeof(buffer), &done);
        // The count is in bytes, and samples are kept before the result is looked at, so those
        // delivered along with a closing status aren't lost.
        out.insert(out.end(), buffer, buffer + done / sizeof(float));
        // A new format is announced through the result code and is no failure; without the
        // continue, the check below would end the decode there.
        if (result == MPG123_NEW_FORMAT)
        {
            mpg123_getformat(handle, &r, &c, &encoding);
            continue;
        }
        if (result != MPG123_OK)
            break;
    }
    mpg123_delete(handle);
    if (channels != nullptr)
        *channels = c;
    if (rate != nullptr)
        *rate = r;
    return out;
}

// A missing file and an empty one both return an empty vector, so callers that care must check the
// size.
inline std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return bytes;
    std::fseek(file, 0, SEEK_END);
    bytes.resize(static_cast<size_t>(std::ftell(file)));
    std::fseek(file, 0, SEEK_SET);
    const size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    bytes.resize(got);
    std::fclose(file);
    return bytes;
}

// Replaces an existing file. If the path can't be opened nothing is written and nothing is
// reported.
inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}
} // namespace AudioFixtures
