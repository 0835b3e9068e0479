#pragma once

#include <cmath>

// Location and heading: the delegate a location manager reports to. Nothing here starts a location
// service (the machine has none), so its methods run only when something feeds them (tests). The
// engine hands in where the readings go. Main thread.

struct ShellLocation
{
    double timestamp = 0.0; // seconds since 1970
    double latitude = 0.0;
    double longitude = 0.0;
    double altitude = 0.0;
    double horizontalAccuracy = 0.0;
    double verticalAccuracy = 0.0;
};

struct ShellHeading
{
    double magneticHeading = 0.0; // degrees
    double trueHeading = 0.0;
    double x = 0.0; // raw field
    double y = 0.0;
    double z = 0.0;
    double timestamp = 0.0; // seconds since 1970
};

// The engine's side: where a stored location and heading go (floats as the engine keeps them).
struct ShellLocationInput
{
    void (*setLocation)(double timestamp, float latitude, float longitude, float altitude, float horizontalAccuracy,
                        float verticalAccuracy) = nullptr;
    void (*setHeading)(float magneticHeading, float trueHeading, float rawX, float rawY, float rawZ, double timestamp) = nullptr;
};

enum ShellLocationStatus : int
{
    kLocationStatusStopped = 0,
    kLocationStatusRunning = 2,
    kLocationStatusFailed = 3,
};

class LocationServiceDelegate
{
public:
    explicit LocationServiceDelegate(const ShellLocationInput& input) : m_Input(input) {}

    // The last of the locations is stored; none leaves everything as it was.
    void didUpdateLocations(const ShellLocation* locations, int count);
    // Raw x and y orientation-corrected; both headings turned by the content orientation.
    void didUpdateHeading(const ShellHeading& heading);
    bool shouldDisplayHeadingCalibration() const { return false; }
    void didFailWithError();

    int LocationStatus() const { return m_LocationStatus; }
    int HeadingStatus() const { return m_HeadingStatus; }
    // The platform's kilometre accuracy and the distance filter in metres.
    float DesiredAccuracy() const { return m_DesiredAccuracy; }
    float DistanceFilter() const { return m_DistanceFilter; }

private:
    ShellLocationInput m_Input;
    int m_LocationStatus = kLocationStatusStopped;
    int m_HeadingStatus = kLocationStatusStopped;
    float m_DesiredAccuracy = 1000.0f;
    float m_DistanceFilter = 500.0f;
};

// A heading turned for content orientation 2 (-180), 3 (-270) or 4 (-90): fmodf(h + 360 + offset, 360).
float HeadingForOrientation(float heading, int orientation);
// No location service on this machine: no compass.
bool ShellIsCompassAvailable();
