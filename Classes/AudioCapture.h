#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The mixed output of a headless run: the audio kit mixes on its manual no-sound output, one player
// frame's share of the run loop's clock after each frame. With a path (--audio-capture) the samples
// are written as a 32-bit float WAV file when the run ends; without one they are dropped, which is how
// a headless replay keeps its sounds' progress (what "is playing" answers) on the replay's clock
// instead of a mixer thread's. On the replay's virtual clock every run mixes the same samples at the
// same frames.
class AudioCapture
{
public:
    // An empty path keeps no samples.
    explicit AudioCapture(std::string path) : m_Path(std::move(path)) {}

    // Before the engine starts its audio: the no-sound output mixes only when asked.
    static void SelectManualOutput();
    // Mixes the samples between the last frame's time and now (nothing before the audio runs).
    void AfterFrame(double now);
    // False with the reason when the file cannot be written; true without a path.
    bool Write(std::string& error) const;

    const std::string& GetPath() const { return m_Path; }

private:
    std::string m_Path;
    std::vector<float> m_Samples; // without a path, one frame's scratch
    int m_Rate = 0;
    int m_Channels = 0;
    double m_LastTime = -1.0;
    double m_Owed = 0.0; // fractional frames carried to the next mix
};
