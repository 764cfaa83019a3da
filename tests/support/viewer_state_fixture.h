// The fixture of tests whose code reads and writes viewerState.
#pragma once

#include <gtest/gtest.h>

#include "state/viewer_state.h"

// The viewer's window on a 1080-line screen: four fifths of its height, square.
inline constexpr int windowSide = 864;

// One pixel near the window's centre, on the trackball hemisphere's scale.
inline constexpr double pixelStep = 2.0 / windowSide;

// Every test starts from the record as the program starts with it, in a
// window `side` pixels square, and leaves it so for the next test. Base is
// ::testing::Test or a ::testing::TestWithParam<>.
template <typename Base = ::testing::Test>
class ViewerStateFixture : public Base {
protected:
    explicit ViewerStateFixture(int side = windowSide) : side(side) {}

    void SetUp() override
    {
        viewerState = initialViewerState;
        viewerState.windowWidth = side;
        viewerState.windowHeight = side;
    }

    void TearDown() override { viewerState = initialViewerState; }

private:
    int side;
};
