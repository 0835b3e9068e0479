/*
 * Holds the settings, the device list and the lifetime of the mixing graph behind one System
 * object. Settings that shape the mix are taken before init, which freezes them into the mix rate
 * and channel count, builds a root unit fed by the master group, and starts an output. While it
 * runs, update delivers channel ends, refreshes 3D voices and watches the device list. Changes to
 * the unit and group lists are made under m_GraphLock. Closing runs the other way: channels and
 * sounds first, then the output, then the graph.
 */
#include "Platform/Audio/AudioKitSystem.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Platform/Audio/AudioKitOutput.h"

namespace AudioKit
{
namespace
{
// One level for the whole process, shared by every System; it is atomic so any thread may change
// it while others report errors.
std::atomic<unsigned> s_DebugLevel{0};

constexpr int kMinRate = 8000;
constexpr int kMaxRate = 192000;
constexpr int kDefaultDeviceRate = 48000;
constexpr unsigned kMinBlockLength = 16;
constexpr unsigned kMaxBlockLength = 16384;
constexpr int kMinBuffers = 2;
constexpr int kMaxBuffers = 16;
constexpr int kMaxOutputChannels = 8;
constexpr int kMaxInputChannels = 32;
constexpr int kMaxSoftwareChannels = 4096;
constexpr int kMaxVirtualChannels = 4095;
constexpr int kDriverCheckIntervalMs = 250;
// The no-sound output behaves as a device that plays every speaker mode.
constexpr int kNoSoundSpeakerMode = kSpeakerMode7Point1;

// Devices are compared by guid and position, so two devices that swap places count as a change
// even though none came or went.
bool SameDriverList(const DriverList& a, const DriverList& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (std::memcmp(&a[i].guid, &b[i].guid, sizeof(Guid)) != 0)
            return false;
    }
    return true;
}

// A device plays a mode with no more channels than its own; stereo is always accepted (a mono device
// gets the downmix).
bool DevicePlaysSpeakerMode(int deviceMode, int mode)
{
    // For example, a six-channel mode is refused on a two-channel device, while a mono mode passes
    // there.
    return mode == kSpeakerModeStereo || SpeakerModeChannels(mode) <= SpeakerModeChannels(deviceMode);
}
} // namespace

int GetDebugLevel(unsigned* level)
{
    if (level == nullptr)
        return kErrInvalidParam;
    *level = s_DebugLevel.load();
    return kOK;
}

int SetDebugLevel(unsigned level)
{
    s_DebugLevel.store(level);
    return kOK;
}

int SystemCreate(System** system)
{
    if (system == nullptr)
        return kErrInvalidParam;
    *system = KitNew<System>();
    if (*system == nullptr)
        return kErrMemory;
    // Counted after the allocation succeeded, so each count is matched by the one in release.
    NoteSystemCreated();
    return kOK;
}

System::System() = default;

System::~System() = default;

// Hands the result back unchanged, so a caller can log and return in one statement. Passing kOK
// through is silent, which lets setDriver wrap OpenOutput directly.
int System::Fail(int result, const char* call) const
{
    if (result != kOK && (s_DebugLevel.load() & kDebugLevelErrors) != 0)
        std::fprintf(stderr, "audio kit: %s: %s\n", call, ResultText(result));
    return result;
}

// Deletes the object itself, so the pointer is dead once this returns. A system that was not
// initialised is fine here, because close then returns at once.
int System::release()
{
    close();
    KitDelete(this);
    NoteSystemReleased();
    return kOK;
}

int System::getVersion(unsigned* version) const
{
    if (version == nullptr)
        return kErrInvalidParam;
    *version = kKitVersion;
    return kOK;
}

// The four callbacks work as a set, since a handle from one open function means nothing to
// another's read or close. Passing four nulls returns readFile to the C library; a partial set
// changes nothing.
int System::setFileSystem(FileOpenCallback open, FileCloseCallback close, FileReadCallback read,
                          FileSeekCallback seek, void* asyncRead, void* asyncCancel, int /*blockAlign*/)
{
    if (asyncRead != nullptr || asyncCancel != nullptr)
        return Fail(kErrUnsupported, "setFileSystem");
    const bool all = open != nullptr && close != nullptr && read != nullptr && seek != nullptr;
    const bool none = open == nullptr && close == nullptr && read == nullptr && seek == nullptr;
    if (!all && !none)
        return Fail(kErrInvalidParam, "setFileSystem");
    m_FileOpen = open;
    m_FileClose = close;
    m_FileRead = read;
    m_FileSeek = seek;
    return kOK;
}

