#pragma once
// Everything a summon reads: the generator's state when it began and the
// parameters the generators take. Given the same record, a summon writes the
// same pattern byte for byte, here or in any other engine.

#include <cstdint>

namespace vlk
{

struct SummonRecipe
{
    bool known = false; // false: no summon has run in this engine
    std::uint32_t genState = 0;
    std::int32_t seedCounter = 0; // the counter after the summon's reseed
    std::int32_t styleA = 0;
    std::int32_t styleB = 0;
    std::int32_t key = 0;
    float fusion = 0.0f;
    float chaos = 0.0f;
};

} // namespace vlk
