/*
 * Brings sensor readings to the engine along two paths. Accelerometer samples are pushed: the
 * manager's thread reads the source at a fixed interval and calls the engine's setter on that
 * thread. Gyroscope and device-motion readings are pulled when ShellUpdateMotion runs, which sends
 * zeros for what is absent. Both paths read the shared content orientation at delivery, so a
 * rotation takes effect without a restart. A manager keeps the source it was created with, so an
 * override has to be set before ShellStartMotionUpdates and outlive that manager.
 */
#include "Platform/Shell/ShellMotion.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <chrono>
#include <memory>

#include "Platform/Shell/ShellDevice.h"

namespace
{
double MonotonicSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The machine's sensors through SDL2: the first accelerometer and the first gyroscope it lists.
// Desktops usually have neither; then nothing is available.
class SDLMotionSource final : public ShellMotionSource
{
public:
    SDLMotionSource()
    {
        // On failure both sensor pointers stay null, so the source reports nothing available, and
        // the destructor does not quit a subsystem that was never started here.
        if (SDL_InitSubSystem(SDL_INIT_SENSOR) != 0)
            return;
        m_Initialized = true;
        for (int i = 0; i < SDL_NumSensors(); ++i)
        {
            // The null checks keep the first sensor of each type that opens; if an open fails, the
            // pointer stays null and a later sensor of that type is tried.
            const SDL_SensorType type = SDL_SensorGetDeviceType(i);
            if (type == SDL_SENSOR_ACCEL && m_Accelerometer == nullptr)
                m_Accelerometer = SDL_SensorOpen(i);
            else if (type == SDL_SENSOR_GYRO && m_Gyro == nullptr)
                m_Gyro = SDL_SensorOpen(i);
        }
    }
    ~SDLMotionSource() override
    {
        // Sensors are closed before the subsystem they belong to is released.
        if (m_Accelerometer != nullptr)
            SDL_SensorClose(m_Accelerometer);
        if (m_Gyro != nullptr)
            SDL_SensorClose(m_Gyro);
        if (m_Initialized)
            SDL_QuitSubSystem(SDL_INIT_SENSOR);
    }

    bool IsAccelerometerAvailable() override { return m_Accelerometer != nullptr; }
    bool IsGyroAvailable() override { return m_Gyro != nullptr; }

    bool ReadAccelerometer(ShellAccelerometerData& out) override
    {
        float data[3] = {};
        if (m_Accelerometer == nullptr || !Read(m_Accelerometer, data))
            return false;
        // SDL reports metres per second squared; the engine's samples are in g.
        out.acceleration = {data[0] / SDL_STANDARD_GRAVITY, data[1] / SDL_STANDARD_GRAVITY, data[2] / SDL_STANDARD_GRAVITY};
        // The time of this read on the steady clock, not a wall-clock time and not the sensor's
        // own stamp.
        out.timestamp = MonotonicSeconds();
        return true;
    }
    bool ReadGyroRotationRate(ShellVector3& out) override
    {
        float data[3] = {};
        if (m_Gyro == nullptr || !Read(m_Gyro, data))
            return false;
        out = {data[0], data[1], data[2]};
        return true;
    }
    // SDL has no fused device motion.
    bool ReadDeviceMotion(ShellDeviceMotion&) override { return false; }

private:
    static bool Read(SDL_Sensor* sensor, float (&data)[3])
    {
        // Refreshes SDL's sensor state first, so the values do not depend on an event loop running
        // elsewhere.
        SDL_SensorUpdate();
        return SDL_SensorGetData(sensor, data, 3) == 0;
    }

    bool m_Initialized = false;
    SDL_Sensor* m_Accelerometer = nullptr;
    SDL_Sensor* m_Gyro = nullptr;
};

std::atomic<ShellMotionSource*> s_SourceOverride{nullptr};
// Atomic because the motion thread reads it for each sample while another thread may set it.
std::atomic<int> s_ContentOrientation{0};

struct MotionGlobals
{
    // Members are destroyed in reverse order, so the manager joins its thread before the machine
    // source it refers to goes away.
    std::unique_ptr<ShellMotionSource> machineSource;
    std::unique_ptr<ShellMotionManager> manager;
    ShellMotionInput input;
};
MotionGlobals s_Motion;

// 0.70710677 is the float nearest to the square root of one half.
constexpr double kHalfSqrt2 = 0.70710677;

// For content orientations 2, 3 and 4.
const ShellQuaternion contentOrientationQuaternions[3] = {
    {0.0, 0.0, 1.0, 0.0}, {0.0, 0.0, kHalfSqrt2, -kHalfSqrt2}, {0.0, 0.0, -kHalfSqrt2, -kHalfSqrt2}};

// The range check keeps the index inside the three-entry table: orientation 2 takes entry 0 and 4
// takes entry 2. On false, q is left untouched.
bool QuaternionForOrientation(int orientation, ShellQuaternion& q)
{
    if (orientation < 2 || orientation > 4)
        return false;
    q = contentOrientationQuaternions[orientation - 2];
    return true;
}

// Runs on the motion thread, so didAccelerate is called there and must cope with that.
void OnAccelerometerData(const ShellAccelerometerData& data, void*)
{
    const ShellVector3 a = CorrectForOrientation(data.acceleration, ShellContentOrientation());
    if (s_Motion.input.didAccelerate != nullptr)
        s_Motion.input.didAccelerate(static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(a.z), data.timestamp);
}

void Deliver(void (*setter)(float, float, float), const ShellVector3& v, int orientation)
{
    if (setter == nullptr)
        return;
    const ShellVector3 c = CorrectForOrientation(v, orientation);
    setter(static_cast<float>(c.x), static_cast<float>(c.y), static_cast<float>(c.z));
}
} // namespace