// Reads a whole file into one kMemoryStreamFile block that the caller then owns. The outputs are
// cleared once the arguments are accepted, so a later failure leaves null and zero.
int System::readFile(const char* name, void** data, unsigned* length)
{
    if (name == nullptr || data == nullptr || length == nullptr)
        return kErrInvalidParam;
    *data = nullptr;
    *length = 0;
    if (m_FileOpen == nullptr)
    {
        std::FILE* file = std::fopen(name, "rb");
        if (file == nullptr)
            return Fail(kErrFileNotFound, "readFile");
        std::fseek(file, 0, SEEK_END);
        const long size = std::ftell(file);
        std::fseek(file, 0, SEEK_SET);
        // A size that ftell reports as negative becomes zero here, instead of turning into a huge
        // unsigned count.
        void* buffer = KitAlloc(static_cast<size_t>(size > 0 ? size : 0), kMemoryStreamFile);
        const size_t got = std::fread(buffer, 1, static_cast<size_t>(size > 0 ? size : 0), file);
        std::fclose(file);
        if (got != static_cast<size_t>(size > 0 ? size : 0))
        {
            KitFree(buffer, kMemoryStreamFile);
            return Fail(kErrFileBad, "readFile");
        }
        *data = buffer;
        *length = static_cast<unsigned>(got);
        return kOK;
    }
    unsigned size = 0;
    void* handle = nullptr;
    int result = m_FileOpen(name, 0, &size, &handle, nullptr);
    if (result != kOK)
        return Fail(result, "readFile");
    void* buffer = KitAlloc(size, kMemoryStreamFile);
    unsigned got = 0;
    result = buffer != nullptr ? m_FileRead(handle, buffer, size, &got, nullptr) : kErrMemory;
    m_FileClose(handle, nullptr);
    // A read callback may report end of file together with the last bytes. That is a success if
    // everything arrived: 100 of 100 bytes with kErrFileEOF is accepted, 60 of 100 is an error.
    if (result != kOK && !(result == kErrFileEOF && got == size))
    {
        KitFree(buffer, kMemoryStreamFile);
        return Fail(result, "readFile");
    }
    *data = buffer;
    *length = got;
    return kOK;
}

int System::setStreamBufferSize(unsigned size, unsigned unit)
{
    if (size == 0 || unit == 0)
        return Fail(kErrInvalidParam, "setStreamBufferSize");
    m_StreamBufferSize = size;
    m_StreamBufferUnit = unit;
    return kOK;
}

int System::getStreamBufferSize(unsigned* size, unsigned* unit) const
{
    if (size != nullptr)
        *size = m_StreamBufferSize;
    if (unit != nullptr)
        *unit = m_StreamBufferUnit;
    return kOK;
}

int System::setCallback(SystemCallback callback)
{
    m_Callback = callback;
    return kOK;
}

int System::set3DRolloffCallback(Rolloff3DCallback callback)
{
    m_RolloffCallback = callback;
    return kOK;
}

// Scans the devices afresh, which getDriverInfo does just when the list is empty. Driver ids are
// positions in the latest list, so ask for the count first and read the entries before another
// scan can renumber them.
int System::getNumDrivers(int* count)
{
    if (count == nullptr)
        return kErrInvalidParam;
    EnumerateDrivers(m_Drivers);
    *count = static_cast<int>(m_Drivers.size());
    return kOK;
}

int System::getDriverInfo(int id, char* name, int nameLength, Guid* guid)
{
    if (m_Drivers.empty())
        EnumerateDrivers(m_Drivers);
    if (id < 0 || static_cast<size_t>(id) >= m_Drivers.size())
        return Fail(kErrInvalidParam, "getDriverInfo");
    const DriverInfo& driver = m_Drivers[static_cast<size_t>(id)];
    if (name != nullptr && nameLength > 0)
    {
        // One byte is held back because strncpy writes no terminator when it truncates: a buffer
        // of 8 gets at most 7 characters and the zero.
        std::strncpy(name, driver.name, static_cast<size_t>(nameLength) - 1);
        name[nameLength - 1] = '\0';
    }
    if (guid != nullptr)
        *guid = driver.guid;
    return kOK;
}

