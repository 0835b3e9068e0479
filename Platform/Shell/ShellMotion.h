#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

// The device's motion sensors: a motion source (SDL2's sensors, replayed or test-set readings), the
// motion manager that streams accelerometer samples from a motion thread of its own, and the shell's
// per-frame copy of the gyroscope and device-motion readings into the engine. Nothing here includes the
// engine: the engine hands its player-interface entries in as ShellMotionInput.

struct ShellVector3
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

struct ShellQuaternion
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double w = 1.0;
};

struct ShellAccelerometerData
{
    ShellVector3 acceleration; // in g
    double timestamp = 0.0;    // seconds
};

struct ShellDeviceMotion
{
    ShellVector3 rotationRate; // radians per second, bias removed
    ShellVector3 gravity;      // in g
    ShellVector3 userAcceleration;
    ShellQuaternion attitude;
};

// Where readings come from. Read* answer false when the source has no such reading now. Any thread:
// the motion thread reads the accelerometer while the main thread reads the rest.
class ShellMotionSource
{
public:
    virtual ~ShellMotionSource() = default;
    virtual bool IsAccelerometerAvailable() = 0;
    virtual bool IsGyroAvailable() = 0;
    virtual bool ReadAccelerometer(ShellAccelerometerData& out) = 0;
    virtual bool ReadGyroRotationRate(ShellVector3& out) = 0;
    virtual bool ReadDeviceMotion(ShellDeviceMotion& out) = 0;
};

// Readings set by whoever owns the source (tests, the input replay); each kind is absent until set.
// The accelerometer's timestamp is taken from the clock the source was given at each read.
class ShellSetMotionSource final : public ShellMotionSource
{
public:
    void SetAccelerometerAvailable(bool available);
    void SetGyroAvailable(bool available);
    void SetAcceleration(const ShellVector3& acceleration);
    void SetGyroRotationRate(const ShellVector3& rate);
    void SetDeviceMotion(const ShellDeviceMotion& motion);
    // Missing fields of a partial update keep their last value.
    ShellDeviceMotion GetDeviceMotion() const;
    void Clear();

    bool IsAccelerometerAvailable() override;
    bool IsGyroAvailable() override;
    bool ReadAccelerometer(ShellAccelerometerData& out) override;
    bool ReadGyroRotationRate(ShellVector3& out) override;
    bool ReadDeviceMotion(ShellDeviceMotion& out) override;

private:
    mutable std::mutex m_Mutex;
    bool m_AccelerometerAvailable = true;
    bool m_GyroAvailable = true;
    bool m_HasAcceleration = false;
    bool m_HasGyro = false;
    bool m_HasDeviceMotion = false;
    ShellVector3 m_Acceleration;
    ShellVector3 m_GyroRate;
    ShellDeviceMotion m_DeviceMotion;
};

// The source used by motion managers made from now on: null restores the machine's sensors (SDL2;
// on most desktops there are none, so nothing is available). Not owned.
void ShellSetMotionSourceOverride(ShellMotionSource* source);
ShellMotionSource& ShellCurrentMotionSource();

using ShellAccelerometerHandler = void (*)(const ShellAccelerometerData& data, void* userData);

// The motion manager over one source. Accelerometer updates run a thread of their own that reads the
// source every interval and calls the handler there; Stop* and the destructor join it.
class ShellMotionManager
{
public:
    explicit ShellMotionManager(ShellMotionSource& source) : m_Source(source) {}
    ~ShellMotionManager() { StopAccelerometerUpdates(); }
    ShellMotionManager(const ShellMotionManager&) = delete;
    ShellMotionManager& operator=(const ShellMotionManager&) = delete;

    bool IsAccelerometerAvailable() const { return m_Source.IsAccelerometerAvailable(); }
    bool IsGyroAvailable() const { return m_Source.IsGyroAvailable(); }

    // Interval in seconds (positive); a running stream is restarted with the new handler.
    void StartAccelerometerUpdates(float intervalSeconds, ShellAccelerometerHandler handler, void* userData);
    void StopAccelerometerUpdates();
    bool IsAccelerometerActive() const { return m_Thread.joinable(); }
    float GetAccelerometerUpdateInterval() const { return m_Interval; }

    void StartGyroUpdates() { m_GyroActive = true; }
    void StartDeviceMotionUpdates() { m_DeviceMotionActive = true; }
    void StopGyroUpdates() { m_GyroActive = false; }
    void StopDeviceMotionUpdates() { m_DeviceMotionActive = false; }
    // The latest readings; false while those updates are off or the source has none.
    bool GetGyroRotationRate(ShellVector3& out) const { return m_GyroActive && m_Source.ReadGyroRotationRate(out); }
    bool GetDeviceMotion(ShellDeviceMotion& out) const { return m_DeviceMotionActive && m_Source.ReadDeviceMotion(out); }

private:
    void RunAccelerometer();

    ShellMotionSource& m_Source;
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    bool m_Stopping = false;
    float m_Interval = 0.0f;
    ShellAccelerometerHandler m_Handler = nullptr;
    void* m_UserData = nullptr;
    std::thread m_Thread;
    bool m_GyroActive = false;
    bool m_DeviceMotionActive = false;
};

// The engine's entries the shell delivers motion through (the player interface's setters).
struct ShellMotionInput
{
    void (*didAccelerate)(float x, float y, float z, double timestamp) = nullptr;
    void (*setGyroRotationRate)(float x, float y, float z) = nullptr;
    void (*setGyroRotationRateUnbiased)(float x, float y, float z) = nullptr;
    void (*setUserAcceleration)(float x, float y, float z) = nullptr;
    void (*setGravity)(float x, float y, float z) = nullptr;
    void (*setAttitude)(float x, float y, float z, float w) = nullptr;
};

// The engine view's content orientation (1 portrait, 2 upside down, 3 landscape right, 4 landscape
// left; 0 unknown), read each time a reading is delivered. Any thread.
void ShellSetContentOrientation(int orientation);
int ShellContentOrientation();

// The orientation correction: 2 (-x, -y, z); 3 (-y, x, z); 4 (y, -x, z); anything else unchanged.
ShellVector3 CorrectForOrientation(const ShellVector3& v, int orientation);
// a * q with q the orientation's quaternion for 2, 3 and 4; other orientations leave a unchanged.
ShellQuaternion AdjustAttitudeForOrientation(const ShellQuaternion& a, int orientation);

// Creates the manager (and its queue) once: when this call made it, the accelerometer is available and
// frequency is above 0, samples stream to input.didAccelerate every 1 / frequency seconds,
// orientation-corrected. Gyroscope and device-motion updates start only with the feature switch on.
void ShellStartMotionUpdates(int accelerometerFrequency, const ShellMotionInput& input);
// Stops every update, joins the motion thread and releases the manager.
void ShellStopMotionUpdates();
// The per-frame copy: gyroscope rate, unbiased rate, user acceleration, gravity (each
// orientation-corrected) and the adjusted attitude; absent readings are zero with attitude (0, 0, 0, 1).
void ShellUpdateMotion(const ShellMotionInput& input);
// False without a manager.
bool ShellIsGyroAvailable();
// The manager while motion updates run; null otherwise.
ShellMotionManager* ShellGetMotionManager();
