/*
 * Turns the seed range and the shard, counted from 1, into a start, step and count: seeds 1 to 10
 * in shard 2 of 4 give 2, 6 and 10.
 */
#include "PackShares.h"

namespace vlkrender
{

ShareSeeds seedsOfShare(const RenderOptions& options)
{
    ShareSeeds share;
    if (! options.seeds)
        return share;
    const auto& range = *options.seeds;
    const Shard shard = options.shard.value_or(Shard {});
    share.first = static_cast<long long>(range.first) + (shard.index - 1);
    share.step = shard.count;
    share.count = share.first <= range.last ? (range.last - share.first) / share.step + 1 : 0;
    return share;
}

} // namespace vlkrender
