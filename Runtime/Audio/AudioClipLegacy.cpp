// The clips whose audio does not come from a data file: a growing data stream with a URL (and its
// kit file callbacks), a movie with queued data, and script PCM callbacks.
#include <cctype>
#include <cstring>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioDataStream.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/DSPClockInfo.h"
#include "Runtime/Audio/ScriptAudioBufferCache.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Foundation/Threads/ThreadId.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingInvocation.h"
#include "Runtime/Vortan/ScriptingThreadAttach.h"

namespace
{
// Room for 65536 bytes is set aside up front, so QueueAudioData does not reallocate under the
// mutex until the queue outgrows it.
constexpr size_t kQueuedDataReserve = 65536;
constexpr int kMovieFrequency = 22050;
constexpr int kMovieAudioType = 16;
constexpr int kMovieSampleFormat = 2;
constexpr int kScriptSampleBytes = 4;

struct ExtensionType
{
    const char* extension;
    int type;
};
// Entries must be in lower case: the lookup lowers the text it is given, so an entry with a
// capital would not match.
constexpr ExtensionType kExtensionTypes[] = {
    {"ogg", AudioKit::kSoundTypeOggVorbis}, {"mp2", AudioKit::kSoundTypeMPEG}, {"mp3", AudioKit::kSoundTypeMPEG},
    {"wav", AudioKit::kSoundTypeWAV},       {"it", AudioKit::kSoundTypeIT},    {"xm", AudioKit::kSoundTypeXM},
    {"s3m", AudioKit::kSoundTypeS3M},       {"mod", AudioKit::kSoundTypeMOD},
};

// These are the types InitStream refuses to stream, as they must be fully downloaded before they
// play.
bool IsTrackerType(int type)
{
    return type == AudioKit::kSoundTypeIT || type == AudioKit::kSoundTypeMOD || type == AudioKit::kSoundTypeS3M ||
           type == AudioKit::kSoundTypeXM;
}

core::string Lowered(const char* text)
{
    // Null is treated as empty text. The cast to unsigned char below is needed because
    // std::tolower is undefined for negative char values.
    core::string lowered(text != nullptr ? text : "");
    for (char& c : lowered)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowered;
}

// The text after the last '.', empty when a '/' comes after it or there is none.
core::string UrlExtension(const char* url)
{
    const char* dot = url != nullptr ? std::strrchr(url, '.') : nullptr;
    // For "a/b.OGG" the result is "ogg". For "v1.2/song" the last dot belongs to a folder, a '/'
    // follows it, and the result is empty. Anything after the extension stays in it, so
    // "b.mp3?x=1" gives "mp3?x=1", which matches no table entry and needs an explicit type.
    if (dot == nullptr || std::strchr(dot, '/') != nullptr)
        return core::string();
    return Lowered(dot + 1);
}

// A read cursor over a data stream (the stream file callbacks' user data).
struct StreamCursor
{
    // StreamFileOpen makes one cursor per opened file and StreamFileClose frees it. The stream is
    // borrowed, and position counts the bytes already handed to the kit.
    AudioDataStream* stream;
    uint64_t position;
    uint64_t total;
};
} // namespace

int AudioTypeFromExtension(const char* extension)
{
    const core::string lowered = Lowered(extension);
    // The whole text must equal an entry, without a leading dot: "MP3" matches and ".mp3" does
    // not. Empty text falls through to the unknown type.
    for (const ExtensionType& entry : kExtensionTypes)
    {
        if (lowered == entry.extension)
            return entry.type;
    }
    return AudioKit::kSoundTypeUnknown;
}

bool IsSupportedAudioExtension(const char* text)
{
    const int type = AudioTypeFromExtension(text);
    return type != AudioKit::kSoundTypeUnknown && type != AudioKit::kSoundTypeOggVorbis;
}

