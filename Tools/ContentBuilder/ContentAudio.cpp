/*
 * Turns one sound file into a bank with a single entry and the figures that describe it. The
 * extension picks the path: PCM files are decoded and stored again as 16-bit samples, while Vorbis
 * and MPEG files keep their bytes and are opened only to learn their layout. Both paths fill the
 * payload's bytes and entry, from which BuildContentSound takes rate, channels and length before
 * it writes the bank. The sound is written to only once nothing can fail any more, so a false
 * result leaves it as it was.
 */
#include "Tools/ContentBuilder/ContentAudio.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <sndfile.h>

#include "Platform/Audio/AudioKitBank.h"
#include "Platform/Audio/AudioKitDecoder.h"
#include "Runtime/Audio/SampleClip.h"

namespace
{
// Also reported for the encoded formats, whose own data has no fixed sample width.
constexpr int kStoredPCMBits = 16;
constexpr long kPCM16Lowest = -32768;
constexpr long kPCM16Highest = 32767;
// Counted in frames, one sample for each channel, so a stereo chunk holds 8192 floats.
constexpr sf_count_t kReadChunkFrames = 4096;

std::string Lowered(std::string text)
{
    // The unsigned char parameter matters: tolower is undefined for negative values other than
    // EOF, which a plain char can hold.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool FromPCMFile(const std::string& path, ContentSound& sound, AudioKit::BankPayload& payload, std::string& error)
{
    // libsndfile wants the format field zero when it opens a file for reading.
    SF_INFO info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
    {
        // There is no handle after a failed open; the null argument asks for the error of that
        // open.
        error = path + ": " + sf_strerror(nullptr);
        return false;
    }
    // Checked before the channel count sizes the buffer below.
    if (!AudioKit::LayoutIsValid(info.channels, info.samplerate))
    {
        sf_close(file);
        error = path + ": " + std::to_string(info.channels) + " channels at " + std::to_string(info.samplerate) +
                " Hz is not a layout the audio kit plays";
        return false;
    }
    std::vector<float> chunk(static_cast<size_t>(kReadChunkFrames * info.channels));
    uint64_t frames = 0;
    for (;;)
    {
        const sf_count_t got = sf_readf_float(file, chunk.data(), kReadChunkFrames);
        for (sf_count_t i = 0; i < got * info.channels; ++i)
        {
            // The reader scales 16-bit sources to floats as the kit decodes them, so they come back exact.
            const long value = std::clamp(std::lround(chunk[static_cast<size_t>(i)] * AudioKit::kPCM16FullScale), kPCM16Lowest, kPCM16Highest);
            // Low byte first: 258 (0x0102) is stored as 02 01, and -2 as FE FF. Without the clamp
            // above, a sample beyond the 16-bit range would wrap to the opposite sign here.
            payload.bytes.push_back(static_cast<uint8_t>(value & 0xFF));
            payload.bytes.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
        }
        frames += static_cast<uint64_t>(got);
        // A short chunk marks the end: 10000 frames arrive as 4096, 4096 and 1808. A file of
        // exactly 8192 frames takes a third read, which returns 0.
        if (got < kReadChunkFrames)
            break;
    }
    sf_close(file);
    if (frames == 0)
    {
        error = path + ": holds no sound";
        return false;
    }
    payload.entry = {AudioKit::kCodecPCM, info.channels, info.samplerate, AudioKit::kPCMFormat16, frames, 0, 0, 0, 0};
    sound.bitsPerSample = kStoredPCMBits;
    sound.compressionFormat = SampleClip::kCompressionPCM;
    return true;
}

bool FromEncodedFile(const std::string& path, int codec, ContentSound& sound, AudioKit::BankPayload& payload, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        error = "cannot read " + path;
        return false;
    }
    payload.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // The source takes the address and size of the bytes, so the file has to be loaded completely
    // first.
    AudioKit::MemorySource source(payload.bytes.data(), payload.bytes.size());
    AudioKit::Decoder* decoder = nullptr;
    const int result = codec == AudioKit::kCodecVorbis ? AudioKit::OpenVorbisDecoder(&source, &decoder)
                                                       : AudioKit::OpenMPEGDecoder(&source, &decoder, true);
    if (result != AudioKit::kOK)
    {
        error = path + ": " + AudioKit::ResultText(result);
        return false;
    }
    // The layout is copied out before the decoder is closed, since the decoder cannot be asked
    // afterwards.
    payload.entry = {codec, decoder->Channels(), decoder->Rate(), AudioKit::kPCMFormatNone, decoder->LengthFrames(), 0, 0, 0, 0};
    AudioKit::CloseDecoder(decoder);
    sound.bitsPerSample = kStoredPCMBits;
    sound.compressionFormat = codec == AudioKit::kCodecVorbis ? SampleClip::kCompressionVorbis : SampleClip::kCompressionMP3;
    return true;
}
} // namespace

bool BuildContentSound(const std::string& path, ContentSound& sound, std::string& error)
{
    // Lower case lets "Step.WAV" take the same path as "step.wav".
    const std::string extension = Lowered(std::filesystem::path(path).extension().string());
    std::vector<AudioKit::BankPayload> payloads(1);
    bool built = false;
    if (extension == ".wav" || extension == ".aif" || extension == ".aiff")
        built = FromPCMFile(path, sound, payloads[0], error);
    else if (extension == ".ogg")
        built = FromEncodedFile(path, AudioKit::kCodecVorbis, sound, payloads[0], error);
    else if (extension == ".mp3")
        built = FromEncodedFile(path, AudioKit::kCodecMPEG, sound, payloads[0], error);
    else
        error = path + ": not a sound the builder takes (.wav, .aif, .aiff, .ogg, .mp3)";
    if (!built)
        return false;
    const AudioKit::BankEntry& entry = payloads[0].entry;
    sound.frequency = entry.rate;
    sound.channels = entry.channels;
    // Seconds, divided as doubles and narrowed last: 66150 frames at 44100 Hz give 1.5.
    sound.length = static_cast<float>(static_cast<double>(entry.frames) / entry.rate);
    sound.bank = AudioKit::WriteBank(payloads);
    return true;
}