// With the no-sound output the id is not looked at and fixed values are answered. Otherwise the id
// must be in the device list, and on failure none of the outputs is written, which setSpeakerMode
// relies on.
int System::getDriverCaps(int id, unsigned* caps, int* controlPanelOutputRate, int* speakerMode)
{
    unsigned capsWord = kCapsOutputFormatPCMFloat | kCapsOutputMultichannel;
    int rate = kDefaultDeviceRate;
    int mode = kNoSoundSpeakerMode;
    if (m_Output != kOutputNoSound)
    {
        if (m_Drivers.empty())
            EnumerateDrivers(m_Drivers);
        if (id < 0 || static_cast<size_t>(id) >= m_Drivers.size())
            return Fail(kErrInvalidParam, "getDriverCaps");
        const DriverInfo& driver = m_Drivers[static_cast<size_t>(id)];
        rate = driver.rate;
        mode = driver.speakerMode;
        capsWord = kCapsOutputFormatPCMFloat | (SpeakerModeChannels(mode) > 2 ? kCapsOutputMultichannel : 0u);
    }
    if (caps != nullptr)
        *caps = capsWord;
    if (controlPanelOutputRate != nullptr)
        *controlPanelOutputRate = rate;
    if (speakerMode != nullptr)
        *speakerMode = mode;
    return kOK;
}

// Null means there is no listed device to ask: the no-sound output is chosen or m_Driver lies
// outside the list. The pointer goes into m_Drivers, so it must not be kept across a new scan.
const DriverInfo* System::CurrentDriver() const
{
    if (m_Output == kOutputNoSound || m_Driver < 0 || static_cast<size_t>(m_Driver) >= m_Drivers.size())
        return nullptr;
    return &m_Drivers[static_cast<size_t>(m_Driver)];
}

int System::getDriver(int* driver) const
{
    if (driver == nullptr)
        return kErrInvalidParam;
    *driver = m_Driver;
    return kOK;
}

int System::setDriver(int driver)
{
    if (m_Drivers.empty())
        EnumerateDrivers(m_Drivers);
    // Driver 0 is accepted even when the list is empty, so the default can be chosen before any
    // device is present.
    if (driver < 0 || (static_cast<size_t>(driver) >= m_Drivers.size() && driver != 0))
        return Fail(kErrInvalidParam, "setDriver");
    if (!m_Initialized)
    {
        m_Driver = driver;
        return kOK;
    }
    // A running system switches devices by closing one output and opening the next with the same
    // mix rate, channels and block length, so the graph is untouched. If the new device fails to
    // open, the system stays initialised without an output, and another setDriver may follow,
    // since CloseOutput accepts that state.
    CloseOutput();
    m_Driver = driver;
    return Fail(OpenOutput(), "setDriver");
}

int System::setOutput(int output)
{
    if (m_Initialized)
        return Fail(kErrInitialized, "setOutput");
    // The back-end itself cannot be picked: a caller chooses between the automatic one and no
    // sound.
    if (output != kOutputAutoDetect && output != kOutputNoSound)
        return Fail(kErrUnsupported, "setOutput");
    m_Output = output;
    return kOK;
}

int System::getOutput(int* output) const
{
    if (output == nullptr)
        return kErrInvalidParam;
    *output = m_Output;
    return kOK;
}

int System::setSpeakerMode(int speakerMode)
{
    if (m_Initialized)
        return Fail(kErrInitialized, "setSpeakerMode");
    if (speakerMode < 0 || speakerMode >= kSpeakerModeCount)
        return Fail(kErrInvalidParam, "setSpeakerMode");
    // This starting value survives if getDriverCaps fails, so with no device listed the mode is
    // judged as if every mode could be played.
    int deviceMode = kNoSoundSpeakerMode;
    getDriverCaps(m_Driver, nullptr, nullptr, &deviceMode);
    if (!DevicePlaysSpeakerMode(deviceMode, speakerMode))
        return Fail(kErrUnsupported, "setSpeakerMode");
    m_SpeakerMode = speakerMode;
    return kOK;
}

int System::getSpeakerMode(int* speakerMode) const
{
    if (speakerMode == nullptr)
        return kErrInvalidParam;
    *speakerMode = m_SpeakerMode;
    return kOK;
}

// Refused after init because the block length sets the size of every unit's buffers and of the
// pending block.
int System::setDSPBufferSize(unsigned length, int numBuffers)
{
    if (m_Initialized)
        return Fail(kErrInitialized, "setDSPBufferSize");
    if (length < kMinBlockLength || length > kMaxBlockLength || numBuffers < kMinBuffers || numBuffers > kMaxBuffers)
        return Fail(kErrInvalidParam, "setDSPBufferSize");
    m_BlockLength = length;
    m_NumBuffers = numBuffers;
    return kOK;
}

