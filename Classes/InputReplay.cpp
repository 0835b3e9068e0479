/*
 * Reads input events from JSON text and plays them into the shell. ParseInputReplay has the JSON
 * layer fill one StoredEvent per array element, lets Convert check it and copy what its type uses
 * into a ReplayEvent, then sorts the result by frame; the first bad event fails the whole parse.
 * ReplayFingers and ReplayDevices take the parsed events one at a time. The first keeps a touch
 * object per finger from its began event to its ended or cancelled one, the second a motion source
 * and a list of virtual gamepads. Both carry state from event to event, so events must be
 * delivered in order.
 */
#include "Classes/InputReplay.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "Platform/Shell/ShellControllers.h"
#include "Platform/Shell/ShellKeyboard.h"
#include "Platform/Shell/ShellMotion.h"
#include "Platform/Shell/PropertyList.h"
#include "Platform/Shell/ShellTouch.h"
#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Platform/iOS/PlayerInputInterface.h"
#include "Runtime/Serialization/Json/JsonTransferReader.h"

namespace
{
// Indexed by ReplayMotionField, so the order must match that enum. The names serve both as the
// JSON keys in StoredEvent::Transfer and in the error texts of ConvertMotion.
const char* const kMotionFieldNames[kReplayMotionFieldCount] = {"acceleration", "rotationRate", "gravity",
                                                                  "userAcceleration", "attitude"};

// One event as the file spells it; the fields a type does not use are ignored.
struct StoredEvent
{
    // A missing "frame" leaves this -1, which Convert refuses, so an event cannot slip in at frame
    // 0 by omission.
    int64_t frame = -1;
    core::string type;
    int32_t finger = 0;
    double x = 0.0;
    double y = 0.0;
    core::string key;
    bool pressed = true;
    int32_t joystick = 0;
    int32_t axis = 0;
    float value = 0.0f;
    int32_t orientation = 0;
    core::string text;
    core::string name;
    int32_t controller = 0;
    // One list per reading, of whatever length the file gives; ConvertMotion checks the length
    // before it copies into the fixed rows of ReplayEvent.
    std::vector<float> motion[kReplayMotionFieldCount];
    core::string payload;
    bool accept = true;

