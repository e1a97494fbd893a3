#pragma once
// What the lead's sounds share between the reference voice and the fast
// four-voice path: envelope settings, the formant table and the note clock's
// slow modulations.

#include "core/Constants.h"
#include "core/Params.h"
#include "core/SoundChoices.h"

#include <cmath>

namespace vlk
{

struct AdsrTimes
{
    float attack, decay, sustain, release;
};

inline AdsrTimes adsrTimesFor(const LeadParams& p) noexcept
{
    switch (p.leadMode)
    {
        case kVelvetEp:
            return { 0.002f, 1.2f, 0.25f, p.leadRel + 0.35f };
        case kAnalogHaze:
            return { 2.0f * p.leadAtk + 0.25f, 0.8f, 0.85f, 2.0f * p.leadRel + 0.8f };
        case kVoxFormant:
            return { p.leadAtk + 0.03f, 0.3f, 0.85f, p.leadRel + 0.15f };
        case kMusicBox:
            return { 0.001f, 0.9f, 0.0f, 0.4f };
        case kBrainSquare:
            return { 0.003f, 0.25f, 0.6f, 0.5f * p.leadRel + 0.08f };
        case kRaveStab:
            return { 0.001f, 0.22f, 0.0f, 0.15f };
        case kGlassBell:
            return { 0.001f, 1.6f, 0.0f, 0.8f };
        default:
            return { 0.002f, 1.2f, 0.25f, p.leadRel + 0.35f }; // silent sound; any sane envelope
    }
}

// Formant centres (Hz) of the five vowel positions.
constexpr float kFormants[5][3] = {
    { 730.0f, 1090.0f, 2440.0f }, { 530.0f, 1840.0f, 2480.0f }, { 270.0f, 2290.0f, 3010.0f },
    { 570.0f, 840.0f, 2410.0f },  { 300.0f, 870.0f, 2240.0f },
};

// "ANALOG HAZE" drifts its filter by sin(0.7 t), t in seconds: 0.7 / 2 pi cycles a second.
constexpr double kHazeDriftHz = 0.7 / 6.28318530717958647692;

// The phase, in cycles within [0, 1), of a modulation at `hz` that started with
// the note, `seconds` ago. Worked out in double precision from the note's
// sample count, so it stays exact however long the note is held.
inline float leadModulationCycles(double seconds, double hz) noexcept
{
    const double c = seconds * hz;
    return static_cast<float>(c - std::floor(c));
}

// "BRAIN SQUARE" sweeps its pulse width at 0.5 + 6 x leadVib Hz.
inline double brainPulseRate(const LeadParams& p) noexcept
{
    return static_cast<double>(0.5f + 6.0f * p.leadVib);
}

} // namespace vlk
