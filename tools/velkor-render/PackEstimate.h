#pragma once
// How big a loop pack will be, before it starts: a mistyped seed range must
// not fill a disk unnoticed, so a large pack waits for --yes.

#include "RenderOptions.h"

namespace vlkrender
{

constexpr long long kLargePackLoops = 10000;
constexpr double kLargePackBytes = 5.0e9;

struct PackEstimate
{
    long long loops = 0;
    double bytes = 0.0; // at most this much, give or take the MIDI files
};

// The loops this run renders (its shard's share of the seeds) and the bytes
// they take at the slowest tempo their styles can pick (or --bpm): a summon
// writes two bars, and a slower loop is a longer one.
PackEstimate estimatePack(const RenderOptions& options);

bool needsConfirmation(const PackEstimate& estimate) noexcept;

// "20000 loops, about 23.4 GB".
juce::String estimateText(const PackEstimate& estimate);

} // namespace vlkrender
