/*
 * Turns elapsed clock time into whole audio frames, has the audio kit mix exactly that many, and
 * at the end writes the buffer behind a hand-built WAV header. SelectManualOutput comes before the
 * engine's audio starts, AfterFrame after each player frame, and Write last, because it uses the
 * rate, channel count and samples that AfterFrame gathered.
 */
#include "Classes/AudioCapture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

#include "Platform/Audio/AudioKitDrivers.h"
#include "Platform/Audio/AudioKitSystem.h"
#include "Runtime/Audio/AudioManager.h"

namespace
{
constexpr uint16_t kWaveFormatFloat = 3;
constexpr uint16_t kBitsPerSample = 32;
constexpr uint32_t kFormatChunkSize = 16;
constexpr uint32_t kHeaderBytesAfterSize = 36; // "WAVE", the format chunk and the data chunk's header
// A stall longer than this (a debugger, a loaded machine on the real clock) is not mixed in one go.
constexpr double kMaxFrameSeconds = 1.0;

void Put(std::string& out, uint32_t value, int bytes)
{
    // Lowest byte first, as RIFF requires: 16 written in 4 bytes becomes the bytes 16, 0, 0, 0.
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}
} // namespace

void AudioCapture::SelectManualOutput()
{
    AudioKit::SetDeviceOutputEnabled(false);
    AudioKit::SetNoSoundOutputMode(AudioKit::NoSoundOutputMode::kManual);
}

void AudioCapture::AfterFrame(double now)
{
    AudioManager* audio = GetAudioManagerPtr();
    AudioKit::System* system = audio != nullptr ? audio->GetKitSystem() : nullptr;
    if (system == nullptr)
        return;
    // The format is read once and kept; a failed query leaves the rate at 0, so the next frame
    // asks again.
    if (m_Rate == 0 && system->getSoftwareFormat(&m_Rate, nullptr, &m_Channels, nullptr, nullptr, nullptr) != AudioKit::kOK)
        m_Rate = 0;
    if (m_Rate <= 0 || m_Channels <= 0)
        return;
    // The first call with audio running only sets the starting time, so no frames are owed for the
    // time before it.
    if (m_LastTime < 0.0)
        m_LastTime = now;
    // At 48000 Hz a step of 0.0167 s owes 801.6 frames: 801 are mixed now and 0.6 carries over. A
    // clock that steps back adds nothing.
    m_Owed += std::min(std::max(now - m_LastTime, 0.0), kMaxFrameSeconds) * m_Rate;
    m_LastTime = now;
    const auto frames = static_cast<unsigned>(std::floor(m_Owed));
    if (frames == 0)
        return;
    m_Owed -= frames;
    if (m_Path.empty())
        m_Samples.clear();
    const size_t at = m_Samples.size();
    m_Samples.resize(at + static_cast<size_t>(frames) * static_cast<size_t>(m_Channels));
    // A failed mix gives back the room just added, so no unmixed gap stays in the buffer; its
    // frames are not owed again.
    if (system->mixManual(m_Samples.data() + at, frames) != AudioKit::kOK)
        m_Samples.resize(at);
}

bool AudioCapture::Write(std::string& error) const
{
    if (m_Path.empty())
        return true;
    // Without a known format the header still needs a channel count above zero.
    const int channels = m_Channels > 0 ? m_Channels : 2;
    const uint32_t dataBytes = static_cast<uint32_t>(m_Samples.size() * sizeof(float));
    std::string header = "RIFF";
    Put(header, kHeaderBytesAfterSize + dataBytes, 4);
    header += "WAVEfmt ";
    Put(header, kFormatChunkSize, 4);
    Put(header, kWaveFormatFloat, 2);
    Put(header, static_cast<uint32_t>(channels), 2);
    Put(header, static_cast<uint32_t>(m_Rate), 4);
    // Bytes per second, then bytes per frame: 48000 Hz in stereo gives 384000 and 8.
    Put(header, static_cast<uint32_t>(m_Rate * channels * kBitsPerSample / 8), 4);
    Put(header, static_cast<uint32_t>(channels * kBitsPerSample / 8), 2);
    Put(header, kBitsPerSample, 2);
    header += "data";
    Put(header, dataBytes, 4);
    std::ofstream file(m_Path, std::ios::binary | std::ios::trunc);
    file.write(header.data(), static_cast<std::streamsize>(header.size()));
    file.write(reinterpret_cast<const char*>(m_Samples.data()), static_cast<std::streamsize>(dataBytes));
    // A failed open also leaves the stream in a failed state, so this one test covers the open and
    // the writes.
    if (!file)
    {
        error = "cannot write the audio capture " + m_Path;
        return false;
    }
    return true;
}
