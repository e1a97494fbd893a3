#include "sound/DrumVoice.h"

#include "core/Pattern.h"
#include "core/Random.h"
#include "core/SoundChoices.h"
#include "sound/LanePrimitives.h"

#include <algorithm>

// The lanes' loops share the voice's state in locals of one function: each
// loop inlined keeps them in registers, where one loop left out of line would
// send them to memory for every lane.
#if defined(__GNUC__)
#define VLK_INLINE_LOOP __attribute__((always_inline))
#else
#define VLK_INLINE_LOOP
#endif

namespace vlk
{

namespace
{

// The constants each kit changes in the eight shared recipes.
struct Kit
{
    float kickDecayFactor;
    float kickBaseHz;
    float kickSweepTime;
    float kickSweepDepth;
    float kickClickLevel;
    float kickDrive;
    float snareBodyFactor;
    float snareNoiseFactor;
    float snareNoiseHighPass; // 0: 1800 + 2500 x snareTone
    float snareNoiseGain;
    bool snareSaturates;
    float hatDecayFactor;
    float hatOscScale;
    float hatBandPassHz;
    float tomBaseHz;
    float cowbellBaseHz;
    float cowbellDecayFactor;
    float addedCrush;
};

// GRIT 909, DEEP 808, WARPED, LIVE BREAK, TOY BOX
constexpr Kit kKits[kNumKits] = {
    { 0.38f, 46.0f, 0.05f, 4.0f, 0.35f, 1.8f, 0.12f, 0.2f, 0.0f, 0.9f, false, 1.0f, 1.25f, 8000.0f, 120.0f, 540.0f,
      0.25f, 0.0f },
    { 0.9f, 40.0f, 0.09f, 4.0f, 0.35f, 1.2f, 0.12f, 0.16f, 0.0f, 0.9f, false, 1.0f, 1.0f, 8000.0f, 90.0f, 540.0f, 0.25f,
      0.0f },
    { 0.22f, 46.0f, 0.05f, 7.0f, 0.35f, 1.8f, 0.12f, 0.2f, 3200.0f, 0.9f, true, 1.0f, 1.6f, 8000.0f, 120.0f, 540.0f,
      0.25f, 0.35f },
    { 0.38f, 46.0f, 0.05f, 4.0f, 0.6f, 1.2f, 0.18f, 0.26f, 0.0f, 1.1f, false, 1.0f, 1.25f, 8000.0f, 120.0f, 540.0f,
      0.25f, 0.0f },
    { 0.12f, 70.0f, 0.05f, 4.0f, 0.35f, 1.2f, 0.06f, 0.2f, 0.0f, 0.9f, false, 0.6f, 1.25f, 6500.0f, 120.0f, 1320.0f,
      0.6f, 0.25f },
};

// Frequencies of the six hat oscillators before the kit's scale (Hz).
constexpr float kHatRatios[6] = { 205.3f, 304.4f, 369.6f, 522.7f, 540.0f, 800.0f };

constexpr float kAttack = 0.0005f;
constexpr float kMinDecay = 0.002f;

const Kit& kitFor(int index) noexcept
{
    return kKits[std::clamp(index, 0, kNumKits - 1)];
}

float scaledDecay(float seconds) noexcept
{
    return std::max(kMinDecay, seconds);
}

} // namespace

void DrumVoice::trigger(int laneType, float vel, const DrumParams& p, float rate, float pitchOffset) noexcept
{
    if (laneType < kKick || laneType > kCowbell)
        return;

    const Kit& kit = kitFor(p.kit);

    type = laneType;
    sampleRate = rate;
    velocity = vel;
    active = true;
    phase = 0.0f;
    phase2 = 0.0f;
    clapTime = 0.0f;
    clapBursts = 0;

    const float d = p.drumDecay * 1.3f + 0.35f;
    const float pitch = std::exp2(p.drumPitch / 12.0f + pitchOffset);

    switch (type)
    {
        case kKick:
            amp.start(1.0f, 0.0008f, scaledDecay((p.kickDecay * 1.4f + 0.4f) * kit.kickDecayFactor), rate);
            sweep.start(1.0f, kAttack, kit.kickSweepTime, rate);
            click.start(kit.kickClickLevel, kAttack, 0.004f, rate);
            freq = pitch * (p.kickTune * 0.6f + 0.7f) * kit.kickBaseHz;
            break;

        case kSnare:
        {
            amp.start(1.0f, kAttack, scaledDecay(d * kit.snareBodyFactor), rate);
            click.start(1.0f, kAttack, scaledDecay(d * kit.snareNoiseFactor), rate);
            sweep.start(1.0f, kAttack, 0.03f, rate);
            freq = pitch * (p.snareTone * 90.0f + 160.0f);
            const float highPass =
                kit.snareNoiseHighPass > 0.0f ? kit.snareNoiseHighPass : 1800.0f + 2500.0f * p.snareTone;
            svf1.set(highPass, 1.25f, rate);
            break;
        }

        case kClap:
            amp.start(1.0f, kAttack, scaledDecay(d * 0.22f), rate);
            svf1.set(1100.0f * pitch, 0.625f, rate);
            clapBursts = 3;
            break;

        case kClosedHat:
        case kOpenHat:
        {
            float h = type == kClosedHat ? p.hatDecay * 0.06f + 0.035f : p.hatDecay * 0.5f + 0.18f;
            h *= kit.hatDecayFactor;
            amp.start(1.0f, kAttack, scaledDecay(d * h), rate);
            for (float& ph : hatPhase)
                ph = uniform01(noise);
            freq = pitch * kit.hatOscScale;
            for (int i = 0; i < 6; ++i)
                hatDt[i] = kHatRatios[i] * freq / rate;
            svf1.setCeilingOnly(std::min(0.45f * rate, kit.hatBandPassHz), 1.0f / 0.9f, rate);
            svf2.setCeilingOnly(std::min(0.45f * rate, 7000.0f), 1.0f / 0.7f, rate);
            break;
        }

        case kLowTom:
            amp.start(1.0f, kAttack, scaledDecay(d * 0.32f), rate);
            sweep.start(1.0f, kAttack, 0.12f, rate);
            freq = pitch * kit.tomBaseHz;
            break;

        case kRim:
            amp.start(1.0f, kAttack, 0.03f, rate);
            freq = 1700.0f * pitch;
            svf1.set(freq, 0.25f, rate);
            break;

        case kCowbell:
            amp.start(1.0f, kAttack, scaledDecay(d * kit.cowbellDecayFactor), rate);
            freq = pitch * kit.cowbellBaseHz;
            svf1.set(1.4f * freq, 0.5f, rate);
            break;

        default:
            break;
    }
}

namespace
{

using simd::F4;

// uniformBipolar with one multiplication fewer: the top 24 bits times 2^-23 is
// the same float as times 2^-24 then 2 (both scalings by powers of two are exact).
inline float noiseBipolar(std::uint32_t& x) noexcept
{
    return static_cast<float>(xorshift32(x) >> 8) * (1.0f / 8388608.0f) - 1.0f;
}

// One group of four hat oscillators: blepSquare without branches. The hats
// stay far below a cycle per sample (they top out near 2.6 kHz), so one
// subtraction wraps every phase. Between edges a band-limited square is a
// plain one and no phase wraps: there the group's levels hold and its phases
// only add their increments, for as many samples as the nearest edge allows.
struct HatGroup
{
    F4 t, d, inv, edge, ahead, level;
    F4 step; // d in the used lanes: idle lanes stand still between edges
    simd::M4 used;
    int plain = 0; // samples left before a lane comes near an edge

