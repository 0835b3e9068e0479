#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "Platform/Audio/AudioKitDecoder.h"
#include "Platform/Audio/AudioKitMemory.h"
#include "Platform/Audio/AudioKitSoundTypes.h"

// A sound: decoded samples in memory (kModeCreateSample), encoded bytes in memory decoded by each
// channel (kModeCreateCompressed), or a stream decoded while it plays (kModeCreateStream, one channel
// at a time). A bank opens as a container whose sub-sounds are the sounds that play; releasing the
// container releases them. With kModeNonBlocking the kit opens the sound on its loader thread and
// getOpenState follows it; releasing a sound that is still opening cancels the open.
// Operations run on the main thread unless stated.
namespace AudioKit
{
class System;
class Channel;

class Sound
{
public:
    // Stops the sound's channels (their end callbacks run), then frees it. A sub-sound is released
    // with its container (kErrInvalidParam here).
    int release();

    int getLength(unsigned* length, unsigned unit) const;
    int getDefaults(float* frequency, float* volume, float* pan, int* priority) const;
    int setDefaults(float frequency, float volume, float pan, int priority);
    // type: SoundType; format: PCMFormat of the decoded data (float); bits per sample of the source.
    int getFormat(int* type, int* format, int* channels, int* bits) const;
    int getNumSubSounds(int* count) const;
    int getSubSound(int index, Sound** subSound) const;
    // Any thread. state: OpenState.
    int getOpenState(int* state, unsigned* percentBuffered, bool* starving) const;
    int setUserData(void* userData);
    int getUserData(void** userData) const;
    int setLoopPoints(unsigned start, unsigned startUnit, unsigned end, unsigned endUnit);
    int getLoopPoints(unsigned* start, unsigned startUnit, unsigned* end, unsigned endUnit) const;
    int setMode(unsigned mode); // the loop bits only
    int getMode(unsigned* mode) const;
    int getName(char* name, int nameLength) const;
    int getSystemObject(System** system) const;

    // Mixer side (any thread that holds the channel): the decoded samples of a sample sound, or null.
    const float* Samples() const { return m_Samples; }
    int Channels() const { return m_Channels; }
    int Rate() const { return m_Rate; }
    uint64_t LengthFrames() const { return m_Length; }
    unsigned Mode() const { return m_Mode.load(std::memory_order_relaxed); }
    uint32_t LoopStart() const { return m_LoopStart.load(std::memory_order_relaxed); }
    uint32_t LoopEnd() const { return m_LoopEnd.load(std::memory_order_relaxed); }
    bool IsStream() const { return (m_Flags & kModeCreateStream) != 0; }
    bool IsReady() const { return m_OpenState.load(std::memory_order_acquire) == kOpenStateReady; }
    // A decoder of this sound's data for one channel (compressed sounds), or the stream's own decoder.
    int OpenChannelDecoder(Decoder** decoder);
    bool OwnsChannelDecoders() const { return !IsStream(); }

private:
    friend class System;
    friend class Channel;
    template <class T, class... Args>
    friend T* KitNew(Args&&... arguments);
    template <class T>
    friend void KitDelete(T* object);

    Sound(System* system, Sound* parent, unsigned mode);
    ~Sound();

    // Opening (Sound.cpp / SoundOpen.cpp). Runs on the creating thread or the loader thread.
    int Open();
    int OpenUser();
    int OpenFromSource();
    int OpenBank();
    int OpenSingle(int type);
    int Configure(int codec, const PCMLayout& layout, ByteSource* source, int type);
    int DecodeWhole(Decoder* decoder);
    bool Cancelled() const { return m_Cancel.load(std::memory_order_acquire); }
    void FreeData();

    System* m_System;
    Sound* m_Parent;
    std::atomic<unsigned> m_Mode;
    unsigned m_Flags; // the storage bits, fixed at creation
    std::atomic<int> m_OpenState{kOpenStateLoading};
    std::atomic<int> m_OpenResult{kOK};
    std::atomic<bool> m_Cancel{false};
    std::atomic<void*> m_UserData{nullptr};
    std::vector<char, KitAllocator<char>> m_Name;
    const char* m_RawName = nullptr; // handed as it is to the sound's own file callbacks (it may not be text)
    CreateSoundExInfo m_Info = {};
    bool m_HasInfo = false;
    const void* m_MemoryData = nullptr; // kModeOpenMemory: the caller's bytes (copied while opening)

    // What the sound is.
    int m_Type = kSoundTypeUnknown;
    int m_Codec = kCodecPCM;
    PCMLayout m_Layout;
    int m_SourceBits = 16;
    int m_Channels = 0;
    int m_Rate = 0;
    uint64_t m_Length = 0;
    std::atomic<uint32_t> m_LoopStart{0};
    std::atomic<uint32_t> m_LoopEnd{0};
    float m_DefaultFrequency = 0.0f;
    float m_DefaultVolume = 1.0f;
    float m_DefaultPan = 0.0f;
    int m_DefaultPriority = 128;

    // The data. A container owns the bytes or the file its sub-sounds read.
    float* m_Samples = nullptr;       // sample sounds (kMemorySampleData)
    uint8_t* m_Bytes = nullptr;       // encoded bytes read into memory (owned by the container)
    uint64_t m_ByteCount = 0;
    ByteSource* m_Source = nullptr;   // owned: a MemorySource over m_Bytes, or a FileSource
    ByteSource* m_Slice = nullptr;    // owned: this sound's window of its container's source
    Decoder* m_StreamDecoder = nullptr;
    Channel* m_StreamChannel = nullptr; // the channel playing a stream
    std::vector<Sound*, KitAllocator<Sound*>> m_SubSounds;
};
} // namespace AudioKit