    // The strings are the JSON keys of the file format, so renaming one makes existing replay
    // files lose that field. A field that is absent keeps its default from above.
    template <class Backend>
    void Transfer(Backend& transfer)
    {
        transfer.Transfer(frame, "frame");
        transfer.Transfer(type, "type");
        transfer.Transfer(finger, "finger");
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(key, "key");
        transfer.Transfer(pressed, "pressed");
        transfer.Transfer(joystick, "joystick");
        transfer.Transfer(axis, "axis");
        transfer.Transfer(value, "value");
        transfer.Transfer(orientation, "orientation");
        transfer.Transfer(text, "text");
        transfer.Transfer(name, "name");
        transfer.Transfer(controller, "controller");
        for (int field = 0; field < kReplayMotionFieldCount; ++field)
            transfer.Transfer(motion[field], kMotionFieldNames[field]);
        transfer.Transfer(payload, "payload");
        transfer.Transfer(accept, "accept");
    }
};

struct TypeName
{
    const char* name;
    ReplayEventType type;
};

// Convert searches this table from the front for an exact, case-sensitive match. A new
// ReplayEventType needs a row here before a file can name it.
const TypeName kTypeNames[] = {
    {"touchBegan", ReplayEventType::TouchBegan}, {"touchMoved", ReplayEventType::TouchMoved},
    {"touchEnded", ReplayEventType::TouchEnded}, {"touchCancelled", ReplayEventType::TouchCancelled},
    {"key", ReplayEventType::Key},               {"joystick", ReplayEventType::Joystick},
    {"pause", ReplayEventType::Pause},           {"resume", ReplayEventType::Resume},
    {"quit", ReplayEventType::Quit},
    {"screenConnected", ReplayEventType::ScreenConnected}, {"screenDisconnected", ReplayEventType::ScreenDisconnected},
    {"orientation", ReplayEventType::Orientation},
    {"text", ReplayEventType::Text}, {"motion", ReplayEventType::Motion},
    {"controllerConnected", ReplayEventType::ControllerConnected},
    {"controllerDisconnected", ReplayEventType::ControllerDisconnected},
    {"controllerButton", ReplayEventType::ControllerButton}, {"controllerAxis", ReplayEventType::ControllerAxis},
    {"remoteNotification", ReplayEventType::RemoteNotification},
    {"gameServiceSignIn", ReplayEventType::GameServiceSignIn},
    {"gameServiceViewDone", ReplayEventType::GameServiceViewDone},
    {"movie", ReplayEventType::Movie},
};

// The index is the event's 0-based place in the file's array, taken before sorting: index 2 with
// "is not an object" gives "event 2: is not an object".
std::string EventError(size_t index, const std::string& what)
{
    return "event " + std::to_string(index) + ": " + what;
}

// Copies the readings the file gave and marks them in hasMotion, so that ReplayDevices::Deliver
// can leave the others as they were. An empty list counts as absent, and an event with no reading
// at all is an error.
bool ConvertMotion(const StoredEvent& stored, size_t index, ReplayEvent& event, std::string& error)
{
    bool any = false;
    for (int field = 0; field < kReplayMotionFieldCount; ++field)
    {
        const std::vector<float>& values = stored.motion[field];
        if (values.empty())
            continue;
        // Attitude is a quaternion of four numbers, the other readings are vectors of three: an
        // "attitude" of [0, 0, 0] fails with "needs 4 numbers".
        const size_t wanted = field == kReplayAttitude ? 4 : 3;
        // v - v is 0 for a finite number but NaN for an infinity or a NaN, so the comparison fails
        // for both.
        const bool finite = std::all_of(values.begin(), values.end(), [](float v) { return v - v == 0.0f; });
        if (values.size() != wanted || !finite)
        {
            error = EventError(index, std::string("\"") + kMotionFieldNames[field] + "\" needs " + std::to_string(wanted) + " numbers");
            return false;
        }
        // The size check above keeps this copy inside the row of four floats. For a three-number
        // reading the fourth float stays 0.
        std::copy(values.begin(), values.end(), event.motion[field]);
        event.hasMotion[field] = true;
        any = true;
    }
    if (!any)
        error = EventError(index, "a motion event needs a reading");
    return any;
}

// Reads event.type to tell a button from an axis, so Convert must have set it before the call.
bool ConvertController(const StoredEvent& stored, size_t index, ReplayEvent& event, std::string& error)
{
    const bool button = event.type == ReplayEventType::ControllerButton;
    const std::string name = core::ToStd(stored.name);
    if (button ? !ShellIsGamepadButtonName(name.c_str()) : !ShellIsGamepadAxisName(name.c_str()))
    {
        error = EventError(index, std::string("unknown gamepad ") + (button ? "button" : "axis") + " \"" + name + "\"");
        return false;
    }
    if (stored.controller < 0)
    {
        error = EventError(index, "controller must be 0 or more");
        return false;
    }
    // Written as a negated range check because a NaN fails both comparisons and is refused with
    // the rest; 1.0 passes, 1.5 does not. A button's value is not checked, as Deliver uses pressed
    // for it.
    if (!button && !(stored.value >= -1.0f && stored.value <= 1.0f))
    {
        error = EventError(index, "an axis value must be -1..1");
        return false;
    }
    // The file's "name" travels in text from here on; ReplayDevices::Deliver reads the button or
    // axis name from there.
    event.text = name;
    event.controller = stored.controller;
    event.pressed = stored.pressed;
    event.value = stored.value;
    return true;
}

// Relies on the four touch types being the first in ReplayEventType. A type inserted before
// TouchCancelled would be taken for a touch.
bool IsTouch(ReplayEventType type)
{
    return type <= ReplayEventType::TouchCancelled;
}

// Validates one stored event and fills the fields its type needs; the others keep the defaults of
// ReplayEvent. On false, error is set and event may be half filled, so the caller must drop it.
bool Convert(const StoredEvent& stored, size_t index, ReplayEvent& event, std::string& error)
{
    const TypeName* found = std::find_if(std::begin(kTypeNames), std::end(kTypeNames),
                                         [&](const TypeName& entry) { return stored.type == entry.name; });
    if (found == std::end(kTypeNames))
    {
        error = EventError(index, "unknown type \"" + core::ToStd(stored.type) + "\"");
        return false;
    }
    if (stored.frame < 0)
    {
        error = EventError(index, "needs a frame number of 0 or more");
        return false;
    }
    // Set before the branches, since they choose by event.type and ConvertController reads it too.
    event.frame = stored.frame;
    event.type = found->type;
    if (IsTouch(event.type))
    {
        // The finger is later an index into ReplayFingers::m_Fingers: with ten fingers, 9 is
        // accepted and 10 is refused.
        if (stored.finger < 0 || stored.finger >= kReplayFingerCount)
        {
            error = EventError(index, "finger must be 0.." + std::to_string(kReplayFingerCount - 1));
            return false;
        }
        // NaN is the one value that does not equal itself, so these comparisons catch it without a
        // range check.
        if (!(stored.x == stored.x) || !(stored.y == stored.y))
        {
            error = EventError(index, "touch position is not a number");
            return false;
        }
        event.finger = stored.finger;
        event.x = stored.x;
        event.y = stored.y;
    }
    else if (event.type == ReplayEventType::Key)
    {
        if (stored.key.empty())
        {
            error = EventError(index, "a key event needs a key name");
            return false;
        }
        event.key = core::ToStd(stored.key);
        event.pressed = stored.pressed;
    }
    else if (event.type == ReplayEventType::ScreenConnected)
    {
        // Compared so that a value that is not a number fails too.
        if (!(stored.x >= 1.0 && stored.x <= kReplayMaxScreenSide) || !(stored.y >= 1.0 && stored.y <= kReplayMaxScreenSide))
        {
            error = EventError(index, "a screen needs x and y of 1.." + std::to_string(static_cast<int>(kReplayMaxScreenSide)) + " points");
            return false;
        }
        event.x = stored.x;
        event.y = stored.y;
    }
    else if (event.type == ReplayEventType::Orientation)
    {
        if (stored.orientation < 1 || stored.orientation > 4)
        {
            error = EventError(index, "an orientation event needs \"orientation\" 1..4");
            return false;
        }
        event.orientation = stored.orientation;
    }
    else if (event.type == ReplayEventType::RemoteNotification)
    {
        // Parsed here as a check, so that a bad payload is reported with its event number at load
        // time rather than when its frame comes. The parsed value is dropped and the event keeps
        // the text.
        PropertyListValue payload;
        std::string problem;
        if (!ParsePropertyListJson(stored.payload.c_str(), stored.payload.size(), payload, problem) || !payload.IsDictionary())
        {
            // The parser's own message is added in brackets when there is one. Text that parsed
            // without a message but is no dictionary gets the plain sentence.
            error = EventError(index, "a remote notification needs a JSON object as its payload" +
                                          (problem.empty() ? std::string() : " (" + problem + ")"));
            return false;
        }
        event.payload = core::ToStd(stored.payload);
    }
    else if (event.type == ReplayEventType::GameServiceSignIn)
        event.accept = stored.accept;
    else if (event.type == ReplayEventType::Joystick)
    {
        event.joystick = stored.joystick;
        event.axis = stored.axis;
        event.value = stored.value;
    }
    else if (event.type == ReplayEventType::Text)
        event.text = core::ToStd(stored.text);
    else if (event.type == ReplayEventType::Movie)
    {
        if (stored.text.empty())
        {
            error = EventError(index, "a movie event needs the file as \"text\"");
            return false;
        }
        event.text = core::ToStd(stored.text);
        event.key = core::ToStd(stored.key);
        event.pressed = stored.pressed;
    }
    else if (event.type == ReplayEventType::Motion)
        return ConvertMotion(stored, index, event, error);
    else if (event.type == ReplayEventType::ControllerButton || event.type == ReplayEventType::ControllerAxis)
        return ConvertController(stored, index, event, error);
    // Types without fields of their own, such as pause, quit or controllerConnected, reach this
    // with just frame and type set.
    return true;
}
} // namespace

