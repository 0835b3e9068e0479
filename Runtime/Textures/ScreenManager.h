#pragma once

// The engine's view of the output screen. Only the size queries exist so far; the platform class
// (ScreenManagerIPhone) supplies them.
class ScreenManager
{
public:
    ScreenManager() = default;
    ScreenManager(const ScreenManager&) = delete;
    ScreenManager& operator=(const ScreenManager&) = delete;
    virtual ~ScreenManager() = default;

    // Pixels.
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
};

// Creates the platform's screen manager (engine start) and destroys it (shutdown). Main thread.
void InitScreenManager();
void CleanupScreenManager();
// The screen manager; only between InitScreenManager and CleanupScreenManager.
ScreenManager& GetScreenManager();
// The screen manager, or null before start-up and after shutdown.
ScreenManager* GetScreenManagerPtr();