bool AudioClip::InitStream(AudioDataStream* stream, const char* url, void* movieSource, bool streamed, bool compressed, int audioType)
{
    // The stream belongs to this method from the call on. Each refusal below deletes it before
    // returning false, so the caller must not use or free it afterwards.
    LegacyData& legacy = MakeLegacyData();
    if (stream != nullptr)
    {
        const core::string extension = UrlExtension(url);
        // A type given by the caller wins over the URL; the extension is looked at just when the
        // type is unknown.
        if (audioType != AudioKit::kSoundTypeUnknown)
            legacy.audioType = audioType;
        else
            legacy.audioType = AudioTypeFromExtension(extension.c_str());
        if (legacy.audioType == AudioKit::kSoundTypeUnknown)
        {
            ErrorString(Format("Unable to determine the audio type from the URL (%s) . Please specify the type.", url != nullptr ? url : ""));
            TAVIX_DELETE(stream, MemoryLabel::Audio);
            return false;
        }
        // The same tracker file is accepted when streamed is false, because CreateSound then waits
        // for the complete download.
        if (streamed && IsTrackerType(legacy.audioType))
        {
            ErrorString("Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded before they can play.");
            TAVIX_DELETE(stream, MemoryLabel::Audio);
            return false;
        }
        if (legacy.audioType == AudioKit::kSoundTypeOggVorbis)
        {
            ErrorString(Format("Streaming of '%s' on this platform is not supported", extension.c_str()));
            TAVIX_DELETE(stream, MemoryLabel::Audio);
            return false;
        }
        // Passing the stream the clip already holds keeps it; a different one replaces and frees
        // the old.
        if (legacy.dataStream != nullptr && legacy.dataStream != stream)
            TAVIX_DELETE(legacy.dataStream, MemoryLabel::Audio);
        legacy.dataStream = stream;
        legacy.externalSource = true;
        legacy.streamed = streamed;
        legacy.compressed = compressed;
        {
            // The queue is shared with the kit's read callbacks, so even reserving room, which can
            // move its buffer, happens under the DSP clock mutex.
            Mutex::AutoLock lock(GetDSPClockInfoMutex());
            legacy.queuedData.reserve(kQueuedDataReserve);
        }
        // The result is not checked: a clip that is not streamed and still downloading has no
        // sound yet, and InitStream still returns true.
        ReloadSound();
    }
    // This runs for null too, which clears a movie source left from an earlier call. A non-null
    // movie wins over the stream stored above, which SetMovieSource then frees.
    SetMovieSource(movieSource);
    if (movieSource != nullptr)
    {
        legacy.externalSource = true;
        ReloadSound();
    }
    return true;
}

void AudioClip::SetMovieSource(void* movieSource)
{
    LegacyData& legacy = MakeLegacyData();
    legacy.movieSource = movieSource;
    // Null just clears the pointer; the sample format and the data stream stay as they are.
    if (movieSource == nullptr)
        return;
    legacy.externalSource = true;
    // CreateSound tests the data stream before the movie, so a stream left in place would be
    // played instead of the movie.
    if (legacy.dataStream != nullptr)
        TAVIX_DELETE(legacy.dataStream, MemoryLabel::Audio);
    legacy.dataStream = nullptr;
    // Movie audio has one fixed format, mono 16-bit at 22050 Hz, which comes to 44100 bytes for a
    // second of sound. Producers calling QueueAudioData must deliver it in that form.
    m_Frequency = kMovieFrequency;
    m_Channels = 1;
    m_BitsPerSample = 16;
    legacy.audioType = kMovieAudioType;
    legacy.sampleFormat = kMovieSampleFormat;
    legacy.createState = 3;
}

bool AudioClip::InitScriptSource(int lengthSamples, int channels, int frequency, bool stream, ScriptingMethod* readMethod,
                                 ScriptingMethod* setPositionMethod)
{
    // Negative arguments count as 0 here, since converting them to unsigned would give huge
    // values. Even the two largest ints multiplied by 4 stay below 2^64, so the product cannot
    // wrap. In stereo the limit is 536870911 samples, at 8 bytes each.
    const uint64_t bytes = static_cast<uint64_t>(channels > 0 ? channels : 0) * kScriptSampleBytes *
                           static_cast<uint64_t>(lengthSamples > 0 ? lengthSamples : 0);
    // The check comes before MakeLegacyData and the field writes, so a refused call leaves the
    // clip as it was.
    if (lengthSamples <= 0 || channels <= 0 || frequency <= 0 || bytes > UINT32_MAX)
    {
        ErrorStringObject(Format("AudioClip: %d samples of %d channels do not make a sound the audio system can play (at most "
                                 "4294967295 bytes of float samples).",
                                 lengthSamples, channels),
                          GetInstanceID());
        return false;
    }
    // Everything CreateSound and the PCM callbacks read must be set before ReloadSound at the end,
    // which builds the sound from these fields.
    LegacyData& legacy = MakeLegacyData();
    legacy.scriptSource = true;
    legacy.lengthSamples = lengthSamples;
    legacy.scriptStream = stream;
    legacy.sampleFormat = AudioKit::kPCMFormatFloat;
    legacy.audioType = AudioKit::kSoundTypeUser;
    legacy.domain = ScriptingDomainGet();
    legacy.pcmReadMethod = readMethod;
    legacy.pcmSetPositionMethod = setPositionMethod;
    m_Channels = channels;
    m_Frequency = frequency;
    m_BitsPerSample = 32;
    // Seconds, so 88200 samples at 44100 Hz give 2.0. Both sides are converted first, as an
    // integer division would drop the fraction.
    m_Length = static_cast<float>(lengthSamples) / static_cast<float>(frequency);
    // With audio disabled this returns false, yet the settings stay recorded and a later
    // ReloadSound can use them.
    return ReloadSound();
}

