#pragma once

#include "Tools/LevelTool/SceneWriter.h"

// The game's sounds (16-bit WAV, made by Tools/Sounds/make_sounds.py) and the audio sources that play
// them: every source a generated scene carries names its clip, which waits for the script that
// starts it.
namespace LevelSounds
{
// Read from the content's folder of this name beside `contentData`, copied into it in the output.
constexpr const char* kSoundFolder = "Sounds";

enum class Sound
{
    Step,    // a move onto the next tile
    Tap,     // a tick of the carousel while it is dragged
    Turn,    // the loop under a turning slice
    Snap,    // a slice settling into its quarter turn
    Blocked, // the character stopped short: a reload, a hazard, the move limit, a dock
    Goal,    // the goal reached, the chest opened
    Star,    // the menu showing a level and its stars
    Card,    // the in-level menu's card
    Click,   // a menu button
    Switch,  // a tile raised by its switch
};
constexpr const char* kFiles[] = {"Step.wav", "Tap.wav", "Turn.wav", "Snap.wav", "Blocked.wav", "Goal.wav", "Star.wav", "Card.wav", "Click.wav", "Switch.wav"};

constexpr const char* File(Sound sound)
{
    return kFiles[static_cast<int>(sound)];
}

// Whether the source plays its clip once or over and over until a script stops it.
enum class Playback
{
    Once,
    Loop,
};

// An audio source on the node with the sound's clip (one clip asset a sound per scene); it never
// plays on its own at load. Its component id.
int AddSource(SceneWriter& scene, const SceneWriter::Node& node, Sound sound, Playback playback = Playback::Once);
} // namespace LevelSounds