bool ParseInputReplay(const char* text, size_t length, std::vector<ReplayEvent>& events, std::string& error)
{
    events.clear();
    // The reader takes a C string without a length, so the copy supplies the terminator that text
    // need not have. A null text becomes an empty string.
    const std::string copy(text != nullptr ? text : "", text != nullptr ? length : 0);
    JsonTransferReader reader(copy.c_str());
    if (reader.HasParseError())
    {
        error = std::string("not JSON: ") + reader.GetParseError() + " at offset " + std::to_string(reader.GetParseErrorOffset());
        return false;
    }
    // Checked on the raw JSON first, so a missing or wrongly typed "events" is an error and not an
    // empty replay.
    const JsonValue* member = reader.GetMember("events");
    if (member == nullptr || !member->IsArray())
    {
        error = "the file needs an \"events\" array";
        return false;
    }
    std::vector<StoredEvent> stored;
    reader.Transfer(stored, "events");
    events.reserve(stored.size());
    for (size_t i = 0; i < stored.size(); ++i)
    {
        // The raw element beside stored[i]: the typed copy no longer shows what kind of JSON value
        // it came from, so kind checks are made on this one.
        const JsonValue& object = member->GetArray()[static_cast<rapidjson::SizeType>(i)];
        if (!object.IsObject())
        {
            error = EventError(i, "is not an object");
            events.clear();
            return false;
        }
        // The reader would turn 2.5 or "3" into some whole number: the file's value must be one.
        const JsonValue::ConstMemberIterator frame = object.FindMember("frame");
        // An absent frame passes here and is caught in Convert, where the stored -1 gives the
        // message about a missing number.
        if (frame != object.MemberEnd() && !frame->value.IsInt64())
        {
            error = EventError(i, "\"frame\" must be a whole number");
            events.clear();
            return false;
        }
        ReplayEvent event;
        if (!Convert(stored[i], i, event, error))
        {
            events.clear();
            return false;
        }
        events.push_back(std::move(event));
    }
    // Stable, so events of one frame keep their file order: frames 5, 3, 5 become 3, then the
    // first 5, then the second. A touch that begins and ends in one frame depends on this.
    std::stable_sort(events.begin(), events.end(), [](const ReplayEvent& a, const ReplayEvent& b) { return a.frame < b.frame; });
    return true;
}

