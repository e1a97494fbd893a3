#include "sound/BassVoice.h"

#include "sound/VoiceFault.h"

#include "core/SoundChoices.h"

#include <algorithm>

namespace vlk
{

namespace
{

float toneDecayFor(int mode) noexcept
{
    switch (mode)
    {
        case kRubberWah:
            return 0.28f;
        case kSlap:
            return 0.12f;
        default:
            return 0.35f;
    }
}

} // namespace

void BassVoice::prepare(float rate) noexcept
{
    sampleRate = rate;
}

void BassVoice::noteOn(float hz, bool legato, float velocity, const BassParams& p) noexcept
{
    if (tap != nullptr)
        tap->bassNoteOn(hz, legato, velocity, p);
    target = hz;
    parked = false;
    if (! (legato && gate))
    {
        freq = target;
        toneRamp.left = 0;
        toneEnv.start(velocity, 0.002f, toneDecayFor(p.bassMode), sampleRate);
        pitchEnv.start(1.0f, 0.0005f, p.bassMode == kRubberWah ? 0.09f : 0.03f, sampleRate);
    }
    gate = true;
    amp = 1.0f;
}

namespace
{

constexpr bool hearsPitchEnv(int mode)
{
    return mode == kSlap || mode == kRubberWah;
}

constexpr bool hearsToneEnv(int mode)
{
    return mode == kSlap || mode == kRubberWah || mode == kFmBass;
}

} // namespace

// The voice's changing state held in locals for a run; one call of next() is
// one sample of the formulas.
struct BassFrame
{
    float freq, target, phase1, phase2, phase3, modPhase, amp, sampleRate;
    bool gate;
    Svf svf;
    EnvRun toneEnv, pitchEnv;
    float glideCoef, releaseFactor;
    BassVoice::ToneRamp ramp;
    // Worked out once per run from the settings, which hold still for a run.
    bool driven;
    float driveIn, driveOut, reeseSpread, wahDamping;

    BassFrame(BassVoice& v, const BassParams& p) noexcept
        : freq(v.freq), target(v.target), phase1(v.phase1), phase2(v.phase2), phase3(v.phase3), modPhase(v.modPhase),
          amp(v.amp), sampleRate(v.sampleRate), gate(v.gate), svf(v.svf), toneEnv(v.toneEnv), pitchEnv(v.pitchEnv),
          ramp(v.toneRamp)
    {
        const float tc = 0.15f * p.bassGlide + 0.002f;
        if (tc != v.glideTc || v.sampleRate != v.glideRate)
        {
            v.glideTc = tc;
            v.glideRate = v.sampleRate;
            v.glideCoef = 1.0f - std::exp(-1.0f / (tc * v.sampleRate));
        }
        if (v.releaseRate != v.sampleRate)
        {
            v.releaseRate = v.sampleRate;
            v.releaseFactor = std::exp(-1.0f / (0.06f * v.sampleRate));
        }
        glideCoef = v.glideCoef;
        releaseFactor = v.releaseFactor;
        driven = p.bassDrive > 0.01f;
        driveIn = 1.0f + 5.0f * p.bassDrive;
        driveOut = 1.0f + p.bassDrive;
        reeseSpread = 1.0f + 0.012f * p.bassDetune;
        wahDamping = 1.0f / std::max(0.05f, 2.5f + 4.0f * p.bassWah);
    }

    // Ends a straight line drawn for another sound, tone or wah, so that a
    // run only has to ask whether the line goes on.
    void endStaleRamp(int mode, const BassParams& p) noexcept
    {
        if (ramp.mode != mode || ramp.cut != p.bassCut || ramp.wah != p.bassWah)
            ramp.left = 0;
    }

    void store(BassVoice& v) const noexcept
    {
        v.freq = freq;
        v.phase1 = phase1;
        v.phase2 = phase2;
        v.phase3 = phase3;
        v.modPhase = modPhase;
        v.amp = amp;
        v.svf = svf;
        v.toneRamp = ramp;
        toneEnv.store(v.toneEnv);
        pitchEnv.store(v.pitchEnv);
    }

    // Sets the tone filter for the envelope value eT; cutoffOf maps an envelope
    // value to a cut-off. The fast path draws straight lines through exact
    // settings kToneRamp samples apart while the envelope decays: the cut-off
    // then moves by well under a tenth of an octave per line, and a line's
    // coefficients stay within about 3e-4 (relative) of the exact ones.
    // A line holds only for the mode, tone and wah it was drawn for: a change
    // of any of them takes effect at the next sample.
    template <typename M, int mode, typename CutoffOf>
    void setTone(CutoffOf cutoffOf, float eT, float damping, const BassParams& p) noexcept
    {
        if constexpr (M::kFast)
        {
            if (ramp.left > 0) // drawn for this run's settings: endStaleRamp has ended any other
            {
                svf.a1 += ramp.d1;
                svf.a2 += ramp.d2;
                svf.a3 += ramp.d3;
                svf.setCutoff = -1.0f; // the coefficients stand for no single cut-off now
                --ramp.left;
                return;
            }
            ramp.left = 0;
            M::setSvf(svf, cutoffOf(eT), damping, sampleRate);
            if (toneEnv.stage == 2)
            {
                float factor = toneEnv.factor; // the decay over kToneRamp = 16 samples
                for (int i = 0; i < 4; ++i)
                    factor *= factor;
                Svf ahead = svf;
                M::setSvf(ahead, cutoffOf(eT * factor), damping, sampleRate);
                const float inv = 1.0f / static_cast<float>(BassVoice::kToneRamp);
                ramp = { (ahead.a1 - svf.a1) * inv,
                         (ahead.a2 - svf.a2) * inv,
                         (ahead.a3 - svf.a3) * inv,
                         BassVoice::kToneRamp - 1,
                         p.bassCut,
                         p.bassWah,
                         mode };
            }
        }
        else
        {
            M::setSvf(svf, cutoffOf(eT), damping, sampleRate);
        }
    }

