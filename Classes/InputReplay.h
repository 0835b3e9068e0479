#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A replay file: input events tagged with the display frame (0: the start step's first frame, paused
// frames counted too) before which each is delivered, read with the
// engine's JSON layer. {"events": [{"frame": 3, "type": "touchBegan", "finger": 0, "x": 10, "y": 20}, ...]}
// Types: "touchBegan", "touchMoved", "touchEnded", "touchCancelled" (finger 0..9, window points),
// "key" (key name, pressed), "joystick" (joystick 0..11, axis 0..27, value), "pause", "resume",
// "quit" (the application is terminated), "screenConnected" (a further screen of x by y points, each
// 1..4096, is attached), "screenDisconnected" (the last one the replay attached goes) and
// "orientation" (the device turns to orientation 1..4; the interface follows when its root controller
// allows it).
// Devices: "text" (text typed into the on-screen keyboard); "motion" (any of "acceleration",
// "rotationRate", "gravity", "userAcceleration" as [x, y, z] and "attitude" as [x, y, z, w]: the
// readings of the replay's motion source from then on); "controllerConnected" and
// "controllerDisconnected" (a virtual gamepad plugged in; the last one the replay plugged in goes);
// "controllerButton" and "controllerAxis" (controller: 0-based among the replay's gamepads still
// plugged in, name: the gamepad's button or axis name, pressed or value).
// "remoteNotification" (payload: the text of a JSON object, handed over as a received remote
// notification).
// "gameServiceSignIn" (the game service's shown sign-in view ends: accept, default true, signs the
// player in, false refuses).
// "gameServiceViewDone" (the player closes the game service's shown achievements or leaderboard view).
// "movie" (a full-screen movie starts over the game: text, the file's path, relative to the data folder
// unless absolute; key "movie" for the movie player's kind, else the player view controller's;
// pressed, default true: a tap ends it).
enum class ReplayEventType : int32_t
{
    TouchBegan,
    TouchMoved,
    TouchEnded,
    TouchCancelled,
    Key,
    Joystick,
    Pause,
    Resume,
    Quit,
    ScreenConnected,
    ScreenDisconnected,
    Orientation,
    Text,
    Motion,
    ControllerConnected,
    ControllerDisconnected,
    ControllerButton,
    ControllerAxis,
    RemoteNotification,
    GameServiceSignIn,
    GameServiceViewDone,
    Movie,
};

// The readings a "motion" event sets; a reading the event leaves out keeps its value.
enum ReplayMotionField
{
    kReplayAcceleration,
    kReplayRotationRate,
    kReplayGravity,
    kReplayUserAcceleration,
    kReplayAttitude,
    kReplayMotionFieldCount,
};

struct ReplayEvent
{
    int64_t frame = 0;
    ReplayEventType type = ReplayEventType::Key;
    int32_t finger = 0;
    double x = 0.0;
    double y = 0.0;
    std::string key;
    bool pressed = true;
    int32_t joystick = 0;
    int32_t axis = 0;
    float value = 0.0f;
    int32_t orientation = 0;
    std::string text; // "text": the typed text; controller events: the button or axis name
    int32_t controller = 0;
    bool hasMotion[kReplayMotionFieldCount] = {};
    float motion[kReplayMotionFieldCount][4] = {};
    std::string payload;
    bool accept = true;
};

constexpr int kReplayFingerCount = 10;
// The largest side of a replayed screen, in points.
constexpr double kReplayMaxScreenSide = 4096.0;

// Parses the text. On success the events are in frame order (events of one frame in file order);
// on failure false, events empty and error says what and where ("event 2: ...").
bool ParseInputReplay(const char* text, size_t length, std::vector<ReplayEvent>& events, std::string& error);
bool LoadInputReplayFile(const std::string& path, std::vector<ReplayEvent>& events, std::string& error);

class ShellTouch;
class ShellView;
class ShellSetMotionSource;

// The devices of a replay: its motion source, its virtual gamepads and the keyboard's typing. Main
// thread.
class ReplayDevices
{
public:
    ReplayDevices();
    ~ReplayDevices();
    ReplayDevices(const ReplayDevices&) = delete;
    ReplayDevices& operator=(const ReplayDevices&) = delete;

    // Whether any event is a "motion" one: the replay's source then stands in for the sensors.
    static bool UsesMotion(const std::vector<ReplayEvent>& events);
    ShellSetMotionSource& MotionSource() { return *m_Motion; }
    // Carries out a device event; false (nothing done) for other types.
    bool Deliver(const ReplayEvent& event);

private:
    ShellSetMotionSource* m_Motion;
    std::vector<int> m_Gamepads;
};

// The fingers of a replay: its touch events become the shell's touches on a view, sent through the
// player's input interface as a finger on the screen sends them. Main thread.
class ReplayFingers
{
public:
    ReplayFingers() = default;
    ~ReplayFingers() { LiftAll(); }
    ReplayFingers(const ReplayFingers&) = delete;
    ReplayFingers& operator=(const ReplayFingers&) = delete;

    // The view new fingers touch (window points); not retained.
    void SetView(ShellView* view) { m_View = view; }
    // Sends one touch event stamped with the time (seconds); a move or lift of a finger that is not
    // down is no event. Other event types are ignored.
    void Deliver(const ReplayEvent& event, double timestamp);
    // Forgets every finger that is still down without sending anything.
    void LiftAll();

private:
    ShellView* m_View = nullptr;
    ShellTouch* m_Fingers[kReplayFingerCount] = {};
};