bool AudioClip::GetQueuedAudioData(void** destination, unsigned length)
{
    if (IsAudioDisabledNow())
        return false;
    if (m_Legacy == nullptr)
    {
        ErrorStringObject(Format("Trying to call %s on non-legacy AudioClip!", "bool AudioClip::GetQueuedAudioData(void **, unsigned int)"),
                          GetInstanceID());
        return false;
    }
    // The lock covers the size test, the copy and the shrink, so bytes queued meanwhile by another
    // thread cannot be lost or half seen.
    Mutex::AutoLock lock(GetDSPClockInfoMutex());
    dynamic_array<uint8_t>& queue = m_Legacy->queuedData;
    // A request is met in full or not at all. With 1000 bytes queued and 4096 wanted, nothing is
    // copied and the 1000 stay for a later call.
    if (queue.size() < length)
        return false;
    std::memcpy(*destination, queue.data(), length);
    // The rest slides to the front so the next read starts at offset 0. The two ranges may
    // overlap, which memmove allows and memcpy does not. Taking 4096 of 10000 bytes leaves 5904.
    std::memmove(queue.data(), queue.data() + length, queue.size() - length);
    queue.resize_uninitialized(queue.size() - length);
    return true;
}

void AudioClip::QueueAudioData(const void* data, unsigned length)
{
    LegacyData& legacy = MakeLegacyData();
    // This is the mutex GetQueuedAudioData holds; without it a push_back that grows the queue
    // could move the buffer in the middle of a copy.
    Mutex::AutoLock lock(GetDSPClockInfoMutex());
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    for (unsigned i = 0; i < length; ++i)
        legacy.queuedData.push_back(bytes[i]);
}

AudioClip* AudioClip::ClipOfSound(AudioKit::Sound* sound)
{
    void* userData = nullptr;
    // A null sound, a failed query and missing user data all end in null, which each callback
    // turns into its own error code.
    if (sound == nullptr || sound->getUserData(&userData) != AudioKit::kOK || userData == nullptr)
        return nullptr;
    // The path is sound, tagged user data, instance, clip. The tag makes sure the record is a
    // sound handle instance before it is used as one, and the dynamic_cast turns other kinds of
    // clip into null.
    auto* instance = static_cast<SoundHandle::Instance*>(
        static_cast<SoundUserDataGeneric*>(userData)->OwnerIfTagged(SoundHandleInstanceUserDataTag()));
    return instance != nullptr ? dynamic_cast<AudioClip*>(instance->GetClip()) : nullptr;
}

int AudioClip::moviepcmread(AudioKit::Sound* sound, void* data, unsigned length)
{
    AudioClip* clip = ClipOfSound(sound);
    if (clip == nullptr)
        return AudioKit::kErrFileNotFound;
    if (clip->m_Legacy == nullptr)
    {
        ErrorStringObject(Format("Trying to call %s on non-legacy AudioClip!",
                                 "static FMOD_RESULT AudioClip::moviepcmread(FMOD_SOUND *, void *, unsigned int)"),
                          clip->GetInstanceID());
        return AudioKit::kErrFileBad;
    }
    // The address passed is that of the local parameter, so the bytes go straight into the kit's
    // buffer. Too few queued bytes, or disabled audio, become "not ready" with the buffer
    // untouched.
    return clip->GetQueuedAudioData(&data, length) ? AudioKit::kOK : AudioKit::kErrNotReady;
}