    // The phase step for the pitch envelope's value eP.
    template <int mode>
    float stepFor(float eP) const noexcept
    {
        if constexpr (mode == kSlap)
            return freq * (1.0f + 0.05f * eP) / sampleRate;
        else if constexpr (mode == kRubberWah)
            return freq * (1.0f - 0.09f * eP) / sampleRate;
        else
            return freq / sampleRate;
    }

    // True when the pitch holds for the whole run: the glide has arrived and
    // the pitch envelope is idle or not heard, so every sample has the same phase step.
    template <int mode>
    bool pitchSteady() const noexcept
    {
        return freq == target && (! hearsPitchEnv(mode) || pitchEnv.stage == 0);
    }

    // gateOpen is the gate for the whole run: it only changes between runs.
    // steady: pitchSteady() held at the start of the run, and steadyDt is its step.
    template <typename M, int mode, bool gateOpen, bool steady>
    float next(const BassParams& p, float steadyDt) noexcept
    {
        float dt = steadyDt;
        if constexpr (! steady)
        {
            if (freq != target) // at the target the glide step adds exactly nothing
                freq += glideCoef * (target - freq);
            // An envelope the sound does not hear is stepped after the run (catchUp).
            const float eP = hearsPitchEnv(mode) ? pitchEnv.step() : 0.0f;
            dt = stepFor<mode>(eP);
        }
        const float eT = hearsToneEnv(mode) ? toneEnv.step() : 0.0f;

        float y = 0.0f;
        if constexpr (mode == kSub)
        {
            y = 0.9f * M::sin2pi(phase1) + 0.12f * (4.0f * std::fabs(phase2 - 0.5f) - 1.0f);
            phase1 = wrapPhase(phase1 + dt);
            phase2 = wrapPhase(phase2 + 2.0f * dt);
        }
        else if constexpr (mode == kReese)
        {
            const float h = reeseSpread;
            const float dt1 = dt * h;
            const float dt2 = dt / h;
            const float saw1 = blepSaw(phase1, dt1);
            const float saw2 = blepSaw(phase2, dt2);
            const float sub = M::sin2pi(phase3);
            phase1 = wrapPhase(phase1 + dt1);
            phase2 = wrapPhase(phase2 + dt2);
            phase3 = wrapPhase(phase3 + dt / 2.0f);
            const float x = 0.5f * (saw1 + saw2) + 0.5f * sub;
            y = svf.process(x).low; // set once for the run by setReeseFilter
        }
        else if constexpr (mode == kRubberWah)
        {
            const float dtLow = dt / 2.0f;
            const float saw = blepSaw(phase1, dt);
            const float pulse = blepPulse(phase2, dtLow, 0.35f);
            phase1 = wrapPhase(phase1 + dt);
            phase2 = wrapPhase(phase2 + dtLow);
            const float x = 0.7f * saw + 0.4f * pulse;
            setTone<M, mode>([&](float e) { return 150.0f * M::exp2(3.0f * p.bassCut + 4.0f * p.bassWah * e); }, eT,
                             wahDamping, p);
            const Svf::Out o = svf.process(x);
            y = 1.1f * o.band + 0.6f * o.low;
        }
        else if constexpr (mode == kSlap)
        {
            const float saw = blepSaw(phase1, dt);
            const float pulse = blepPulse(phase2, dt, 0.25f);
            phase1 = wrapPhase(phase1 + dt);
            phase2 = wrapPhase(phase2 + dt);
            const float x = 0.6f * saw + 0.3f * pulse;
            setTone<M, mode>([&](float e) { return 90.0f * M::exp2(2.5f * p.bassCut + 5.0f * e); }, eT, 1.0f / 1.2f, p);
            y = svf.process(x).low + 0.4f * M::sin2pi(phase3);
            phase3 = wrapPhase(phase3 + dt);
        }
        else if constexpr (mode == kFmBass)
        {
            const float m = M::sin2pi(modPhase);
            // the modulation is added into the carrier phase itself, so it accumulates
            phase1 = wrapPhase(phase1 + 0.02f * (1.0f + 4.0f * p.bassWah * eT) * m);
            y = M::sin2pi(phase1);
            phase1 = wrapPhase(phase1 + dt);
            modPhase = wrapPhase(modPhase + 2.0f * dt);
        }

        if constexpr (! gateOpen)
        {
            amp = flushDenormal(amp * releaseFactor);
            y *= amp;
        } // else amp is 1, set before the run

        if (driven)
            y = softClip(y * driveIn) / driveOut;
        return y;
    }