    HatGroup(const float* phase, const float* dt, int lanes)
    {
        alignas(16) float p[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
        alignas(16) float q[4] = { 0.5f, 0.5f, 0.5f, 0.5f };
        std::copy(phase, phase + lanes, p);
        std::copy(dt, dt + lanes, q);
        used = simd::maskFromBits((1 << lanes) - 1);
        t = F4::load(p);
        d = F4::load(q);
        inv = F4(1.0f) / d;
        edge = F4(0.25f) - d - F4(1e-6f);
        // where counting samples to the next edge stops: short of the edge
        // test by far more than the roundings of kMostPlain phase steps
        ahead = d + F4(1e-4f);
        level = F4(0.0f);
        step = simd::select(used, d, F4(0.0f));
    }

    // Within dt of an edge (before or after a jump at 0 or 1/2) a lane needs its
    // correction. The test is on the distance to the nearest edge,
    // 1/4 - | |t - 1/2| - 1/4 |, against dt less a margin: a few flops cheaper
    // than testing each side of both edges. The margin (1e-6 cycles, far above the
    // few 1e-8 the roundings here and in blep's own tests can shift a phase by) only
    // lets in extra samples, where the corrections come out exactly zero, so the
    // output is the same to the bit.
    simd::M4 nearEdge() const
    {
        const F4 quarter(0.25f);
        return simd::abs(simd::abs(t - F4(0.5f)) - quarter) > edge;
    }

    // Whole samples, this one first, before a used lane comes near an edge
    // (this sample is clear of every edge), at most kMostPlain.
    static constexpr int kMostPlain = 256;
    int clearSamples() const
    {
        const F4 next = simd::select(t < F4(0.5f), F4(0.5f), F4(1.0f)) - ahead;
        const F4 steps = simd::select(used, (next - t) * inv, F4(static_cast<float>(kMostPlain)));
        alignas(16) std::int32_t k[4];
        simd::storeI4(reinterpret_cast<std::uint32_t*>(k), simd::truncToInt(simd::max(steps, F4(0.0f))));
        return std::min(kMostPlain, 1 + std::min(std::min(k[0], k[1]), std::min(k[2], k[3])));
    }

    // The group's output this sample; `held` tells whether it is the level the
    // group holds until its next edge.
    F4 next(bool& held)
    {
        held = false;
        if (plain == 0)
        {
            if (simd::any(nearEdge() & used))
            {
                const F4 s = lanes::squareCorrected(t, d, inv);
                t = lanes::wrapOnce(t + d);
                return s;
            }
            level = simd::select(t < F4(0.5f), F4(1.0f), F4(-1.0f));
            plain = clearSamples();
        }
        held = true;
        --plain;
        t = t + step;
        return level;
    }
};

// The six hat oscillators as two groups of four, the last two lanes idle.
struct HatBank
{
    HatGroup g0, g1;
    F4 keep1;
    bool bothHeld = false;
    float heldSum = 0.0f;

