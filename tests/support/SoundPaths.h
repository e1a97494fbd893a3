#pragma once
// Renders a voice, the lead synth or the bus the engine's fast way or with the
// library's maths, for tests that compare the two.

#include "sound/Maths.h"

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

} // namespace vlktest