    // The Reese filter's cut-off follows only the tone setting.
    template <typename M>
    void setReeseFilter(const BassParams& p) noexcept
    {
        M::setSvf(svf, 120.0f + 1800.0f * p.bassCut, 1.0f / 0.9f, sampleRate);
    }

    // Steps an envelope as many times as a run stepped the voice, all at once: the
    // same levels as stepping it sample by sample, without holding up the sound.
    static void catchUp(EnvRun& env, int steps) noexcept
    {
        while (steps > 0 && env.stage != 0)
        {
            if (env.stage == 2) // the usual case: a decay that stays above its floor
            {
                float level = env.level;
                const float factor = env.factor;
                for (; steps > 0 && level * factor >= 1e-5f; --steps)
                    level *= factor;
                env.level = level;
                if (steps == 0)
                    break;
            }
            env.step(); // the attack, or the fall below the floor
            --steps;
        }
    }

    // Silent from here on until the next note.
    bool silent() const noexcept { return ! gate && amp == 0.0f; }
};

namespace
{

template <typename M, int mode, bool steady>
int renderBassRun(BassFrame& f, float* out, int n, const BassParams& p) noexcept
{
    // An idle pitch envelope stays at its level for the run.
    const float steadyDt = steady ? f.stepFor<mode>(f.pitchEnv.level) : 0.0f;
    // With the gate open the voice holds at full level and cannot fall silent.
    if (f.gate)
    {
        f.amp = 1.0f;
        for (int i = 0; i < n; ++i)
            out[i] = f.next<M, mode, true, steady>(p, steadyDt);
        return n;
    }
    for (int i = 0; i < n; ++i)
    {
        out[i] = f.next<M, mode, false, steady>(p, steadyDt);
        if (f.silent())
            return i + 1;
    }
    return n;
}

template <typename M, int mode>
int renderBassMode(BassFrame& f, float* out, int n, const BassParams& p) noexcept
{
    if constexpr (mode == kReese)
        f.setReeseFilter<M>(p);
    if constexpr (mode == kRubberWah || mode == kSlap)
        f.endStaleRamp(mode, p);
    const int done = f.pitchSteady<mode>() ? renderBassRun<M, mode, true>(f, out, n, p)
                                           : renderBassRun<M, mode, false>(f, out, n, p);
    if constexpr (! hearsPitchEnv(mode))
        BassFrame::catchUp(f.pitchEnv, done);
    if constexpr (! hearsToneEnv(mode))
        BassFrame::catchUp(f.toneEnv, done);
    return done;
}

template <typename M>
int renderAny(BassFrame& f, float* out, int n, const BassParams& p) noexcept
{
    switch (p.bassMode)
    {
        case kSub:
            return renderBassMode<M, kSub>(f, out, n, p);
        case kReese:
            return renderBassMode<M, kReese>(f, out, n, p);
        case kRubberWah:
            return renderBassMode<M, kRubberWah>(f, out, n, p);
        case kSlap:
            return renderBassMode<M, kSlap>(f, out, n, p);
        case kFmBass:
            return renderBassMode<M, kFmBass>(f, out, n, p);
        default:
            return renderBassMode<M, -1>(f, out, n, p);
    }
}

} // namespace

bool BassVoice::stateFinite() const noexcept
{
    return allFinite(
        { freq, target, phase1, phase2, phase3, modPhase, svf.ic1, svf.ic2, toneEnv.level, pitchEnv.level, amp });
}

void BassVoice::resetAfterFault() noexcept
{
    resetMonoVoiceAfterFault(*this);
}

template <typename M>
void BassVoice::render(float* out, int n, const BassParams& p) noexcept
{
    int i = 0;
    if (! parked && ! stateFinite())
        resetAfterFault();
    if (! parked)
    {
        BassFrame f(*this, p);
        i = renderAny<M>(f, out, n, p);
        f.store(*this);
        parked = f.silent();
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
        tap->bassRendered(out, n, p);
}

template <typename M>
float BassVoice::tickWith(const BassParams& p) noexcept
{
    if (parked)
        return 0.0f;
    float y = 0.0f;
    BassFrame f(*this, p);
    renderAny<M>(f, &y, 1, p);
    f.store(*this);
    parked = f.silent();
    return y;
}

template float BassVoice::tickWith<ExactMaths>(const BassParams&) noexcept;
template float BassVoice::tickWith<FastMaths>(const BassParams&) noexcept;
template void BassVoice::render<ExactMaths>(float*, int, const BassParams&) noexcept;
template void BassVoice::render<FastMaths>(float*, int, const BassParams&) noexcept;

} // namespace vlk
