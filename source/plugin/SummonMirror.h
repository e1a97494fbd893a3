#pragma once
// The parameters a summon decides: the feel style's acid sound, drum kit,
// bass sound, feel and swing, and the lead style's lead sound. The
// processor's parameter mirror writes them to the host parameters after every
// summon; a groove code made from a summon's recipe takes them as given.

#include "engine/Styles.h"

#include <array>

namespace vlk
{

struct MirroredParam
{
    const char* id;
    float value;
};

struct SummonMirror
{
    static constexpr int kMaxParams = 10;
    std::array<MirroredParam, kMaxParams> params {};
    int count = 0;
};

// In the order the mirror sets them. A null style contributes nothing.
SummonMirror summonMirror(const Style* feel, const Style* lead) noexcept;

} // namespace vlk
