#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The mixed output of a headless run (--audio-capture): the audio kit mixes on its manual no-sound
// output, one player frame's share of the run loop's clock after each frame, and the samples are
// written as a 32-bit float WAV file when the run ends. On the replay's virtual clock every run mixes
// the same samples at the same frames.
class AudioCapture
{
public:
    explicit AudioCapture(std::string path) : m_Path(std::move(path)) {}

    // Before the engine starts its audio: the no-sound output mixes only when asked.
    static void SelectManualOutput();
    // Mixes the samples between the last frame's time and now (nothing before the audio runs).
    void AfterFrame(double now);
    // False with the reason when the file cannot be written.
    bool Write(std::string& error) const;

    const std::string& GetPath() const { return m_Path; }

private:
    std::string m_Path;
    std::vector<float> m_Samples;
    int m_Rate = 0;
    int m_Channels = 0;
    double m_LastTime = -1.0;
    double m_Owed = 0.0; // fractional frames carried to the next mix
};
