#include "sound/AcidVoice.h"

#include "sound/VoiceFault.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace vlk
{

void AcidVoice::prepare(float rate) noexcept
{
    sampleRate = rate;
}

void AcidVoice::noteOn(float hz, bool legato, bool accent, const AcidParams& p) noexcept
{
    if (tap != nullptr)
        tap->acidNoteOn(hz, legato, accent, p);
    target = hz;
    parked = false;
    // the envelopes and the accent start again: so does the cut-off's ramp
    cutRamp.left = 0;
    cutRamp.chained = false;
    if (legato && gate != 0.0f)
    {
        sliding = true;
    }
    else
    {
        freq = target;
        filterEnv.start(1.0f, 0.002f, std::max(0.002f, 1.6f * p.acidDec + 0.05f), sampleRate);
        ampEnv.start(1.0f, 0.002f, 0.6f, sampleRate);
        sliding = false;
    }
    gate = 1.0f;

    if (accent)
    {
        // An accent restarts the filter sweep with the short decay, slid or not.
        filterEnv.start(1.0f, 0.002f, std::max(0.002f, 0.4f * p.acidDec + 0.09f), sampleRate);
        accentCharge = std::min(1.0f, 0.6f * accentCharge + 0.6f);
        accentAmt = p.acidAcc;
    }
    else
    {
        accentCharge = flushDenormal(accentCharge * 0.6f);
        accentAmt = 0.0f;
    }
}

// What stays fixed over a run of samples: worked out once per run.
struct AcidRunConstants
{
    float glideCoef, hpCoef, wave, cutBase, envDepth, accentDepth, k, makeup, accentGain;
    bool drives;
    float driveIn, driveOut, gain;
    float cutCeiling, invDriveOut;
};

namespace
{

// x held to [-3, 3] by min and max; a NaN passes through (as the instructions
// take it: x where x is NaN; x goes in as four copies, since putting it in
// lane 0 alone would take a trip through an integer register).
inline float clampToThree(float x) noexcept
{
#if VLK_SIMD_SSE2
    return _mm_cvtss_f32(_mm_min_ss(_mm_set_ss(3.0f), _mm_max_ss(_mm_set_ss(-3.0f), _mm_set1_ps(x))));
#else
    return std::min(std::max(x, -3.0f), 3.0f);
#endif
}

// softClip with its limits taken by min and max instead of branches: the same
// curve (at +-3 it is exactly +-1), and a NaN passes through.
inline float fastSoftClip(float x) noexcept
{
    x = clampToThree(x);
    const float x2 = x * x;
    return x * (27.0f + x2) / (27.0f + 9.0f * x2);
}

// (1 + d)^a as its binomial series to d^6. For |d| < kSmallBend it is within
// a few units in the last place of a double; the terms are summed as a tree
// so that they do not wait on each other.
using PowerSeries = std::array<double, 7>;

constexpr PowerSeries binomialSeries(double a) noexcept
{
    PowerSeries k {};
    k[0] = 1.0;
    for (int n = 1; n < 7; ++n)
        k[static_cast<std::size_t>(n)] = k[static_cast<std::size_t>(n - 1)] * (a - (n - 1)) / n;
    return k;
}

constexpr double kSmallBend = 1.0 / 64.0;

inline double powerNearOne(const PowerSeries& k, double d) noexcept
{
    const double d2 = d * d, d4 = d2 * d2;
    return ((k[0] + k[1] * d) + d2 * (k[2] + k[3] * d)) + d4 * ((k[4] + k[5] * d) + d2 * k[6]);
}

// The cut-off ramp's powers: of its rise over half the ramp,
// rise1^(1 / kHalf); of rise2 / rise1 = exp(2c kHalf^2), exp(2c) and
// exp(-c (kHalf - 1)).
constexpr double kRampHalf = AcidVoice::kCutRamp / 2;
constexpr PowerSeries kSlopeSeries = binomialSeries(1.0 / kRampHalf);
constexpr PowerSeries kStepSeries = binomialSeries(1.0 / (kRampHalf * kRampHalf));
constexpr PowerSeries kFallSeries = binomialSeries(-(kRampHalf - 1.0) / (2.0 * kRampHalf * kRampHalf));

// The voice's changing state held in locals for a run; one call of next() is
// one sample of the formulas.
struct AcidFrame
{
    float freq, target, gate, phase, s1, s2, s3, s4, feed, k, hpState, hold;
    // the phase increment for the pitch dtFreq (none yet: a NaN equals no pitch)
    float dtFreq = std::numeric_limits<float>::quiet_NaN(), dtHeld = 0.0f;
    EnvRun filterEnv, ampEnv;
    float sampleRate;
    // (the voice's own: the call that starts a ramp reaches nothing else of the
    // frame, so the frame's states can stay in registers)
    AcidVoice::CutRamp& ramp;

    AcidFrame(AcidVoice& v, const AcidRunConstants& c) noexcept
        : freq(v.freq), target(v.target), gate(v.gate), phase(v.phase), s1(v.s1), s2(v.s2), s3(v.s3), s4(v.s4),
          feed(v.feedK == c.k && v.feedS4 == v.s4 ? v.feed : c.k * v.s4), k(c.k), hpState(v.hpState), hold(v.hold),
          filterEnv(v.filterEnv), ampEnv(v.ampEnv), sampleRate(v.sampleRate), ramp(v.cutRamp)
    {
        if (ramp.cutBase != c.cutBase || ramp.envDepth != c.envDepth || ramp.accentDepth != c.accentDepth
            || ramp.rate != sampleRate)
        {
            ramp = AcidVoice::CutRamp {};
            ramp.cutBase = c.cutBase;
            ramp.envDepth = c.envDepth;
            ramp.accentDepth = c.accentDepth;
            ramp.rate = sampleRate;
        }
    }

    void store(AcidVoice& v) const noexcept
    {
        v.freq = freq;
        v.phase = phase;
        v.s1 = s1;
        v.s2 = s2;
        v.s3 = s3;
        v.s4 = s4;
        v.feed = feed;
        v.feedK = k;
        v.feedS4 = s4;
        v.hpState = hpState;
        v.hold = hold;
        filterEnv.store(v.filterEnv);
        ampEnv.store(v.ampEnv);
    }

    // The cut-off in Hz for the filter envelope at e1, limited as the filter needs.
    template <typename M>
    static float cutoffFor(float e1, const AcidRunConstants& c, float sampleRate) noexcept
    {
        // octaves above 30 Hz
        const float x = c.cutBase + c.envDepth * e1 + c.accentDepth * e1;
        float fc = 30.0f * M::exp2(x);
        fc = std::min(fc, 0.42f * sampleRate);
        if (fc < 25.0f)
            fc = 25.0f;
        return fc;
    }

    // The gain at e1 (held in the ramp's gain) and the ramp from it. A ramp
    // is drawn only where the cut-off is a smooth curve to its end: while the
    // envelope decays or rests, and not across either limit of the cut-off.
    // Elsewhere (the attack, or a ramp that would cross a limit) the next
    // sample starts again.
    [[gnu::noinline]] static void startCutRamp(AcidVoice::CutRamp& ramp, int envStage, float envFactor, float e1,
                                               const AcidRunConstants& c, float sampleRate) noexcept
    {
        constexpr int kHalf = AcidVoice::kCutRamp / 2;
        const auto limited = [&](float fc) { return fc >= c.cutCeiling || fc <= 25.0f; };
        const bool resting = envStage == 0;
        float gain;
        bool startLimited;
        // the last ramp's end is this one's start, unless the envelope has come
        // to rest on the way (at exactly 0, a hair below where the ramp ended)
        if (ramp.chained && ramp.endAtRest == resting)
        {
            gain = ramp.endGain;
            startLimited = ramp.endLimited;
        }
        else
        {
            const float fc = cutoffFor<FastMaths>(e1, c, sampleRate);
            gain = FastMaths::onePoleGain(fc, sampleRate);
            startLimited = limited(fc);
        }
        ramp.chained = false;
        ramp.gain = gain;
        ramp.ratio = ramp.step = 1.0;
        ramp.left = 0;
        if (envStage == 1)
            return;
        ramp.left = AcidVoice::kCutRamp - 1;
        ramp.endAtRest = resting;
        if (resting)
        {
            // until the next note: the gain holds
            ramp.endGain = gain;
            ramp.endLimited = startLimited;
            ramp.chained = true;
            return;
        }
        // the envelope's fall over half the ramp and over all of it (where it
        // ends on the way, the cut-off moves by at most a few
        // hundred-thousandths of an octave less than the ramp does)
        float fallHalf = envFactor;
        for (int n = 1; n < kHalf; n *= 2)
            fallHalf *= fallHalf;
        const float fcMid = cutoffFor<FastMaths>(e1 * fallHalf, c, sampleRate);
        const float fcEnd = cutoffFor<FastMaths>(e1 * (fallHalf * fallHalf), c, sampleRate);
        const bool midLimited = limited(fcMid), endLimited = limited(fcEnd);
        if (startLimited != midLimited || midLimited != endLimited)
        {
            ramp.left = 0;
            return;
        }
        const float mid = FastMaths::onePoleGain(fcMid, sampleRate);
        const float end = FastMaths::onePoleGain(fcEnd, sampleRate);
        ramp.endGain = end;
        ramp.endLimited = endLimited;
        ramp.chained = true;
        if (! startLimited)
        {
            // log gain = a + b n + c n^2 through n = 0, kHalf, kCutRamp: the
            // ratio from sample n to n + 1 is exp(b + c (2n + 1)), so it starts
            // at exp(b + c) and changes by exp(2c) a sample
            const double rise1 = static_cast<double>(mid) / gain, rise2 = static_cast<double>(end) / mid;
            // exp(b kHalf + c kHalf^2), to exp(b + c kHalf): rise1^(1 / kHalf)
            // (a short sum as below where rise1 is near one)
            const double slope = (static_cast<double>(mid) - gain) / gain;
            double first = rise1;
            if (std::fabs(slope) < kSmallBend)
            {
                first = powerNearOne(kSlopeSeries, slope);
            }
            else
            {
                for (int n = 1; n < kHalf; n *= 2)
                    first = std::sqrt(first);
            }
            // rise2 / rise1 = exp(2c kHalf^2) = 1 + bend; step = exp(2c) and the
            // first ratio is divided by exp(c (kHalf - 1)): both powers of it
            const double bend = (rise2 - rise1) / rise1;
            double step;
            if (std::fabs(bend) < kSmallBend)
            {
                // the usual case, a cut-off that bends a little over a ramp:
                // a short sum, where the roots would be one long wait for the
                // next sample
                step = powerNearOne(kStepSeries, bend);
                first *= powerNearOne(kFallSeries, bend);
            }
            else
            {
                step = rise2 / rise1;
                for (int n = 1; n < kHalf * kHalf; n *= 2)
                    step = std::sqrt(step);
                const double halfStep = std::sqrt(step); // exp(c)
                double fall = halfStep;
                for (int n = 1; n < kHalf - 1; ++n)
                    fall *= halfStep;
                first /= fall;
            }
            ramp.ratio = first;
            ramp.step = step;
        }
    }

    // The filter gain for this sample's envelope value e1, the fast way: in
    // full at the start of a ramp, along the ramp within it.
    [[gnu::always_inline]] float rampedGain(float e1, const AcidRunConstants& c) noexcept
    {
        if (ramp.left > 0)
        {
            --ramp.left;
            ramp.gain *= ramp.ratio;
            ramp.ratio *= ramp.step;
        }
        else
        {
            startCutRamp(ramp, filterEnv.stage, filterEnv.factor, e1, c, sampleRate);
        }
        return static_cast<float>(ramp.gain);
    }

    // The ladder's sample written so that the next sample waits on as little
    // as possible. Played stage by stage, each sample waits on both soft clips
    // and then on all four stages in turn. Here every stage's new value is
    // written out as what its old states give plus G^k times the input's step
    // (u - s1), so s4 waits on the input through a multiply and two adds, and
    // each soft clip x (27 + x^2) / (27 + 9 x^2) is written as
    // x/9 + (24 x/9) / (3 + x^2) with its scale folded into the numerators,
    // which are ready before the denominator is. The same sums, rounded apart.
    // Each stage's increments are summed before they reach the stage: added
    // to it one by one, the smallest would be rounded away on every sample in
    // a dark filter, and their loss would build up instead of averaging out.
    [[gnu::always_inline]] void ladderFast(float osc, float G, const AcidRunConstants& c) noexcept
    {
        const float G2 = G * G, G3 = G2 * G, G4 = G2 * G2;
        const float e1 = s1 - s2, e2 = s2 - s3, e3 = s3 - s4;
        const float moves2 = G * e1;
        const float moves3 = G * e2 + G2 * e1;
        const float moves4 = G * e3 + G2 * e2 + G3 * e1 - G4 * s1;

        // the resonance: 1.2 fb. Its denominator takes the square of the
        // clamped feedback as the square held to 9, which does not wait on
        // the clamp (a NaN still reaches the numerator)
        const float x = clampToThree(feed);
        const float x2 = std::min(feed * feed, 9.0f);
        // |osc| <= 1 and |fb| <= 1, so the input's clip never reaches its
        // limits at +-3 and needs no clamp
        const float v = 1.2f * osc - x * (1.2f / 9.0f) - (x * (1.2f * 24.0f / 9.0f)) / (3.0f + x2);

        // the input u and the last stage's share of it
        const float denominator = 3.0f + v * v;
        const float u = v * (1.0f / 9.0f) + (v * (24.0f / 9.0f)) / denominator;
        const float step = u - s1;
        const float moves4Fed = moves4 + v * (G4 * (1.0f / 9.0f));
        // the next sample's k s4, worked out beside s4 from the same parts
        // rather than after it: its wait on the input is one add
        feed = (c.k * s4 + c.k * moves4Fed) + (v * (c.k * G4 * (24.0f / 9.0f))) / denominator;
        s4 += moves4Fed + (v * (G4 * (24.0f / 9.0f))) / denominator;
        s3 += moves3 + G3 * step;
        s2 += moves2 + G2 * step;
        s1 += G * step;
    }

    template <typename M, bool gateOpen, bool drives>
    [[gnu::always_inline]] float next(const AcidRunConstants& c) noexcept
    {
        // glide
        freq += c.glideCoef * (target - freq);

        // oscillator: a band-limited saw crossfading into a square at 0.8 of its level
        float saw, square;
        const float t = phase;
        float dt;
        if constexpr (M::kFast)
        {
            // the pitch holds still but for glides: its increment is divided
            // out only when it moves
            if (freq != dtFreq)
            {
                dtFreq = freq;
                dtHeld = freq / sampleRate;
            }
            dt = dtHeld;
            const float fromMiddle = 0.5f - t;
            const float distance = std::fabs(fromMiddle);
            if (distance >= dt && distance <= 0.5f - dt)
            {
                // away from both edges neither wave needs a correction
                saw = 2.0f * t - 1.0f;
                square = std::copysign(1.0f, fromMiddle);
            }
            else
            {
                saw = blepSaw(t, dt);
                square = blepSquare(t, dt);
            }
        }
        else
        {
            dt = freq / sampleRate;
            saw = blepSaw(t, dt);
            square = blepSquare(t, dt);
        }
        phase = wrapPhase(phase + dt);
        const float osc = saw + (0.8f * square - saw) * c.wave;

        const float e1 = filterEnv.step();

        float G;
        if constexpr (M::kFast)
            G = rampedGain(e1, c);
        else
            G = M::onePoleGain(cutoffFor<M>(e1, c, sampleRate), sampleRate);
        const auto clip = [](float x) {
            if constexpr (M::kFast)
                return fastSoftClip(x);
            else
                return softClip(x);
        };

        // four one-pole stages with saturated resonance feedback
        if constexpr (M::kFast)
        {
            ladderFast(osc, G, c);
        }
        else
        {
            const float fb = clip(c.k * s4);
            const float u = clip(1.2f * (osc - fb));
            s1 += G * (u - s1);
            s2 += G * (s1 - s2);
            s3 += G * (s2 - s3);
            s4 += G * (s3 - s4);
            feed = c.k * s4;
        }
        float y = s4 * c.makeup;

        hpState += c.hpCoef * (y - hpState);
        y = y - hpState;

        const float e2 = ampEnv.step();
        float a;
        if constexpr (gateOpen)
        {
            a = e2;
            hold = std::max(0.999f * hold, e2);
        }
        else
        {
            hold = 0.995f * hold;
            a = hold;
        }
        hold = flushDenormal(hold);

        float out = y * a * c.accentGain;
        if constexpr (drives)
        {
            if constexpr (M::kFast)
                out = clip(out * c.driveIn) * c.invDriveOut;
            else
                out = clip(out * c.driveIn) / c.driveOut;
        }
        return out * c.gain;
    }

    // Silent from here on until the next note: nothing below the gate can sound.
    bool silent() const noexcept { return gate == 0.0f && hold == 0.0f; }

    // Up to n samples into out; stops after the sample that falls silent.
    // Returns the samples written.
    // (built into each caller, where the frame is a local nothing else can
    // reach: its states then live in registers through the run)
    template <typename M>
    [[gnu::always_inline]] int run(const AcidRunConstants& c, float* out, int n) noexcept
    {
        if (gate != 0.0f)
            return c.drives ? runAs<M, true, true>(c, out, n) : runAs<M, true, false>(c, out, n);
        return c.drives ? runAs<M, false, true>(c, out, n) : runAs<M, false, false>(c, out, n);
    }

    template <typename M, bool gateOpen, bool drives>
    [[gnu::always_inline]] int runAs(const AcidRunConstants& c, float* __restrict out, int n) noexcept
    {
        // (out shares no memory with the frame: its states can stay in registers)
        for (int i = 0; i < n; ++i)
        {
            out[i] = next<M, gateOpen, drives>(c);
            if constexpr (! gateOpen) // an open gate never falls silent
                if (silent())
                    return i + 1;
        }
        return n;
    }
};

} // namespace

AcidRunConstants AcidVoice::runConstants(const AcidParams& p) noexcept
{
    const float tc = sliding ? 0.12f * p.acidSlide + 0.02f : 0.0015f;
    if (tc != glideTc || sampleRate != glideRate)
    {
        glideTc = tc;
        glideRate = sampleRate;
        glideCoef = 1.0f - std::exp(-1.0f / (tc * sampleRate));
    }
    hpCoef = hpCoefFor.get(40.0f, sampleRate);
    AcidRunConstants c;
    c.glideCoef = glideCoef;
    c.hpCoef = hpCoef;
    c.wave = std::clamp(p.acidWave, 0.0f, 1.0f);
    c.cutBase = 9.0f * p.acidCut;
    c.envDepth = 5.5f * p.acidEnv;
    c.accentDepth = 2.5f * accentAmt * accentCharge;
    c.k = p.acidRes * (3.95f + 0.3f * accentAmt);
    c.makeup = 1.0f + 0.35f * c.k;
    c.accentGain = 1.0f + 0.8f * accentAmt;
    c.drives = p.acidDrive > 0.01f;
    c.driveIn = 1.0f + 7.0f * p.acidDrive;
    c.driveOut = 1.0f + 1.5f * p.acidDrive;
    c.gain = p.acidGain;
    c.cutCeiling = 0.42f * sampleRate;
    c.invDriveOut = 1.0f / c.driveOut;
    return c;
}

bool AcidVoice::stateFinite() const noexcept
{
    return allFinite(
        { freq, target, accentAmt, accentCharge, phase, filterEnv.level, ampEnv.level, s1, s2, s3, s4, hpState, hold });
}

void AcidVoice::resetAfterFault() noexcept
{
    resetMonoVoiceAfterFault(*this);
}

template <typename M>
void AcidVoice::render(float* out, int n, const AcidParams& p) noexcept
{
    int i = 0;
    if (! parked && ! stateFinite())
        resetAfterFault();
    if (! parked)
    {
        const AcidRunConstants c = runConstants(p);
        AcidFrame f(*this, c);
        i = f.run<M>(c, out, n);
        parked = f.silent();
        f.store(*this);
        // A fault born inside the run ends the voice there; the mix never hears it.
        if (! allFinite(out, i))
        {
            zeroNonFinite(out, i);
            resetAfterFault();
        }
    }
    for (; i < n; ++i)
        out[i] = 0.0f;
    if (tap != nullptr)
        tap->acidRendered(out, n, p);
}

template <typename M>
float AcidVoice::tickWith(const AcidParams& p) noexcept
{
    if (parked)
        return 0.0f;
    const AcidRunConstants c = runConstants(p);
    AcidFrame f(*this, c);
    float y;
    f.run<M>(c, &y, 1);
    f.store(*this);
    parked = f.silent();
    return y;
}

template float AcidVoice::tickWith<ExactMaths>(const AcidParams&) noexcept;
template float AcidVoice::tickWith<FastMaths>(const AcidParams&) noexcept;
template void AcidVoice::render<ExactMaths>(float*, int, const AcidParams&) noexcept;
template void AcidVoice::render<FastMaths>(float*, int, const AcidParams&) noexcept;

} // namespace vlk
