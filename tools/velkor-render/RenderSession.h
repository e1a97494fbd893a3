#pragma once
// Drives a real VlkProcessor the way a host does: prepare, load a program (or
// styles), then run audio blocks and the message loop until nothing that
// changes the parameters or the pattern is still on its way (the summon, the
// parameter mirror, the program's own settings), so the exports record the
// sound a host would settle on.

#include "RenderOptions.h"
#include "plugin/VlkProcessor.h"

#include <memory>
#include <optional>

namespace vlkrender
{

constexpr double kRenderSampleRate = 48000.0;
constexpr int kRenderBlockSize = 512;
// How long a render waits for the processor to settle before it gives up.
constexpr int kSettleTimeoutMs = 5000;

// Runs audio blocks, the processor's timer work and the message loop's due
// messages (delayed calls) until processor.isSettled() holds; false when it
// still does not after `timeoutMs`. It waits for the condition, never for a
// fixed time: a fast machine is done at once, a loaded one waits longer.
bool settle(VlkProcessor& processor, int timeoutMs);

// A processor brought into the state the options describe, generated with
// `seed` when given (otherwise the program's own seed, or none); nullptr when
// it did not settle within `settleTimeoutMs`. `patternFeel`, when given,
// receives the feel the summon or the program chose, before the options' own
// settings (--feel, --set) were applied again.
std::unique_ptr<VlkProcessor> makeRenderedProcessor(const RenderOptions& options, std::optional<int> seed,
                                                    int settleTimeoutMs = kSettleTimeoutMs, int* patternFeel = nullptr);

// The tempo a render writes at: --bpm in place of a host tempo, else the pattern's.
double renderTempo(VlkProcessor& processor, const RenderOptions& options);

} // namespace vlkrender