    HatBank(const float* phase, const float* dt) : g0(phase, dt, 4), g1(phase + 4, dt + 4, 2)
    {
        alignas(16) const float k1[4] = { 1.0f, 1.0f, 0.0f, 0.0f };
        keep1 = F4::load(k1);
    }

    float next()
    {
        // While both groups hold their levels the sum holds too.
        if (bothHeld && g0.plain > 0 && g1.plain > 0)
        {
            --g0.plain;
            --g1.plain;
            g0.t = g0.t + g0.step;
            g1.t = g1.t + g1.step;
            return heldSum;
        }
        bool held0 = false, held1 = false;
        const F4 s0 = g0.next(held0);
        const F4 s1 = g1.next(held1);
        const float total = simd::sum(s0 + s1 * keep1);
        bothHeld = held0 && held1;
        heldSum = total;
        return total;
    }

    void store(float* phase) const
    {
        alignas(16) float p0[4], p1[4];
        g0.t.store(p0);
        g1.t.store(p1);
        std::copy(p0, p0 + 4, phase);
        phase[4] = p1[0];
        phase[5] = p1[1];
    }
};

} // namespace

// The engine's path: one loop per lane with the voice's state in locals. Each
// sample does what tickWith does, with the maths of M.
template <typename M>
void DrumVoice::render(float* out, int n, const DrumParams& p) noexcept
{
    if (! active || n <= 0)
        return;
    if (! stateFinite())
    {
        resetAfterFault();
        return;
    }
    renderVoice<M>(out, n, p);
    // The voices before this one left out finite: a fault born inside the run
    // ends this voice there, and the mix never hears it.
    if (! allFinite(out, n))
    {
        zeroNonFinite(out, n);
        resetAfterFault();
    }
}

bool DrumVoice::stateFinite() const noexcept
{
    return allFinite({ amp.level, sweep.level, click.level, phase, phase2, hatPhase[0], hatPhase[1], hatPhase[2],
                       hatPhase[3], hatPhase[4], hatPhase[5], svf1.ic1, svf1.ic2, svf2.ic1, svf2.ic2, velocity, freq,
                       clapTime, crushHeld });
}

void DrumVoice::resetAfterFault() noexcept
{
    DrumVoice fresh;
    fresh.sampleRate = sampleRate;
    fresh.noise = noise;
    fresh.faults = faults + 1;
    *this = fresh;
}

template <typename M>
void DrumVoice::renderVoice(float* out, int n, const DrumParams& p) noexcept
{
    if constexpr (! M::kFast)
    {
        for (int i = 0; i < n && active; ++i)
            out[i] += tickWith<M>(p);
        return;
    }
    else
    {
        const Kit& kit = kitFor(p.kit);
        EnvRun a(amp);
        std::uint32_t x = noise;
        float ph = phase, ph2 = phase2;
        const float sr = sampleRate;
        const float vel = velocity;
        // Members the loops change or read every sample, held in locals: the
        // compiler cannot keep them in registers across the writes to out.
        Svf f1 = svf1, f2 = svf2;
        const float hz = freq;
        float clapSeconds = clapTime;
        int bursts = clapBursts;

        // the crush's sample-and-hold and quantiser
        const float crush = p.drumCrush + kit.addedCrush;
        const bool crushing = crush > 0.01f;
        const int holdSamples = crushing ? static_cast<int>(24.0f * (crush * crush)) : 0;
        if (crushing && crush != crushAmount)
        {
            crushAmount = crush;
            crushSteps = std::exp2(12.0f - 9.0f * crush);
        }
        const float q = crushSteps;
        int count = crushCount;
        float heldValue = crushHeld;

        auto finish = [&](float y) {
            if (crushing)
            {
                if (count < holdSamples)
                {
                    y = heldValue;
                    ++count;
                }
                else
                {
                    count = 0;
                    y = roundHalfAway(y * q) / q;
                    heldValue = y;
                }
            }
            return y * vel;
        };

        // Runs `body` (the lane's sample, given the amp level) until n samples or the voice ends.
        // Each sample is an amp step, the body, then the end check (amp idle and no
        // clap burst left) as in tickWith. Most samples are in the amp's decay and
        // stay above its floor: they take two tests (stage, next level) and no end
        // check; the rest take the whole step, with the previous sample's end check
        // ahead of it (the stage changes only in the step, the bursts only in the body).
        // One amp step; false, without a step, once the voice has ended.
        auto ampStep = [&]() VLK_INLINE_LOOP {
            if (a.stage == 2 && a.level * a.factor >= 1e-5f)
                a.level *= a.factor;
            else
            {
                if (a.stage == 0 && bursts == 0)
                    return false;
                a.fullStep();
            }
            return true;
        };
        auto run = [&](auto body) VLK_INLINE_LOOP {
            for (int i = 0; i < n && ampStep(); ++i)
                out[i] += finish(body(a.level));
            if (a.stage == 0 && bursts == 0)
                active = false;
        };

        // run() a chunk at a time in two passes: the amp envelope and what
        // carries from sample to sample, one by one as run() steps them (the
        // lane's `scalars` records what the second pass needs); then `four`
        // forms the lane's samples four at a time, side by side, from the amp
        // levels and those records, and the crush and velocity follow. Stops
        // where the voice ends, as run() does.
        constexpr int kPass = 64;
        auto twoPasses = [&](auto scalars, auto four) VLK_INLINE_LOOP {
            alignas(16) float level[kPass] = {}, y[kPass];
            for (int done = 0; done < n;)
            {
                const int want = std::min(kPass, n - done);
                int got = 0;
                for (; got < want && ampStep(); ++got)
                {
                    level[got] = a.level;
                    scalars(got);
                }
                for (int i = 0; i < got; i += 4)
                    four(i, F4::load(level + i)).store(y + i);
                float* const o = out + done;
                if (crushing)
                    for (int i = 0; i < got; ++i)
                        o[i] += finish(y[i]);
                else
                {
                    int i = 0;
                    for (; i + 4 <= got; i += 4)
                        (F4::load(o + i) + F4::load(y + i) * F4(vel)).store(o + i);
                    for (; i < got; ++i)
                        o[i] += y[i] * vel;
                }
                done += got;
                if (got < want)
                    break;
            }
            if (a.stage == 0 && bursts == 0)
                active = false;
        };

        switch (type)
        {
            case kKick:
            {
                EnvRun sw(sweep), cl(click);
                const float depth = kit.kickSweepDepth, drive = kit.kickDrive;
                alignas(16) float at[kPass] = {}, clickAt[kPass] = {}, noiseAt[kPass] = {};
                // Once the sweep and the click are over the increment holds.
                const bool swept = sw.stage == 0 && cl.stage == 0;
                const float heldInc = hz * (1.0f + sw.level * depth) / sr;
                twoPasses(
                    [&](int i) {
                        if (swept)
                        {
                            at[i] = ph;
                            ph = wrapPhase(ph + heldInc);
                        }
                        else
                        {
                            sw.step();
                            at[i] = ph;
                            ph = wrapPhase(ph + hz * (1.0f + sw.level * depth) / sr);
                            cl.step();
                        }
                        clickAt[i] = cl.level;
                        noiseAt[i] = noiseBipolar(x);
                    },
                    [&](int i, F4 level) {
                        const F4 sine = approx::sin2pi(F4::load(at + i));
                        const F4 xx = (F4(1.6f) * sine + F4::load(noiseAt + i) * F4::load(clickAt + i)) * F4(drive);
                        return level * softClip(xx);
                    });
                sw.store(sweep);
                cl.store(click);
                break;
            }
            case kSnare:
            {
                EnvRun sw(sweep), cl(click);
                const float gain = kit.snareNoiseGain;
                const bool saturates = kit.snareSaturates;
                alignas(16) float at[kPass] = {}, at2[kPass] = {}, clickAt[kPass] = {}, high[kPass] = {};
                twoPasses(
                    [&](int i) {
                        sw.step();
                        at[i] = ph;
                        at2[i] = ph2;
                        ph = wrapPhase(ph + hz * (1.0f + 0.6f * sw.level) / sr);
                        ph2 = wrapPhase(ph2 + 1.48f * hz / sr);
                        high[i] = f1.process(noiseBipolar(x)).high;
                        cl.step();
                        clickAt[i] = cl.level;
                    },
                    [&](int i, F4 level) {
                        const F4 body = F4(0.6f) * approx::sin2pi(F4::load(at + i))
                                        + F4(0.25f) * (F4(4.0f) * simd::abs(F4::load(at2 + i) - F4(0.5f)) - F4(1.0f));
                        const F4 y = level * body + F4::load(clickAt + i) * F4::load(high + i) * F4(gain);
                        return saturates ? softClip(F4(2.2f) * y) : y;
                    });
                sw.store(sweep);
                cl.store(click);
                break;
            }
            case kClap:
                run([&](float level) {
                    clapSeconds += 1.0f / sr;
                    float e = level;
                    if (bursts > 0)
                    {
                        e = M::exp(-6.0f * std::fmod(clapSeconds, 0.011f) / 0.011f);
                        if (clapSeconds > 0.033f)
                            bursts = 0;
                    }
                    return 2.2f * e * f1.process(noiseBipolar(x)).band;
                });
                break;
            case kClosedHat:
            case kOpenHat:
            {
                HatBank bank(hatPhase, hatDt);
                alignas(16) float high[kPass] = {};
                twoPasses(
                    [&](int i) {
                        const float xx = 0.25f * bank.next() + 0.15f * noiseBipolar(x);
                        high[i] = f2.process(f1.process(xx).band).high;
                    },
                    [&](int i, F4 level) { return F4(1.6f) * level * F4::load(high + i); });
                bank.store(hatPhase);
                break;
            }
            case kLowTom:
            {
                EnvRun sw(sweep);
                alignas(16) float at[kPass] = {};
                const bool swept = sw.stage == 0;
                const float heldInc = hz * (1.0f + sw.level) / sr;
                twoPasses(
                    [&](int i) {
                        if (! swept)
                            sw.step();
                        at[i] = ph;
                        ph = wrapPhase(ph + (swept ? heldInc : hz * (1.0f + sw.level) / sr));
                    },
                    [&](int i, F4 level) { return level * approx::sin2pi(F4::load(at + i)); });
                sw.store(sweep);
                break;
            }
            case kRim:
            {
                const float dt = hz / sr;
                run([&](float level) {
                    const float xx = blepSquare(ph, dt) + 0.4f * noiseBipolar(x);
                    ph = wrapPhase(ph + dt);
                    return 2.5f * level * f1.process(xx).band;
                });
                break;
            }
            case kCowbell:
            {
                const float dt = hz / sr;
                const float dt2 = 1.5f * hz / sr;
                run([&](float level) {
                    const float xx = 0.5f * blepSquare(ph, dt) + 0.5f * blepSquare(ph2, dt2);
                    ph = wrapPhase(ph + dt);
                    ph2 = wrapPhase(ph2 + dt2);
                    return 1.4f * level * f1.process(xx).band;
                });
                break;
            }
            default:
                break;
        }

        a.store(amp);
        svf1 = f1;
        svf2 = f2;
        clapTime = clapSeconds;
        clapBursts = bursts;
        noise = x;
        phase = ph;
        phase2 = ph2;
        crushCount = count;
        crushHeld = heldValue;
    }
}

template <typename M>
float DrumVoice::tickWith(const DrumParams& p) noexcept
{
    if (! active)
        return 0.0f;

    const Kit& kit = kitFor(p.kit);
    amp.step();

    float y = 0.0f;
    switch (type)
    {
        case kKick:
        {
            sweep.step();
            const float inc = freq * (1.0f + sweep.level * kit.kickSweepDepth) / sampleRate;
            const float s = M::sin2pi(phase);
            phase = wrapPhase(phase + inc);
            click.step();
            const float x = (1.6f * s + uniformBipolar(noise) * click.level) * kit.kickDrive;
            y = amp.level * softClip(x);
            break;
        }

        case kSnare:
        {
            sweep.step();
            const float body = 0.6f * M::sin2pi(phase) + 0.25f * (4.0f * std::fabs(phase2 - 0.5f) - 1.0f);
            phase = wrapPhase(phase + freq * (1.0f + 0.6f * sweep.level) / sampleRate);
            phase2 = wrapPhase(phase2 + 1.48f * freq / sampleRate);
            const float high = svf1.process(uniformBipolar(noise)).high;
            click.step();
            y = amp.level * body + click.level * high * kit.snareNoiseGain;
            if (kit.snareSaturates)
                y = softClip(2.2f * y);
            break;
        }

        case kClap:
        {
            clapTime += 1.0f / sampleRate;
            float e = amp.level;
            if (clapBursts > 0)
            {
                e = M::exp(-6.0f * std::fmod(clapTime, 0.011f) / 0.011f);
                if (clapTime > 0.033f)
                    clapBursts = 0;
            }
            y = 2.2f * e * svf1.process(uniformBipolar(noise)).band;
            break;
        }

        case kClosedHat:
        case kOpenHat:
        {
            float sum = 0.0f;
            for (int i = 0; i < 6; ++i)
            {
                sum += blepSquare(hatPhase[i], hatDt[i]);
                hatPhase[i] = wrapPhase(hatPhase[i] + hatDt[i]);
            }
            const float x = 0.25f * sum + 0.15f * uniformBipolar(noise);
            const float band = svf1.process(x).band;
            y = 1.6f * amp.level * svf2.process(band).high;
            break;
        }

        case kLowTom:
            sweep.step();
            y = amp.level * M::sin2pi(phase);
            phase = wrapPhase(phase + freq * (1.0f + sweep.level) / sampleRate);
            break;

        case kRim:
        {
            const float dt = freq / sampleRate;
            const float x = blepSquare(phase, dt) + 0.4f * uniformBipolar(noise);
            phase = wrapPhase(phase + dt);
            y = 2.5f * amp.level * svf1.process(x).band;
            break;
        }

        case kCowbell:
        {
            const float dt = freq / sampleRate;
            const float dt2 = 1.5f * freq / sampleRate;
            const float x = 0.5f * blepSquare(phase, dt) + 0.5f * blepSquare(phase2, dt2);
            phase = wrapPhase(phase + dt);
            phase2 = wrapPhase(phase2 + dt2);
            y = 1.4f * amp.level * svf1.process(x).band;
            break;
        }

        default:
            break;
    }

    // Sample-and-hold plus quantisation: more crush holds longer and keeps fewer levels.
    const float crush = p.drumCrush + kit.addedCrush;
    if (crush > 0.01f)
    {
        const int holdSamples = static_cast<int>(24.0f * (crush * crush));
        if (crushCount < holdSamples)
        {
            y = crushHeld;
            ++crushCount;
        }
        else
        {
            crushCount = 0;
            if (crush != crushAmount)
            {
                crushAmount = crush;
                crushSteps = std::exp2(12.0f - 9.0f * crush);
            }
            const float q = crushSteps;
            y = roundHalfAway(y * q) / q;
            crushHeld = y;
        }
    }

    if (amp.stage == 0 && clapBursts == 0)
        active = false;

    return y * velocity;
}

template float DrumVoice::tickWith<ExactMaths>(const DrumParams&) noexcept;
template float DrumVoice::tickWith<FastMaths>(const DrumParams&) noexcept;
template void DrumVoice::render<ExactMaths>(float*, int, const DrumParams&) noexcept;
template void DrumVoice::render<FastMaths>(float*, int, const DrumParams&) noexcept;

} // namespace vlk