bool LoadInputReplayFile(const std::string& path, std::vector<ReplayEvent>& events, std::string& error)
{
    // Binary mode keeps the bytes as they are on disk, so the offset in a parse error matches the
    // file.
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        error = "cannot read " + path;
        return false;
    }
    std::ostringstream contents;
    contents << file.rdbuf();
    const std::string text = contents.str();
    if (!ParseInputReplay(text.data(), text.size(), events, error))
    {
        // Puts the path before the parser's message, giving for example "path: event 2: is not an
        // object".
        error = path + ": " + error;
        return false;
    }
    return true;
}

void ReplayFingers::Deliver(const ReplayEvent& event, double timestamp)
{
    if (!IsTouch(event.type) || event.finger < 0 || event.finger >= kReplayFingerCount)
        return;
    // A reference to the array slot, so creating a touch below and clearing it at the end change
    // m_Fingers itself.
    ShellTouch*& finger = m_Fingers[event.finger];
    if (event.type == ReplayEventType::TouchBegan)
    {
        // A second began without an end replaces the old touch; the player is sent no end or
        // cancel for it.
        if (finger != nullptr)
            finger->Release();
        finger = ShellTouch::Create(m_View);
        finger->PlaceAt(event.x, event.y);
        finger->phase = kShellTouchBegan;
    }
    else
    {
        if (finger == nullptr)
            return;
        finger->MoveTo(event.x, event.y);
        finger->phase = event.type == ReplayEventType::TouchMoved   ? kShellTouchMoved
                        : event.type == ReplayEventType::TouchEnded ? kShellTouchEnded
                                                                    : kShellTouchCancelled;
    }
    finger->timestamp = timestamp;
    // Gathers the fingers now down, without gaps, including the one this event is about; an ending
    // finger is still in the list while its end is sent. The arrays live on the stack, so
    // touchEvent is good for the length of this call.
    ShellTouch* all[kReplayFingerCount];
    size_t allCount = 0;
    for (ShellTouch* touch : m_Fingers)
    {
        if (touch != nullptr)
            all[allCount++] = touch;
    }
    ShellTouchEvent touchEvent;
    touchEvent.allTouches = all;
    touchEvent.allTouchCount = allCount;
    ShellTouch* changed[1] = {finger};
    switch (event.type)
    {
    case ReplayEventType::TouchBegan: PlayerSendTouchesBegin(changed, 1, touchEvent); break;
    case ReplayEventType::TouchMoved: PlayerSendTouchesMoved(changed, 1, touchEvent); break;
    case ReplayEventType::TouchEnded: PlayerSendTouchesEnded(changed, 1, touchEvent); break;
    default: PlayerSendTouchesCancelled(changed, 1, touchEvent); break;
    }
    // Released after the send, because the player is handed this very object. The empty slot makes
    // later moves of the finger do nothing until it begins again.
    if (event.type == ReplayEventType::TouchEnded || event.type == ReplayEventType::TouchCancelled)
    {
        finger->Release();
        finger = nullptr;
    }
}

