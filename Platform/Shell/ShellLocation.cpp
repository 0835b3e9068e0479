/*
 * Passes location and heading readings to the engine's setters, turning headings and the raw field
 * to match the content orientation. An update sets its status to running before the setter is
 * checked, so the status advances even without a setter. A failure marks both statuses failed
 * until a later reading of either kind sets its own back.
 */
#include "Platform/Shell/ShellLocation.h"

#include "Platform/Shell/ShellMotion.h"

namespace
{
constexpr float kFullTurn = 360.0f;
} // namespace

// The full turn keeps the sum positive for headings from 0 up, because fmod keeps the sign of its
// dividend: heading 10 with orientation 2 gives 10 + 360 - 180 = 190, not -170.
float HeadingForOrientation(float heading, int orientation)
{
    float offset = 0.0f;
    switch (orientation)
    {
    case 2: offset = -180.0f; break;
    case 3: offset = -270.0f; break;
    case 4: offset = -90.0f; break;
    default: break;
    }
    return std::fmod(heading + kFullTurn + offset, kFullTurn);
}

void LocationServiceDelegate::didUpdateLocations(const ShellLocation* locations, int count)
{
    if (locations == nullptr || count <= 0)
        return;
    const ShellLocation& last = locations[count - 1];
    m_LocationStatus = kLocationStatusRunning;
    if (m_Input.setLocation != nullptr)
        m_Input.setLocation(last.timestamp, static_cast<float>(last.latitude), static_cast<float>(last.longitude),
                            static_cast<float>(last.altitude), static_cast<float>(last.horizontalAccuracy),
                            static_cast<float>(last.verticalAccuracy));
}

void LocationServiceDelegate::didUpdateHeading(const ShellHeading& heading)
{
    m_HeadingStatus = kLocationStatusRunning;
    // Read once so that the field and both headings use the same orientation.
    const int orientation = ShellContentOrientation();
    const ShellVector3 raw = CorrectForOrientation({heading.x, heading.y, heading.z}, orientation);
    const float magnetic = HeadingForOrientation(static_cast<float>(heading.magneticHeading), orientation);
    const float trueHeading = HeadingForOrientation(static_cast<float>(heading.trueHeading), orientation);
    if (m_Input.setHeading != nullptr)
        m_Input.setHeading(magnetic, trueHeading, static_cast<float>(raw.x), static_cast<float>(raw.y),
                           static_cast<float>(raw.z), heading.timestamp);
}

void LocationServiceDelegate::didFailWithError()
{
    m_LocationStatus = kLocationStatusFailed;
    m_HeadingStatus = kLocationStatusFailed;
}

bool ShellIsCompassAvailable()
{
    return false;
}
