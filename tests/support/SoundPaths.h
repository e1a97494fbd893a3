#pragma once
// Renders a voice, the lead synth or the bus the engine's fast way or with the
// library's maths, for tests that compare the two; and the lane widths the
// lead's fast way runs in, so that every one of them answers to those tests.

#include "sound/LeadSynth.h"
#include "sound/Maths.h"

#include <string>
#include <vector>

namespace vlktest
{

// n samples of anything with a render<M>(out, n, params) into out.
template <typename Renderer, typename Settings>
void renderWith(bool fast, Renderer& r, float* out, int n, const Settings& p)
{
    if (fast)
        r.template render<vlk::FastMaths>(out, n, p);
    else
        r.template render<vlk::ExactMaths>(out, n, p);
}

// Four lanes always (SSE2, or plain arrays in the plain build), and eight where
// this build has the AVX2 lanes and this processor runs them.
inline std::vector<vlk::LaneWidth> leadLaneWidths()
{
    std::vector<vlk::LaneWidth> widths { vlk::LaneWidth::Four };
    if (vlk::widestLanes() == vlk::LaneWidth::Eight)
        widths.push_back(vlk::LaneWidth::Eight);
    return widths;
}

// What a case's name adds for its width; the four-lane cases keep their names.
inline std::string laneSuffix(vlk::LaneWidth w)
{
    return w == vlk::LaneWidth::Eight ? " eight lanes" : "";
}

} // namespace vlktest
