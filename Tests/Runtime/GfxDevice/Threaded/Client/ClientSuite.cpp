#include <gtest/gtest.h>

#include "Tests/Runtime/GfxDevice/Threaded/ClientFixtures.h"

// Once for the suite: the fixture's tests are spread over the area files.
INSTANTIATE_TEST_SUITE_P(ThreadedAndDirect, ClientOverRecordingBothModes, ::testing::Values(true, false));
