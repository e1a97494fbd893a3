#pragma once
// A window on what the acid voice, the bass voice and the bus are asked to do
// and what they give back. Nothing in the product sets one. Tests set one to
// replay the same calls through plain reference implementations and compare
// them sample by sample. An unset tap costs one test per call.

#include "core/Params.h"

namespace vlk
{

class SoundTap
{
public:
    virtual ~SoundTap() = default;

    virtual void acidNoteOn(float /*hz*/, bool /*legato*/, bool /*accent*/, const AcidParams&) {}
    virtual void acidGateClosed() {}
    virtual void acidRendered(const float* /*out*/, int /*n*/, const AcidParams&) {}

    virtual void bassNoteOn(float /*hz*/, bool /*legato*/, float /*velocity*/, const BassParams&) {}
    virtual void bassGateClosed() {}
    virtual void bassRendered(const float* /*out*/, int /*n*/, const BassParams&) {}

    // One run of the bus: its sources, settings and performance state as they
    // came in, and the frames it put out.
    struct BusRun
    {
        const float* drumSum;
        const float* acid;
        const float* bass;
        const float* leadSum;
        int n;
        const Params* params;
        float bpm;
        bool build;
        float buildTime, drop, buildStep;
        const float* left;
        const float* right;
    };
    virtual void busRendered(const BusRun&) {}
    virtual void stutterStarted(float /*lengthBeats*/, float /*bpm*/) {}
    virtual void stutterStopped() {}
};

} // namespace vlk
