#pragma once

#include <string>
#include <vector>

// Hands a URL to the system's handler. Every request is recorded (most recent last, for the shell's
// own record and for tests); it is opened only while the player has a display with a window of its
// own (a video driver that shows windows), never in a headless run. Any thread.
void ShellOpenURL(const std::string& url);
// The URLs requested so far; clears the record.
std::vector<std::string> ShellTakeOpenURLRequests();
