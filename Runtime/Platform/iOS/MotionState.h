#pragma once

// The motion, location and heading readings the shell hands the engine. Written only through the
// player interface's setters, on the main thread.

struct MotionState
{
    float rotationRate[3] = {};
    float gravity[3] = {};
    float rotationRateUnbiased[3] = {};
    float userAcceleration[3] = {};
    float attitude[4] = {0.0f, 0.0f, 0.0f, 1.0f}; // x, y, z, w
};

struct LocationState
{
    double timestamp = 0.0; // seconds since 1970
    float latitude = 0.0f;
    float longitude = 0.0f;
    float altitude = 0.0f;
    float horizontalAccuracy = 0.0f;
    float verticalAccuracy = 0.0f;
};

struct HeadingState
{
    float magneticHeading = 0.0f; // degrees
    float trueHeading = 0.0f;
    float unused = 0.0f;
    float raw[3] = {};
    double timestamp = 0.0; // seconds since 1970
};

MotionState& GetMotionState();
LocationState& GetLocationState();
HeadingState& GetHeadingState();
// Back to the start values (attitude w 1, everything else 0).
void ResetMotionState();
