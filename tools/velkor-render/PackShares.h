#pragma once
// Which seeds of a pack this run renders. Without --shard, all of them; with
// --shard K/N, every N-th seed from the K-th on, so the N shares are fixed,
// disjoint, together the whole range, and about equally long whichever way
// render times vary along it.

#include "RenderOptions.h"

namespace vlkrender
{

struct ShareSeeds
{
    long long first = 1;
    long long step = 1;
    long long count = 0;

    long long at(long long i) const noexcept { return first + i * step; }
};

ShareSeeds seedsOfShare(const RenderOptions& options);

} // namespace vlkrender
