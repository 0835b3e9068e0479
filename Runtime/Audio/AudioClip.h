#pragma once

#include <cstdint>

#include "Runtime/Audio/SampleClip.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/ScriptingTypes.h"

class AudioDataStream;

// A sound asset: opens its sound on the loading thread and hands it to the SoundManager on the main
// thread; and the clips whose audio does not come from a data file (a growing data stream with a
// URL, a movie, or script PCM callbacks), kept in a legacy record made on first use.
// Files: AudioClip.cpp (stored form, loading, reload and release), AudioClipLegacy.cpp (data
// streams, queued data, the movie and script PCM callbacks, the stream file callbacks).
class AudioClip : public SampleClip
{
    TAVIX_DECLARE_OBJECT(AudioClip, SampleClip)
    TAVIX_DECLARE_TRANSFER(AudioClip)

public:
    struct LegacyData
    {
        int audioType = 0;
        int sampleFormat = 0;
        dynamic_array<uint8_t> queuedData{MemoryLabel::AudioData};
        // Script source.
        bool scriptSource = false;
        int lengthSamples = 0;
        bool scriptStream = true;
        // Data stream (owned), movie source.
        AudioDataStream* dataStream = nullptr;
        bool externalSource = false;
        void* movieSource = nullptr;
        int createState = 3;
        ScriptingDomain* domain = nullptr;
        ScriptingMethod* pcmReadMethod = nullptr;
        uint32_t pcmReadValue = 0;
        ScriptingMethod* pcmSetPositionMethod = nullptr;
        uint32_t pcmSetPositionValue = 0;
        bool streamed = false;
        bool compressed = false;
    };

    AudioClip(MemoryLabel label, ObjectCreationMode mode);
    ~AudioClip() override;
    void CleanupBeforeDestroy() override;
    void OnAfterLoadThreaded() override;
    void OnAfterLoad(unsigned modeFlags) override;

    int GetFrequency() const override;
    float GetLength() const override;

    bool ReloadSound();
    void ReleaseSound();
    SoundHandle CreateSound();
    // Leaves the modified-clip list; a clip stored in a file is read again from it.
    void ReloadFromDisk();
    void RevertModifiedClip() override { ReloadFromDisk(); }

    // A clip fed from a data stream (taken over: freed with the clip) or a movie source.
    bool InitStream(AudioDataStream* stream, const char* url, void* movieSource, bool streamed, bool compressed, int audioType);
    void SetMovieSource(void* movieSource);
    // A clip fed by script PCM callbacks (read and set-position methods of the clip's script object).
    // false with an error when the byte length does not fit 32 bits.
    bool InitScriptSource(int lengthSamples, int channels, int frequency, bool stream, ScriptingMethod* readMethod,
                          ScriptingMethod* setPositionMethod);

    // Under the DSP clock mutex: the first length bytes of the queue, when it holds them.
    bool GetQueuedAudioData(void** destination, unsigned length);
    // Appends to the queue (the producer of a movie-fed clip).
    void QueueAudioData(const void* data, unsigned length);

    static int moviepcmread(AudioKit::Sound* sound, void* data, unsigned length);
    static int ScriptPCMReadCallback(AudioKit::Sound* sound, void* data, unsigned length);
    static int ScriptPCMSetPositionCallback(AudioKit::Sound* sound, int subSound, unsigned position, unsigned unit);

    LegacyData* GetLegacyData() const { return m_Legacy; }
    void MakeLegacyDataForStream() { MakeLegacyData(); }

private:
    LegacyData& MakeLegacyData();
    static AudioClip* ClipOfSound(AudioKit::Sound* sound);

    LegacyData* m_Legacy = nullptr;
    SoundHandle::Instance* m_PendingInstance = nullptr;
};

// Sound types by extension: "ogg" 14, "mp2" and "mp3" 13, "wav" 20, "it" 10, "xm" 21, "s3m" 17, "mod"
// 12, else 0. The whole text is looked up, lower-cased.
int AudioTypeFromExtension(const char* extension);
// True when the text (a whole extension) names a type other than none and Ogg Vorbis.
bool IsSupportedAudioExtension(const char* text);

// The four kit file callbacks over an AudioDataStream (the stream is the sound's name).
int StreamFileOpen(const char* name, int unicode, unsigned* fileSize, void** handle, void** userData);
int StreamFileClose(void* handle, void* userData);
int StreamFileRead(void* handle, void* buffer, unsigned size, unsigned* read, void* userData);
int StreamFileSeek(void* handle, unsigned position, void* userData);