int System::getDSPBufferSize(unsigned* length, int* numBuffers) const
{
    if (length != nullptr)
        *length = m_BlockLength;
    if (numBuffers != nullptr)
        *numBuffers = m_NumBuffers;
    return kOK;
}

int System::setSoftwareFormat(int rate, int format, int outputChannels, int maxInputChannels, int resampler)
{
    if (m_Initialized)
        return Fail(kErrInitialized, "setSoftwareFormat");
    if (format != kSoundFormatPCMFloat)
        return Fail(kErrFormat, "setSoftwareFormat");
    const DriverInfo* driver = CurrentDriver();
    // The upper limit of the device's own rate applies to manual drivers alone: a manual device at
    // 48000 refuses 96000, while another device accepts it.
    const bool rateRuns = rate >= kMinRate && rate <= kMaxRate && (driver == nullptr || !driver->manual || rate <= driver->rate);
    if (!rateRuns || outputChannels < 0 || outputChannels > kMaxOutputChannels || maxInputChannels < 0 ||
        maxInputChannels > kMaxInputChannels)
        return Fail(kErrInvalidParam, "setSoftwareFormat");
    // Zero output channels is a valid request and means following the speaker mode, as
    // getSoftwareFormat resolves it.
    m_Rate = rate;
    m_OutputChannels = outputChannels;
    m_MaxInputChannels = maxInputChannels;
    m_Resampler = resampler;
    return kOK;
}

// Before init this answers what init would choose; afterwards it answers what the mixer really
// runs at. Init itself uses the first form to settle its format, so a change to these fallbacks
// changes the mix.
int System::getSoftwareFormat(int* rate, int* format, int* outputChannels, int* maxInputChannels, int* resampler,
                              int* bits) const
{
    int deviceRate = kDefaultDeviceRate;
    if (const DriverInfo* driver = CurrentDriver())
        deviceRate = driver->rate;
    // Once initialised, the frozen rate wins. Until then an m_Rate of zero stands for the device's
    // rate: with a 44100 device and nothing requested the answer is 44100.
    if (rate != nullptr)
        *rate = m_Initialized ? m_MixRate : (m_Rate != 0 ? m_Rate : deviceRate);
    if (format != nullptr)
        *format = kSoundFormatPCMFloat;
    if (outputChannels != nullptr)
        *outputChannels = m_Initialized ? m_MixChannels
                                        : (m_OutputChannels != 0 ? m_OutputChannels : SpeakerModeChannels(m_SpeakerMode));
    if (maxInputChannels != nullptr)
        *maxInputChannels = m_MaxInputChannels;
    if (resampler != nullptr)
        *resampler = m_Resampler;
    if (bits != nullptr)
        *bits = 32;
    return kOK;
}

int System::setSoftwareChannels(int count)
{
    if (m_Initialized)
        return Fail(kErrInitialized, "setSoftwareChannels");
    if (count < 0 || count > kMaxSoftwareChannels)
        return Fail(kErrInvalidParam, "setSoftwareChannels");
    m_SoftwareChannels = count;
    return kOK;
}

int System::getSoftwareChannels(int* count) const
{
    if (count == nullptr)
        return kErrInvalidParam;
    *count = m_SoftwareChannels;
    return kOK;
}

int System::set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale)
{
    // Tested before the ranges, because every comparison with NaN is false and NaN would slip
    // through the checks below.
    if (!std::isfinite(dopplerScale) || !std::isfinite(distanceFactor) || !std::isfinite(rolloffScale))
        return Fail(kErrInvalidFloat, "set3DSettings");
    if (dopplerScale < 0.0f || distanceFactor <= 0.0f || rolloffScale < 0.0f)
        return Fail(kErrInvalidParam, "set3DSettings");
    m_DopplerScale = dopplerScale;
    m_DistanceFactor = distanceFactor;
    m_RolloffScale = rolloffScale;
    return kOK;
}

