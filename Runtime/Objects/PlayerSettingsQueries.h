#pragma once

// What the layers below the player read of the project's player settings (manager slot 0). The
// settings live in the player's layer: they install their answers when the first settings record is
// made (Runtime/Player/PlayerSettings). Each answer reads slot 0 at the call; with no settings there
// it gives the empty answer below.
class PlayerSettingsQueries
{
public:
    virtual ~PlayerSettingsQueries() = default;

    struct AudioSession
    {
        bool prepareForRecording = false;
        bool muteOtherAudioSources = false;
    };
    // Orientations allowed under automatic rotation.
    struct Autorotation
    {
        bool portrait = false;
        bool portraitUpsideDown = false;
        bool landscapeRight = false;
        bool landscapeLeft = false;
    };

    // From the slot table's copy (the audio start may run off the main thread); both false without
    // settings.
    virtual AudioSession GetAudioSession() const = 0;
    // Turns the graphics jobs switch on in the settings of the slot table's copy; nothing without.
    virtual void EnableGraphicsJobs() const = 0;
    // False (out unchanged) without settings.
    virtual bool GetAutorotation(Autorotation& out) const = 0;
};

// Null until the player settings installed theirs. Any thread.
const PlayerSettingsQueries* GetPlayerSettingsQueries();
void SetPlayerSettingsQueries(const PlayerSettingsQueries* queries);
