#pragma once

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// An X server of the test's own (Xvfb on the first free display number), stopped with the object.
// Its framebuffer lives in a file, so what a window shows can be read back without a client library.
namespace ownx
{
constexpr int kFirstDisplay = 90;
constexpr int kLastDisplay = 160;

inline bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// The process id in an X server's lock file, or -1.
inline pid_t LockOwner(const std::string& number)
{
    std::ifstream lock("/tmp/.X" + number + "-lock");
    long pid = -1;
    if (!(lock >> pid))
        return -1;
    return static_cast<pid_t>(pid);
}
inline uint32_t BigEndianAt(const std::vector<uint8_t>& bytes, size_t field)
{
    const uint8_t* p = bytes.data() + field * 4;
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

class OwnXServer
{
public:
    OwnXServer(int screenWidth, int screenHeight)
    {
        char directory[] = "/tmp/tavix-xvfb-XXXXXX";
        if (mkdtemp(directory) == nullptr)
            return;
        m_FramebufferDir = directory;
        for (int display = kFirstDisplay; display <= kLastDisplay && m_Pid <= 0; ++display)
        {
            const std::string number = std::to_string(display);
            if (Exists("/tmp/.X" + number + "-lock") || Exists("/tmp/.X11-unix/X" + number))
                continue;
            const pid_t pid = fork();
            if (pid == 0)
            {
                const std::string screen = std::to_string(screenWidth) + "x" + std::to_string(screenHeight) + "x24";
                const std::string display = ":" + number;
                execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", screen.c_str(), "-fbdir", directory, "-nolisten", "tcp",
                       static_cast<char*>(nullptr));
                _exit(127);
            }
            for (int wait = 0; wait < 100 && pid > 0; ++wait)
            {
                // The lock names the server that owns the number: two tests starting servers at once
                // may both see it free, and the one whose server lost must not take the other's.
                if (Exists("/tmp/.X11-unix/X" + number) && Exists(FramebufferPath()) && LockOwner(number) == pid)
                {
                    m_Pid = pid;
                    m_Display = ":" + number;
                    break;
                }
                int status = 0;
                if (waitpid(pid, &status, WNOHANG) == pid)
                    break; // that number was taken after all, or there is no server to start
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (m_Pid <= 0 && pid > 0)
            {
                kill(pid, SIGTERM);
                waitpid(pid, nullptr, 0);
            }
        }
    }
    ~OwnXServer()
    {
        if (m_Pid > 0)
        {
            kill(m_Pid, SIGTERM);
            waitpid(m_Pid, nullptr, 0);
        }
        std::remove(FramebufferPath().c_str());
        if (!m_FramebufferDir.empty())
            rmdir(m_FramebufferDir.c_str());
    }
    bool Running() const { return m_Pid > 0; }
    const std::string& Display() const { return m_Display; }
    std::string FramebufferPath() const { return m_FramebufferDir + "/Xvfb_screen0"; }

    // The screen's pixel at (x, y) as (red, green, blue), from the server's own framebuffer file.
    std::array<uint8_t, 3> ScreenPixel(int x, int y) const
    {
        std::ifstream file(FramebufferPath(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (bytes.size() < 100)
            return {};
        const uint32_t headerSize = BigEndianAt(bytes, 0);
        const uint32_t bitsPerPixel = BigEndianAt(bytes, 11);
        const uint32_t bytesPerLine = BigEndianAt(bytes, 12);
        const uint32_t colors = BigEndianAt(bytes, 19);
        const size_t offset = headerSize + colors * 12 + size_t(y) * bytesPerLine + size_t(x) * (bitsPerPixel / 8);
        if (bitsPerPixel != 32 || offset + 4 > bytes.size())
            return {};
        // A little-endian server stores each pixel as blue, green, red, unused.
        return {bytes[offset + 2], bytes[offset + 1], bytes[offset]};
    }

private:
    pid_t m_Pid = -1;
    std::string m_Display;
    std::string m_FramebufferDir;
};

} // namespace ownx
using ownx::OwnXServer;