// Null arguments leave the kept value as it is. All the vectors are checked before the first one
// is stored, so a refused call changes nothing.
int System::set3DListenerAttributes(int listener, const Vector* position, const Vector* velocity, const Vector* forward,
                                    const Vector* up)
{
    if (listener != 0)
        return Fail(kErrInvalidParam, "set3DListenerAttributes");
    const auto finite = [](const Vector* v) {
        return v == nullptr || (std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z));
    };
    if (!finite(position) || !finite(velocity) || !finite(forward) || !finite(up))
        return Fail(kErrInvalidFloat, "set3DListenerAttributes");
    const auto same = [](const Vector* given, const Vector& kept) {
        return given == nullptr || (given->x == kept.x && given->y == kept.y && given->z == kept.z);
    };
    // Compared before the new values are stored, since afterwards nothing would differ. Velocity
    // is left out on purpose of this test: a change of velocity alone does not trigger a refresh.
    const bool moved = !same(position, m_Listener.position) || !same(forward, m_Listener.forward) || !same(up, m_Listener.up);
    if (position != nullptr)
        m_Listener.position = *position;
    if (velocity != nullptr)
        m_Listener.velocity = *velocity;
    if (forward != nullptr)
        m_Listener.forward = *forward;
    if (up != nullptr)
        m_Listener.up = *up;
    // Listener space is left-handed: right = up x forward ((1, 0, 0) for the default listener).
    const Vector& u = m_Listener.up;
    const Vector& f = m_Listener.forward;
    // With up (0, 1, 0) and forward (0, 0, 1) the first component is 1 * 1 - 0 * 0 = 1 and the
    // others are 0.
    m_ListenerRight = {u.y * f.z - u.z * f.y, u.z * f.x - u.x * f.z, u.x * f.y - u.y * f.x};
    // Forward and up are not required to be unit vectors or at right angles, so the length is kept
    // beside the vector: up (0, 2, 0) with forward (0, 0, 1) gives (2, 0, 0) and length 2.
    // Parallel vectors give length 0.
    m_ListenerRightLength =
        std::sqrt(m_ListenerRight.x * m_ListenerRight.x + m_ListenerRight.y * m_ListenerRight.y + m_ListenerRight.z * m_ListenerRight.z);
    if (moved)
    {
        for (Channel* channel : m_Channels)
            channel->Refresh3D();
    }
    return kOK;
}

int System::get3DListenerAttributes(int listener, Vector* position, Vector* velocity, Vector* forward, Vector* up) const
{
    if (listener != 0)
        return kErrInvalidParam;
    if (position != nullptr)
        *position = m_Listener.position;
    if (velocity != nullptr)
        *velocity = m_Listener.velocity;
    if (forward != nullptr)
        *forward = m_Listener.forward;
    if (up != nullptr)
        *up = m_Listener.up;
    return kOK;
}

int System::get3DSettings(float* dopplerScale, float* distanceFactor, float* rolloffScale) const
{
    if (dopplerScale != nullptr)
        *dopplerScale = m_DopplerScale;
    if (distanceFactor != nullptr)
        *distanceFactor = m_DistanceFactor;
    if (rolloffScale != nullptr)
        *rolloffScale = m_RolloffScale;
    return kOK;
}

// Needs the mix channel count, so init must settle the format before it makes the first unit. A
// failure may leave one of the two buffers allocated, and NewUnit then calls FreeBuffers.
bool System::AllocateBuffers(DSP* dsp)
{
    // Sized for the wider of the mix and the largest input, so the channel count can change from
    // unit to unit without a new allocation: 1024 frames with a stereo mix and 6 input channels
    // take 4 * 1024 * 6 = 24576 bytes.
    const size_t bytes = sizeof(float) * m_BlockLength * static_cast<size_t>(std::max(m_MixChannels, m_MaxInputChannels));
    dsp->m_Out = static_cast<float*>(KitAlloc(bytes, kMemoryDSPBuffer));
    // A separate input buffer exists just for units with a read callback, so m_In is null for the
    // rest.
    if (dsp->m_Description.read != nullptr)
        dsp->m_In = static_cast<float*>(KitAlloc(bytes, kMemoryDSPBuffer));
    if (dsp->m_Out == nullptr || (dsp->m_Description.read != nullptr && dsp->m_In == nullptr))
        return false;
    dsp->m_Result = dsp->m_Out;
    std::memset(dsp->m_Out, 0, bytes);
    if (dsp->m_In != nullptr)
        std::memset(dsp->m_In, 0, bytes);
    return true;
}

void System::FreeBuffers(DSP* dsp)
{
    KitFree(dsp->m_Out, kMemoryDSPBuffer);
    KitFree(dsp->m_In, kMemoryDSPBuffer);
    dsp->m_Out = nullptr;
    dsp->m_In = nullptr;
    dsp->m_Result = nullptr;
}