int AudioClip::ScriptPCMReadCallback(AudioKit::Sound* sound, void* data, unsigned length)
{
    AudioClip* clip = ClipOfSound(sound);
    // A sound without a clip ends the read. Further down, the cases where the script cannot run
    // return success with a zeroed buffer, so playback goes on in silence.
    if (clip == nullptr)
        return AudioKit::kErrFileEOF;
    LegacyData* legacy = clip->m_Legacy;
    if (legacy == nullptr)
    {
        ErrorStringObject(Format("Trying to call %s on non-legacy AudioClip!",
                                 "static FMOD_RESULT AudioClip::ScriptPCMReadCallback(FMOD_SOUND *, void *, unsigned int)"),
                          clip->GetInstanceID());
        return AudioKit::kErrFileBad;
    }
    // The kit may call from a thread the scripting runtime does not know. The scope must live
    // until the end of the method, because the array and the invocation below need an attached
    // thread.
    ScriptingThreadAttachScope attached;
    if (!CurrentThreadIsMainThread() && !attached.IsAttached())
    {
        std::memset(data, 0, length);
        return AudioKit::kOK;
    }
    AudioManager* audio = GetAudioManagerPtr();
    ScriptingObject* target = clip->GetCachedScriptingObject();
    if (audio == nullptr || legacy->pcmReadMethod == nullptr || target == nullptr)
    {
        std::memset(data, 0, length);
        return AudioKit::kOK;
    }
    // The cache may not have been made yet, so it is requested once and then read again; if it is
    // still null the block is silent.
    if (audio->GetScriptBufferCache() == nullptr)
        audio->RefreshScriptBuffers();
    ScriptAudioBufferCache* cache = audio->GetScriptBufferCache();
    if (cache == nullptr)
    {
        std::memset(data, 0, length);
        return AudioKit::kOK;
    }
    // The array comes from the cache, so the mutex is held from fetching it until its samples are
    // copied out. Releasing it earlier would let another clip's read use the array in between.
    Mutex::AutoLock lock(cache->GetPCMMutex());
    // Whole floats, rounded down: 4098 bytes ask the script for 1024 elements, of which 4096 bytes
    // are copied and the last 2 are zeroed.
    const uint64_t elements = length / kScriptSampleBytes;
    ScriptingArray* array = cache->GetPCMReadArray(elements);
    ScriptingInvocation invocation(target, legacy->pcmReadMethod);
    invocation.objectInstanceIDContextForException = clip->GetInstanceID();
    invocation.AddArray(array);
    ScriptingException* exception = nullptr;
    invocation.Invoke(&exception);
    // Only the array's bytes are copied; a length that is not a whole number of floats leaves a tail
    // the array does not cover, which is silence.
    const size_t copied = exception == nullptr && array != nullptr ? static_cast<size_t>(elements) * kScriptSampleBytes : 0;
    if (copied > 0)
        std::memcpy(data, ScriptingArrayElementPtr(array, 0, kScriptSampleBytes), copied);
    // After an exception copied is 0, so this clears the whole block and none of the script's
    // partial output is heard.
    std::memset(static_cast<uint8_t*>(data) + copied, 0, length - copied);
    return AudioKit::kOK;
}

int AudioClip::ScriptPCMSetPositionCallback(AudioKit::Sound* sound, int /*subSound*/, unsigned position, unsigned /*unit*/)
{
    AudioClip* clip = ClipOfSound(sound);
    if (clip == nullptr)
        return AudioKit::kErrFileCouldNotSeek;
    LegacyData* legacy = clip->m_Legacy;
    if (legacy == nullptr)
    {
        ErrorStringObject(Format("Trying to call %s on non-legacy AudioClip!",
                                 "static FMOD_RESULT AudioClip::ScriptPCMSetPositionCallback(FMOD_SOUND *, int, unsigned int, FMOD_TIMEUNIT)"),
                          clip->GetInstanceID());
        return AudioKit::kErrFileCouldNotSeek;
    }
    ScriptingThreadAttachScope attached;
    if (!CurrentThreadIsMainThread() && !attached.IsAttached())
        return AudioKit::kOK;
    ScriptingObject* target = clip->GetCachedScriptingObject();
    // The position method is optional: without one, or without a script object, the seek still
    // counts as done.
    if (legacy->pcmSetPositionMethod == nullptr || target == nullptr)
        return AudioKit::kOK;
    ScriptingInvocation invocation(target, legacy->pcmSetPositionMethod);
    invocation.objectInstanceIDContextForException = clip->GetInstanceID();
    invocation.AddInt(static_cast<int32_t>(position));
    ScriptingException* exception = nullptr;
    invocation.Invoke(&exception);
    // An exception in the script does not fail the seek; the kit gets success either way.
    return AudioKit::kOK;
}