// --- the set source ---

void ShellSetMotionSource::SetAccelerometerAvailable(bool available)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_AccelerometerAvailable = available;
}

void ShellSetMotionSource::SetGyroAvailable(bool available)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_GyroAvailable = available;
}

// The value and its flag change under one lock, so a reader cannot see the flag set with an older
// value. The reading then stays and is returned again on later reads until it is replaced or
// cleared.
void ShellSetMotionSource::SetAcceleration(const ShellVector3& acceleration)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Acceleration = acceleration;
    m_HasAcceleration = true;
}

void ShellSetMotionSource::SetGyroRotationRate(const ShellVector3& rate)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_GyroRate = rate;
    m_HasGyro = true;
}

void ShellSetMotionSource::SetDeviceMotion(const ShellDeviceMotion& motion)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_DeviceMotion = motion;
    m_HasDeviceMotion = true;
}

// Gives the default motion until one is set. Changing a copy and passing it to SetDeviceMotion
// takes the lock twice, so another setter can come in between.
ShellDeviceMotion ShellSetMotionSource::GetDeviceMotion() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_DeviceMotion;
}

// Drops the readings but not the availability flags: a sensor can still be reported available
// while its reads answer false.
void ShellSetMotionSource::Clear()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_HasAcceleration = m_HasGyro = m_HasDeviceMotion = false;
    m_Acceleration = m_GyroRate = ShellVector3{};
    m_DeviceMotion = ShellDeviceMotion{};
}

bool ShellSetMotionSource::IsAccelerometerAvailable()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_AccelerometerAvailable;
}

bool ShellSetMotionSource::IsGyroAvailable()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_GyroAvailable;
}

// Needs both the sensor available and a value set; otherwise out is not written.
bool ShellSetMotionSource::ReadAccelerometer(ShellAccelerometerData& out)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_AccelerometerAvailable || !m_HasAcceleration)
        return false;
    out.acceleration = m_Acceleration;
    out.timestamp = MonotonicSeconds();
    return true;
}

bool ShellSetMotionSource::ReadGyroRotationRate(ShellVector3& out)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_GyroAvailable || !m_HasGyro)
        return false;
    out = m_GyroRate;
    return true;
}

// Device motion has no availability flag, so only a set value decides.
bool ShellSetMotionSource::ReadDeviceMotion(ShellDeviceMotion& out)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_HasDeviceMotion)
        return false;
    out = m_DeviceMotion;
    return true;
}

void ShellSetMotionSourceOverride(ShellMotionSource* source)
{
    s_SourceOverride = source;
}

// The machine source is created on the first call without an override and then kept, so SDL's
// sensors are not touched while an override serves every call.
ShellMotionSource& ShellCurrentMotionSource()
{
    if (ShellMotionSource* source = s_SourceOverride.load())
        return *source;
    if (s_Motion.machineSource == nullptr)
        s_Motion.machineSource = std::make_unique<SDLMotionSource>();
    return *s_Motion.machineSource;
}

// --- the motion manager ---

void ShellMotionManager::StartAccelerometerUpdates(float intervalSeconds, ShellAccelerometerHandler handler, void* userData)
{
    // The old thread must be joined first: it reads the fields set below without a lock, and
    // assigning to a joinable std::thread ends the program. A call with bad arguments therefore
    // still stops a running stream.
    StopAccelerometerUpdates();
    // Written as a negated comparison so that NaN is refused as well as zero and negative
    // intervals.
    if (!(intervalSeconds > 0.0f) || handler == nullptr)
        return;
    m_Interval = intervalSeconds;
    m_Handler = handler;
    m_UserData = userData;
    m_Stopping = false;
    m_Thread = std::thread([this] { RunAccelerometer(); });
}

// Returns at once when nothing runs, so repeated calls do no harm. The handler must not call this,
// since a thread cannot join itself.
void ShellMotionManager::StopAccelerometerUpdates()
{
    if (!m_Thread.joinable())
        return;
    {
        // Setting the flag under the mutex keeps the notification from falling between the
        // thread's check of the flag and its sleep, which would delay the stop until the next
        // deadline.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Stopping = true;
    }
    m_Wake.notify_all();
    m_Thread.join();
}