// Makes a unit that is listed but connected to nothing; the caller wires and activates it.
// Allocation happens before the lock is taken, which keeps the time the graph is held short.
DSP* System::NewUnit(const DSPDescription& description, ChannelGroup* group)
{
    DSP* dsp = KitNew<DSP>(this, description, group);
    if (dsp == nullptr)
        return nullptr;
    if (!AllocateBuffers(dsp))
    {
        FreeBuffers(dsp);
        KitDelete(dsp);
        return nullptr;
    }
    std::lock_guard<std::recursive_mutex> lock(m_GraphLock);
    m_Units.push_back(dsp);
    return dsp;
}

// The unit must be in m_Units, because erasing the end iterator is undefined. Its release callback
// is not called here.
void System::ForgetUnit(DSP* dsp)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_GraphLock);
        // Disconnected and unlisted under one lock, so no other holder of the lock sees it half
        // removed. The memory is freed after that, when the graph no longer refers to it.
        dsp->disconnectAll(true, true);
        m_Units.erase(std::find(m_Units.begin(), m_Units.end(), dsp));
    }
    FreeBuffers(dsp);
    KitDelete(dsp);
}

void System::ForgetGroup(ChannelGroup* group)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_GraphLock);
        // Units added above the group's own unit stay alive for their owner, out of the graph.
        DSP* unit = group->m_Unit;
        // Walks down the chain from the head, where each unit's first input is the next one below.
        // With A feeding from B and B from the group's unit, A is cut loose, then B, and the loop
        // stops.
        while (group->m_Head != unit)
        {
            DSP* head = group->m_Head;
            // The next unit is read before disconnectAll, which drops the inputs this line
            // follows. A unit without inputs sends the walk straight to the group's own unit, so
            // the loop ends.
            group->m_Head = head->m_Inputs.empty() ? unit : head->m_Inputs.front()->m_Input;
            head->disconnectAll(true, true);
        }
        m_Groups.erase(std::find(m_Groups.begin(), m_Groups.end(), group));
    }
    // Outside the block above because ForgetUnit takes the lock itself and frees the unit after
    // letting go of it.
    ForgetUnit(group->m_Unit);
    KitDelete(group);
}

// Settles the format, builds the root and master group, and starts the output last, so the graph
// is complete before anything asks it for sound. Any failure after the format is settled goes
// through close, which takes down whatever was built.
int System::init(int maxChannels, unsigned /*flags*/, void* /*extraDriverData*/)
{
    if (m_Initialized)
        return Fail(kErrInitialized, "init");
    if (maxChannels < 1 || maxChannels > kMaxVirtualChannels)
        return Fail(kErrInvalidParam, "init");
    EnumerateDrivers(m_Drivers);
    if (m_Output != kOutputNoSound && m_Drivers.empty())
        return Fail(kErrOutputInit, "init");
    int rate = 0;
    int channels = 0;
    m_Initialized = false;
    getSoftwareFormat(&rate, nullptr, &channels, nullptr, nullptr, nullptr);
    m_MixRate = rate;
    m_MixChannels = channels;
    m_MaxChannels = maxChannels;
    // Set before the building starts, because close does nothing on a system that is not
    // initialised and the error paths below depend on it.
    m_Initialized = true;
    m_DSPClock.store(0);
    m_MixNanoseconds.store(0);
    m_BlockStamp = 0;
    // The offset starts at the end of the block, so no frame of the still unfilled pending buffer
    // lies ahead of it.
    m_PendingOffset = m_BlockLength;
    m_Pending = static_cast<float*>(KitAlloc(sizeof(float) * m_BlockLength * static_cast<size_t>(m_MixChannels), kMemoryDSPBuffer));

    DSPDescription rootDescription = {};
    std::strcpy(rootDescription.name, "Output");
    m_Root = NewUnit(rootDescription, nullptr);
    // The master group is not added to m_Groups, which is why close deletes it separately.
    m_Master = KitNew<ChannelGroup>(this, "ChannelGroup master");
    DSPDescription groupDescription = {};
    std::strcpy(groupDescription.name, "ChannelGroup");
    if (m_Root == nullptr || m_Master == nullptr || m_Pending == nullptr)
    {
        close();
        return Fail(kErrMemory, "init");
    }
    m_Master->m_Unit = NewUnit(groupDescription, m_Master);
    m_Master->m_Head = m_Master->m_Unit;
    m_Root->setActive(true);
    m_Master->m_Unit->setActive(true);
    // The path of the sound is fixed here: groups play into the master group, and its head feeds
    // the root.
    m_Root->addInput(m_Master->m_Head, nullptr);

    const int result = OpenOutput();
    if (result != kOK)
    {
        close();
        return Fail(result, "init");
    }
    if (m_Callback != nullptr)
        m_Callback(this, kSystemCallbackThreadCreated, const_cast<char*>("mixer"), nullptr);
    return kOK;
}

