#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Classes/TavixView.h"

// What the window shows while the application is inactive: a still of the root view's last shown
// frame. Nothing draws it here (the window keeps showing that frame while the engine is paused); its
// pixels are kept for whoever asks. Main thread.
class SnapshotView : public TavixRenderingView
{
public:
    SnapshotView(double width, double height) : TavixRenderingView(width, height) {}

    int GetPixelWidth() const { return m_PixelWidth; }
    int GetPixelHeight() const { return m_PixelHeight; }
    // RGBA rows, the bottom one first; empty when there was no frame to read.
    const std::vector<uint8_t>& GetPixels() const { return m_Pixels; }
    void SetPixels(int width, int height, std::vector<uint8_t> pixels);

private:
    int m_PixelWidth = 0;
    int m_PixelHeight = 0;
    std::vector<uint8_t> m_Pixels;
};

// A snapshot of the root view, taken once the screen's pending updates are done: the main display's
// shown image. None before system 8 (the device profile's version).
std::unique_ptr<SnapshotView> CreateSnapshotView(const TavixRenderingView& rootView);