void ShellMotionManager::RunAccelerometer()
{
    const auto interval = std::chrono::duration<double>(m_Interval);
    auto next = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;)
    {
        // Deadlines advance from the previous deadline, not from the end of the work, so handler
        // time does not add up as drift. With an interval of 0.02 s they fall 0.02, 0.04 and 0.06
        // s after the start; after a slow handler, overdue samples follow without waiting.
        next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(interval);
        if (m_Wake.wait_until(lock, next, [this] { return m_Stopping; }))
            return;
        ShellAccelerometerData data;
        // Released while reading and handling so that a stop request can set its flag meanwhile;
        // the join still waits for the handler to return.
        lock.unlock();
        if (m_Source.ReadAccelerometer(data))
            m_Handler(data, m_UserData);
        lock.lock();
    }
}

// --- orientation ---

void ShellSetContentOrientation(int orientation)
{
    s_ContentOrientation = orientation;
}

int ShellContentOrientation()
{
    return s_ContentOrientation;
}

// These are turns about the z axis, so z stays. Orientations 3 and 4 undo each other: 3 takes (1,
// 0, 0) to (0, 1, 0), and 4 takes that back.
ShellVector3 CorrectForOrientation(const ShellVector3& v, int orientation)
{
    switch (orientation)
    {
    case 2: return {-v.x, -v.y, v.z};
    case 3: return {-v.y, v.x, v.z};
    case 4: return {v.y, -v.x, v.z};
    default: return v;
    }
}

// The order of the product matters, as quaternion multiplication does not commute. With the
// identity attitude (0, 0, 0, 1) the result is q itself, (0, 0, 1, 0) for orientation 2.
ShellQuaternion AdjustAttitudeForOrientation(const ShellQuaternion& a, int orientation)
{
    ShellQuaternion q;
    if (!QuaternionForOrientation(orientation, q))
        return a;
    // Hamilton product a * q.
    return {a.w * q.x + a.x * q.w + a.y * q.z - a.z * q.y, a.w * q.y + a.y * q.w + a.z * q.x - a.x * q.z,
            a.w * q.z + a.z * q.w + a.x * q.y - a.y * q.x, a.w * q.w - a.x * q.x - a.y * q.y - a.z * q.z};
}

// --- the shell functions ---

void ShellStartMotionUpdates(int accelerometerFrequency, const ShellMotionInput& input)
{
    // While a manager exists, a new frequency or input is ignored; call ShellStopMotionUpdates
    // first to change them.
    if (s_Motion.manager != nullptr)
        return;
    // Stored before the thread can start, because OnAccelerometerData reads it without a lock.
    s_Motion.input = input;
    s_Motion.manager = std::make_unique<ShellMotionManager>(ShellCurrentMotionSource());
    ShellMotionManager& manager = *s_Motion.manager;
    // A frequency of 50 gives an interval of 0.02 s; the check for above 0 also keeps the division
    // valid.
    if (manager.IsAccelerometerAvailable() && accelerometerFrequency > 0)
        manager.StartAccelerometerUpdates(1.0f / static_cast<float>(accelerometerFrequency), &OnAccelerometerData, nullptr);
    if (g_ShellGyroscopeAndMotionEnabled)
    {
        manager.StartGyroUpdates();
        manager.StartDeviceMotionUpdates();
    }
}

// Once this returns, no further didAccelerate call comes from the manager's thread. The machine
// source is kept, so a later start reuses its open sensors.
void ShellStopMotionUpdates()
{
    if (s_Motion.manager == nullptr)
        return;
    s_Motion.manager->StopGyroUpdates();
    s_Motion.manager->StopDeviceMotionUpdates();
    s_Motion.manager->StopAccelerometerUpdates();
    s_Motion.manager.reset();
}

void ShellUpdateMotion(const ShellMotionInput& input)
{
    ShellVector3 gyroRate;
    ShellDeviceMotion motion;
    if (s_Motion.manager != nullptr)
    {
        // Resetting on false discards anything a failed read may have left in the value.
        if (!s_Motion.manager->GetGyroRotationRate(gyroRate))
            gyroRate = ShellVector3{};
        if (!s_Motion.manager->GetDeviceMotion(motion))
            motion = ShellDeviceMotion{};
    }
    // One orientation serves the whole update, so the vectors and the attitude agree even if it
    // changes meanwhile.
    const int orientation = ShellContentOrientation();
    Deliver(input.setGyroRotationRate, gyroRate, orientation);
    Deliver(input.setGyroRotationRateUnbiased, motion.rotationRate, orientation);
    Deliver(input.setUserAcceleration, motion.userAcceleration, orientation);
    Deliver(input.setGravity, motion.gravity, orientation);
    if (input.setAttitude != nullptr)
    {
        const ShellQuaternion a = AdjustAttitudeForOrientation(motion.attitude, orientation);
        input.setAttitude(static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(a.z), static_cast<float>(a.w));
    }
}

// Asks the manager's source, not whether gyroscope updates are on.
bool ShellIsGyroAvailable()
{
    return s_Motion.manager != nullptr && s_Motion.manager->IsGyroAvailable();
}

// The pointer is borrowed and ends with ShellStopMotionUpdates.
ShellMotionManager* ShellGetMotionManager()
{
    return s_Motion.manager.get();
}
