#pragma once
// Small helpers the view tests share: a prepared processor whose engine has
// published its first pattern, and colour checks on rendered pixels.

#include "ProcessorDriver.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace viewtest
{

// A processor after the host's first block: the engine has generated its
// first pattern and published it for the window.
inline std::unique_ptr<VlkProcessor> preparedProcessor()
{
    auto p = std::make_unique<VlkProcessor>();
    vlktest::prepare(*p);
    vlktest::render(*p, 512, 512);
    return p;
}

// Runs one block, so posted commands execute and the display catches up.
inline void runBlock(VlkProcessor& p)
{
    vlktest::render(p, 512, 512);
}

// `top` composited over `below` with top's alpha, as a fill does.
inline juce::Colour over(juce::Colour below, juce::Colour top)
{
    return below.overlaidWith(top);
}

inline ::testing::AssertionResult colourNear(juce::Colour actual, juce::Colour expected, int tolerance = 3)
{
    const auto near = [&](juce::uint8 a, juce::uint8 b) { return std::abs(int(a) - int(b)) <= tolerance; };
    if (near(actual.getRed(), expected.getRed()) && near(actual.getGreen(), expected.getGreen())
        && near(actual.getBlue(), expected.getBlue()) && near(actual.getAlpha(), expected.getAlpha()))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour " << actual.toDisplayString(true) << " is not near "
                                         << expected.toDisplayString(true);
}

} // namespace viewtest