// With no current driver, the no-sound output is the one valid case, and its mode decides between
// a manually driven output and a timed one. A listed driver is either manual or a real device
// opened by name.
int System::OpenOutput()
{
    const OutputFormat format{m_MixRate, m_MixChannels, m_BlockLength};
    const DriverInfo* driver = CurrentDriver();
    Output* output = nullptr;
    if (driver == nullptr)
    {
        if (m_Output != kOutputNoSound)
            return kErrOutputInit;
        output = GetNoSoundOutputMode() == NoSoundOutputMode::kManual ? CreateManualOutput()
                                                                       : CreateTimedNullOutput(this, format);
    }
    else if (driver->manual)
    {
        if (driver->refusesStart)
            return kErrOutputInit;
        output = CreateManualOutput();
    }
    else
    {
        output = CreateDeviceOutput(this, driver->name, format);
    }
    if (output == nullptr)
        return kErrOutputInit;
    // The output is recorded in m_OutputObject after it has started, so a non-null pointer there
    // means a started output. One that fails to start is destroyed here.
    if (!output->Start())
    {
        DestroyOutput(output);
        return kErrOutputInit;
    }
    m_OutputObject = output;
    return kOK;
}

void System::CloseOutput()
{
    if (m_OutputObject == nullptr)
        return;
    // Stopped before it is destroyed, so the output is no longer running when its object goes.
    m_OutputObject->Stop();
    DestroyOutput(m_OutputObject);
    m_OutputObject = nullptr;
}

// The order matters: each stage removes users of the next. Each loop takes the last element until
// its list is empty, so it relies on the called function removing that element. Settings such as
// the rate and block length are kept, so init may be called again.
int System::close()
{
    if (!m_Initialized)
        return kOK;
    // Channels end (their callbacks run) and sounds go before the graph they play into.
    while (!m_Channels.empty())
        EndChannel(m_Channels.back());
    while (!m_Sounds.empty())
        ReleaseSound(m_Sounds.back());
    StopLoader();
    // The output goes before the units and their buffers are freed, so it no longer pulls from a
    // graph that is being taken apart.
    CloseOutput();
    while (!m_Reverbs.empty())
        ReleaseReverb(m_Reverbs.back());
    m_SFXReverb = nullptr; // released with the other free units below
    // Whatever the owner left alive goes now: groups first (their units with them), then free units
    // (their release callbacks run).
    while (!m_Groups.empty())
        m_Groups.back()->release();
    while (!m_Units.empty())
    {
        DSP* unit = m_Units.back();
        // The groups in the list are gone by now, so this branch takes the root and the master
        // group's unit. They belong to the system and go through ForgetUnit; units made by an
        // owner go through release, so their callbacks run.
        if (unit->m_Group != nullptr || unit == m_Root)
        {
            unit->m_Group = nullptr;
            ForgetUnit(unit);
        }
        else
        {
            unit->release();
        }
    }
    // Deleted after its unit, which pointed back to the group until the loop above cleared that
    // pointer.
    KitDelete(m_Master);
    m_Master = nullptr;
    m_Root = nullptr;
    KitFree(m_Pending, kMemoryDSPBuffer);
    m_Pending = nullptr;
    m_Initialized = false;
    return kOK;
}