// --- The stream file callbacks -------------------------------------------------------------------

int StreamFileOpen(const char* name, int /*unicode*/, unsigned* fileSize, void** handle, void** userData)
{
    // The kit passes the name through untouched, so the pointer is turned back into the stream it
    // really is and is not read as text.
    AudioDataStream* stream = reinterpret_cast<AudioDataStream*>(const_cast<char*>(name));
    if (stream == nullptr)
        return AudioKit::kErrInvalidParam;
    stream->Lock();
    // Before the first data arrives the open is refused as "not ready". The lock is released by
    // hand on this path and must be on any early return added here.
    if (stream->GetData() == nullptr)
    {
        stream->Unlock();
        return AudioKit::kErrNotReady;
    }
    // The kit's file size is 32 bits wide, so a larger total is reported as 4294967295, while the
    // cursor keeps the full 64-bit value.
    const uint64_t total = stream->GetTotalSize();
    *fileSize = static_cast<unsigned>(total > UINT32_MAX ? UINT32_MAX : total);
    *handle = stream;
    *userData = TAVIX_NEW(StreamCursor, MemoryLabel::Audio, StreamCursor{stream, 0, total});
    stream->Unlock();
    return AudioKit::kOK;
}

int StreamFileClose(void* handle, void* userData)
{
    if (handle == nullptr)
        return AudioKit::kErrInvalidParam;
    // Only the cursor is freed. The stream remains the property of the clip, which may open it
    // again.
    TAVIX_DELETE(static_cast<StreamCursor*>(userData), MemoryLabel::Audio);
    return AudioKit::kOK;
}

int StreamFileRead(void* handle, void* buffer, unsigned size, unsigned* read, void* userData)
{
    if (handle == nullptr)
        return AudioKit::kErrInvalidParam;
    AudioDataStream* stream = static_cast<AudioDataStream*>(handle);
    StreamCursor* cursor = static_cast<StreamCursor*>(userData);
    stream->Lock();
    const uint64_t downloaded = stream->GetDownloadedBytes();
    // This test keeps the unsigned subtraction below from wrapping round to a huge count.
    if (downloaded < cursor->position)
    {
        stream->Unlock();
        return AudioKit::kErrNotReady;
    }
    const uint64_t available = downloaded - cursor->position;
    // With 5000 bytes downloaded, the cursor at 4000 and 2048 wanted, 1000 bytes are copied, the
    // cursor moves to 5000 and the call returns end of file because fewer came than were asked
    // for.
    const unsigned n = static_cast<unsigned>(available < size ? available : size);
    // With nothing to copy, the data pointer is not touched at all.
    if (n > 0)
        std::memcpy(buffer, stream->GetData() + cursor->position, n);
    cursor->position += n;
    *read = n;
    stream->Unlock();
    return n < size ? AudioKit::kErrFileEOF : AudioKit::kOK;
}

int StreamFileSeek(void* handle, unsigned position, void* userData)
{
    if (handle == nullptr)
        return AudioKit::kErrInvalidParam;
    AudioDataStream* stream = static_cast<AudioDataStream*>(handle);
    StreamCursor* cursor = static_cast<StreamCursor*>(userData);
    stream->Lock();
    // Landing exactly on the downloaded end is allowed: with 5000 bytes there, 5000 succeeds and
    // the next read gives 0 bytes until more arrive, while 5001 is refused. A refused seek leaves
    // the cursor where it was.
    const bool beyond = position > stream->GetDownloadedBytes() || position > stream->GetTotalSize();
    if (!beyond)
        cursor->position = position;
    stream->Unlock();
    return beyond ? AudioKit::kErrFileCouldNotSeek : AudioKit::kOK;
}
