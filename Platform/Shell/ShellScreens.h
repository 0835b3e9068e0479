#pragma once

// The platform's screens as the shell knows them. This layer has one: the main screen (the window, or
// the headless surface), index 0; no external screen is ever attached. Main thread.
struct ShellScreen
{
    int renderingWidth = 0; // pixels of the screen's drawable surface
    int renderingHeight = 0;
};

int ShellScreenCount();
// The screen at index in the platform's order; null out of range.
ShellScreen* ShellGetScreen(int index);
bool ShellIsDisplayAvailable(const ShellScreen* screen);
void ShellGetDisplayRenderingSize(const ShellScreen* screen, int& width, int& height);
// The main surface was (re)built at this size.
void ShellSetMainScreenSize(int width, int height);