void ReplayFingers::LiftAll()
{
    // Loops by reference so that the slots themselves become null; a repeated call, such as the
    // one from the destructor, then finds nothing to release.
    for (ShellTouch*& finger : m_Fingers)
    {
        if (finger != nullptr)
            finger->Release();
        finger = nullptr;
    }
}

// --- devices ---

ReplayDevices::ReplayDevices() : m_Motion(new ShellSetMotionSource())
{
}

// Unplugs the gamepads still attached, so none outlives the replay that plugged it in. The motion
// source is deleted here as well, so a reference from MotionSource() must not be used afterwards.
ReplayDevices::~ReplayDevices()
{
    for (int handle : m_Gamepads)
        ShellDetachVirtualGamepad(handle);
    delete m_Motion;
}

bool ReplayDevices::UsesMotion(const std::vector<ReplayEvent>& events)
{
    return std::any_of(events.begin(), events.end(), [](const ReplayEvent& e) { return e.type == ReplayEventType::Motion; });
}

// True means the type belongs to the devices, not that something happened: typing without a
// keyboard or addressing an absent gamepad also returns true.
bool ReplayDevices::Deliver(const ReplayEvent& event)
{
    switch (event.type)
    {
    case ReplayEventType::Text:
        if (KeyboardDelegate::Exists())
            KeyboardDelegate::Instance().TypeText(event.text.c_str());
        return true;
    case ReplayEventType::Motion:
    {
        const auto vector = [&](int field) {
            return ShellVector3{event.motion[field][0], event.motion[field][1], event.motion[field][2]};
        };
        // Starts from the current readings, so those the event leaves out are written back
        // unchanged by SetDeviceMotion below.
        ShellDeviceMotion motion = m_Motion->GetDeviceMotion();
        if (event.hasMotion[kReplayAcceleration])
            m_Motion->SetAcceleration(vector(kReplayAcceleration));
        if (event.hasMotion[kReplayRotationRate])
        {
            // The rotation rate is held in two places, the gyro reading and the device motion, and
            // both are set so that they agree.
            m_Motion->SetGyroRotationRate(vector(kReplayRotationRate));
            motion.rotationRate = vector(kReplayRotationRate);
        }
        if (event.hasMotion[kReplayGravity])
            motion.gravity = vector(kReplayGravity);
        if (event.hasMotion[kReplayUserAcceleration])
            motion.userAcceleration = vector(kReplayUserAcceleration);
        if (event.hasMotion[kReplayAttitude])
        {
            const float* q = event.motion[kReplayAttitude];
            motion.attitude = ShellQuaternion{q[0], q[1], q[2], q[3]};
        }
        // Acceleration is not part of the device motion record, so an event with acceleration
        // alone skips this update.
        if (event.hasMotion[kReplayRotationRate] || event.hasMotion[kReplayGravity] ||
            event.hasMotion[kReplayUserAcceleration] || event.hasMotion[kReplayAttitude])
            m_Motion->SetDeviceMotion(motion);
        return true;
    }
    case ReplayEventType::ControllerConnected:
    {
        const int handle = ShellAttachVirtualGamepad();
        // A negative handle means no gamepad was attached and is not kept, so the "controller"
        // numbers count those that were. If the second of three attempts fails, controller 1 is
        // the third.
        if (handle >= 0)
            m_Gamepads.push_back(handle);
        return true;
    }
    case ReplayEventType::ControllerDisconnected:
        if (!m_Gamepads.empty())
        {
            // Taking the last one leaves the numbers of the remaining gamepads unchanged.
            ShellDetachVirtualGamepad(m_Gamepads.back());
            m_Gamepads.pop_back();
        }
        return true;
    case ReplayEventType::ControllerButton:
    case ReplayEventType::ControllerAxis:
    {
        // The parser cannot know how many gamepads will be plugged in at a given frame, so the
        // upper bound is checked here; the event is reported and skipped.
        if (event.controller < 0 || static_cast<size_t>(event.controller) >= m_Gamepads.size())
        {
            std::printf("Input replay: no gamepad %d is plugged in.\n", event.controller);
            return true;
        }
        const int handle = m_Gamepads[static_cast<size_t>(event.controller)];
        if (event.type == ReplayEventType::ControllerButton)
            ShellSetVirtualGamepadButton(handle, event.text.c_str(), event.pressed);
        else
            ShellSetVirtualGamepadAxis(handle, event.text.c_str(), event.value);
        return true;
    }
    default: return false;
    }
}
