#include "Classes/InputReplay.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "Platform/Shell/PropertyList.h"
#include "Platform/Shell/ShellTouch.h"
#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Platform/iOS/PlayerInputInterface.h"
#include "Runtime/Serialization/Json/JsonTransferReader.h"

namespace
{
// One event as the file spells it; the fields a type does not use are ignored.
struct StoredEvent
{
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
    core::string payload;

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
        transfer.Transfer(payload, "payload");
    }
};

struct TypeName
{
    const char* name;
    ReplayEventType type;
};

const TypeName kTypeNames[] = {
    {"touchBegan", ReplayEventType::TouchBegan}, {"touchMoved", ReplayEventType::TouchMoved},
    {"touchEnded", ReplayEventType::TouchEnded}, {"touchCancelled", ReplayEventType::TouchCancelled},
    {"key", ReplayEventType::Key},               {"joystick", ReplayEventType::Joystick},
    {"pause", ReplayEventType::Pause},           {"resume", ReplayEventType::Resume},
    {"quit", ReplayEventType::Quit},
    {"screenConnected", ReplayEventType::ScreenConnected}, {"screenDisconnected", ReplayEventType::ScreenDisconnected},
    {"remoteNotification", ReplayEventType::RemoteNotification},
};

bool IsTouch(ReplayEventType type)
{
    return type <= ReplayEventType::TouchCancelled;
}

std::string EventError(size_t index, const std::string& what)
{
    return "event " + std::to_string(index) + ": " + what;
}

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
    event.frame = stored.frame;
    event.type = found->type;
    if (IsTouch(event.type))
    {
        if (stored.finger < 0 || stored.finger >= kReplayFingerCount)
        {
            error = EventError(index, "finger must be 0.." + std::to_string(kReplayFingerCount - 1));
            return false;
        }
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
    else if (event.type == ReplayEventType::RemoteNotification)
    {
        PropertyListValue payload;
        std::string problem;
        if (!ParsePropertyListJson(stored.payload.c_str(), stored.payload.size(), payload, problem) || !payload.IsDictionary())
        {
            error = EventError(index, "a remote notification needs a JSON object as its payload" +
                                          (problem.empty() ? std::string() : " (" + problem + ")"));
            return false;
        }
        event.payload = core::ToStd(stored.payload);
    }
    else if (event.type == ReplayEventType::Joystick)
    {
        event.joystick = stored.joystick;
        event.axis = stored.axis;
        event.value = stored.value;
    }
    return true;
}
} // namespace

bool ParseInputReplay(const char* text, size_t length, std::vector<ReplayEvent>& events, std::string& error)
{
    events.clear();
    const std::string copy(text != nullptr ? text : "", text != nullptr ? length : 0);
    JsonTransferReader reader(copy.c_str());
    if (reader.HasParseError())
    {
        error = std::string("not JSON: ") + reader.GetParseError() + " at offset " + std::to_string(reader.GetParseErrorOffset());
        return false;
    }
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
        const JsonValue& object = member->GetArray()[static_cast<rapidjson::SizeType>(i)];
        if (!object.IsObject())
        {
            error = EventError(i, "is not an object");
            events.clear();
            return false;
        }
        // The reader would turn 2.5 or "3" into some whole number: the file's value must be one.
        const JsonValue::ConstMemberIterator frame = object.FindMember("frame");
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
    std::stable_sort(events.begin(), events.end(), [](const ReplayEvent& a, const ReplayEvent& b) { return a.frame < b.frame; });
    return true;
}

bool LoadInputReplayFile(const std::string& path, std::vector<ReplayEvent>& events, std::string& error)
{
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
        error = path + ": " + error;
        return false;
    }
    return true;
}

void ReplayFingers::Deliver(const ReplayEvent& event, double timestamp)
{
    if (!IsTouch(event.type) || event.finger < 0 || event.finger >= kReplayFingerCount)
        return;
    ShellTouch*& finger = m_Fingers[event.finger];
    if (event.type == ReplayEventType::TouchBegan)
    {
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
    if (event.type == ReplayEventType::TouchEnded || event.type == ReplayEventType::TouchCancelled)
    {
        finger->Release();
        finger = nullptr;
    }
}

void ReplayFingers::LiftAll()
{
    for (ShellTouch*& finger : m_Fingers)
    {
        if (finger != nullptr)
            finger->Release();
        finger = nullptr;
    }
}
