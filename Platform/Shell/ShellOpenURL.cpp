#include "Platform/Shell/ShellOpenURL.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>
#include <mutex>

namespace
{
// A player running for a long time keeps only the latest requests.
constexpr size_t kMaxRecordedRequests = 64;

std::mutex g_Mutex;

// The window's video driver shows windows on a real display (not SDL's dummy or offscreen drivers).
bool HasDisplay()
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0;
}
std::vector<std::string> g_Requests;
} // namespace

void ShellOpenURL(const std::string& url)
{
    {
        std::lock_guard<std::mutex> lock(g_Mutex);
        if (g_Requests.size() == kMaxRecordedRequests)
            g_Requests.erase(g_Requests.begin());
        g_Requests.push_back(url);
    }
    if (!HasDisplay())
        return;
    if (SDL_OpenURL(url.c_str()) != 0)
        std::fprintf(stderr, "Could not open URL %s: %s\n", url.c_str(), SDL_GetError());
}

std::vector<std::string> ShellTakeOpenURLRequests()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    std::vector<std::string> taken;
    taken.swap(g_Requests);
    return taken;
}