// Ended channels are delivered first, so the refresh and the choice of virtual voices below work
// on the channels that are left. The virtual choice comes after the refresh and so sees this
// update's attenuation.
int System::update()
{
    if (!m_Initialized)
        return Fail(kErrUninitialized, "update");
    DeliverEndedChannels();
    // Every 3D voice's attenuation is asked again (its owner's listener may have moved), but for voices
    // refreshed since from an answer that holds until now.
    for (size_t i = 0; i < m_Channels.size(); ++i)
    {
        // The loop goes by index and reads the size again on each pass, so it stays within the
        // list even if a refresh changes its length.
        Channel* channel = m_Channels[i];
        // The mark is good for one update: it is cleared here, and unless something sets it again
        // the next update refreshes the channel.
        if (channel->m_RefreshedForUpdate)
            channel->m_RefreshedForUpdate = false;
        else
            channel->Refresh3D();
    }
    UpdateReverbProperties();
    ChooseVirtualVoices();
    // Asking the devices costs a scan on some back-ends: at most a few times a second.
    const auto now = std::chrono::steady_clock::now();
    // The first update checks regardless of time. At 60 updates a second the 250 ms limit lets
    // about every fifteenth one through. This return skips the rest of the function, so work
    // needed on every update belongs above it.
    if (m_DriversCheckedOnce && now - m_DriversChecked < std::chrono::milliseconds(kDriverCheckIntervalMs))
        return kOK;
    m_DriversCheckedOnce = true;
    m_DriversChecked = now;
    DriverList current;
    EnumerateDrivers(current);
    if (!SameDriverList(current, m_Drivers))
    {
        // The new list is in place before the callback runs, so a callback that asks for driver
        // names gets the current devices.
        m_Drivers = current;
        if (m_Callback != nullptr)
            m_Callback(this, kSystemCallbackDeviceListChanged, nullptr, nullptr);
    }
    return kOK;
}

int System::getMasterChannelGroup(ChannelGroup** group)
{
    if (group == nullptr)
        return kErrInvalidParam;
    if (!m_Initialized)
        return Fail(kErrUninitialized, "getMasterChannelGroup");
    *group = m_Master;
    return kOK;
}

// The group exists before its unit because the unit is created with a pointer to it. The given
// name goes to the group, while the unit carries a fixed one.
int System::createChannelGroup(const char* name, ChannelGroup** group)
{
    if (group == nullptr)
        return kErrInvalidParam;
    *group = nullptr;
    if (!m_Initialized)
        return Fail(kErrUninitialized, "createChannelGroup");
    ChannelGroup* made = KitNew<ChannelGroup>(this, name);
    DSPDescription groupDescription = {};
    std::strcpy(groupDescription.name, "ChannelGroup");
    DSP* unit = made != nullptr ? NewUnit(groupDescription, made) : nullptr;
    if (unit == nullptr)
    {
        KitDelete(made);
        return Fail(kErrMemory, "createChannelGroup");
    }
    unit->setActive(true);
    // With no units added, the head and the group's own unit are the same; ForgetGroup uses that
    // equality as its stopping point.
    made->m_Unit = unit;
    made->m_Head = unit;
    {
        std::lock_guard<std::recursive_mutex> lock(m_GraphLock);
        m_Groups.push_back(made);
    }
    // A new group plays into the master group until it is moved.
    m_Master->addGroup(made);
    *group = made;
    return kOK;
}

int System::createDSP(const DSPDescription* description, DSP** dsp)
{
    if (description == nullptr || dsp == nullptr)
        return kErrInvalidParam;
    *dsp = nullptr;
    if (!m_Initialized)
        return Fail(kErrUninitialized, "createDSP");
    // A description that claims parameters has to bring their descriptions; a count of zero may
    // leave the pointer null.
    if (description->numParameters < 0 || (description->numParameters > 0 && description->parameterDescriptions == nullptr))
        return Fail(kErrInvalidParam, "createDSP");
    // The unit comes back unconnected and, unlike a group's unit, is not activated here; both are
    // left to the caller.
    DSP* made = NewUnit(*description, nullptr);
    if (made == nullptr)
        return Fail(kErrMemory, "createDSP");
    if (description->create != nullptr)
    {
        // The callback runs once the unit has its buffers but before the caller receives it. A
        // failing result is passed on to the caller after the unit is released.
        const int result = description->create(&made->m_State);
        if (result != kOK)
        {
            // The unit never existed for its owner: no release callback.
            made->m_Description.release = nullptr;
            made->release();
            return Fail(result, "createDSP");
        }
    }
    *dsp = made;
    return kOK;
}

int System::getDSPClock(unsigned* high, unsigned* low) const
{
    // Loaded once, so both halves belong to the same moment. A clock of 4294967301 gives high 1
    // and low 5, and high * 2^32 + low restores it.
    const uint64_t clock = m_DSPClock.load(std::memory_order_acquire);
    if (high != nullptr)
        *high = static_cast<unsigned>(clock >> 32);
    if (low != nullptr)
        *low = static_cast<unsigned>(clock & 0xFFFFFFFFu);
    return kOK;
}
} // namespace AudioKit
