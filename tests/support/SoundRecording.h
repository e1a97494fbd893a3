#pragma once
// Records through a vlk::SoundTap everything the acid voice, the bass voice
// and the bus of an engine are asked to do and what they give back, and plays
// the same calls through the plain reference implementations (Reference*.h).
// Comparing the two, sample by sample, null-tests whichever path rendered the
// recording: the engine's fast maths, its exact maths, or any other.

#include "ReferenceAcid.h"
#include "ReferenceBass.h"
#include "ReferenceBus.h"
#include "sound/SoundTap.h"

#include <cstddef>
#include <vector>

namespace vlktest
{

class SoundRecording : public vlk::SoundTap
{
public:
    enum class Call
    {
        NoteOn,
        GateClosed,
        Rendered,
        StutterStarted,
        StutterStopped
    };

    struct AcidCall
    {
        Call call;
        float hz;
        bool legato, accent;
        vlk::AcidParams params;
        int n;
    };

    struct BassCall
    {
        Call call;
        float hz;
        bool legato;
        float velocity;
        vlk::BassParams params;
        int n;
    };

    struct BusCall
    {
        Call call;
        float lengthBeats, bpm; // stutter start; bpm also for a run
        vlk::Params params;
        ref::BusControl control;
        int n;
    };

    std::vector<AcidCall> acidCalls;
    std::vector<float> acidOut;
    std::vector<BassCall> bassCalls;
    std::vector<float> bassOut;
    std::vector<BusCall> busCalls;
    // What the bus took in and put out, frame by frame.
    std::vector<float> drumSum, acidIn, bassIn, leadSum, left, right;

    void acidNoteOn(float hz, bool legato, bool accent, const vlk::AcidParams& p) override
    {
        acidCalls.push_back({ Call::NoteOn, hz, legato, accent, p, 0 });
    }
    void acidGateClosed() override { acidCalls.push_back({ Call::GateClosed, 0.0f, false, false, {}, 0 }); }
    void acidRendered(const float* out, int n, const vlk::AcidParams& p) override
    {
        acidCalls.push_back({ Call::Rendered, 0.0f, false, false, p, n });
        acidOut.insert(acidOut.end(), out, out + n);
    }

    void bassNoteOn(float hz, bool legato, float velocity, const vlk::BassParams& p) override
    {
        bassCalls.push_back({ Call::NoteOn, hz, legato, velocity, p, 0 });
    }
    void bassGateClosed() override { bassCalls.push_back({ Call::GateClosed, 0.0f, false, 0.0f, {}, 0 }); }
    void bassRendered(const float* out, int n, const vlk::BassParams& p) override
    {
        bassCalls.push_back({ Call::Rendered, 0.0f, false, 0.0f, p, n });
        bassOut.insert(bassOut.end(), out, out + n);
    }

    void busRendered(const BusRun& r) override
    {
        busCalls.push_back(
            { Call::Rendered, 0.0f, r.bpm, *r.params, { r.build, r.buildTime, r.drop, r.buildStep }, r.n });
        drumSum.insert(drumSum.end(), r.drumSum, r.drumSum + r.n);
        acidIn.insert(acidIn.end(), r.acid, r.acid + r.n);
        bassIn.insert(bassIn.end(), r.bass, r.bass + r.n);
        leadSum.insert(leadSum.end(), r.leadSum, r.leadSum + r.n);
        left.insert(left.end(), r.left, r.left + r.n);
        right.insert(right.end(), r.right, r.right + r.n);
    }
    void stutterStarted(float lengthBeats, float bpm) override
    {
        busCalls.push_back({ Call::StutterStarted, lengthBeats, bpm, {}, {}, 0 });
    }
    void stutterStopped() override { busCalls.push_back({ Call::StutterStopped, 0.0f, 0.0f, {}, {}, 0 }); }

    // ---- the same calls through the references ----------------------------

    std::vector<float> referenceAcid(float rate) const
    {
        ref::AcidVoice v(rate);
        return replay(acidCalls, acidOut.size(), v,
                      [&](const AcidCall& c) { v.noteOn(c.hz, c.legato, c.accent, c.params); });
    }

    std::vector<float> referenceBass(float rate) const
    {
        ref::BassVoice v(rate);
        return replay(bassCalls, bassOut.size(), v,
                      [&](const BassCall& c) { v.noteOn(c.hz, c.legato, c.velocity, c.params); });
    }

    // The bus's frames from the reference bus, left then right. The drums and
    // the lead come in as recorded; the acid and bass as recorded too, unless
    // other streams of theirs (the reference voices') are given.
    std::vector<float> referenceBus(float rate, const std::vector<float>* acid = nullptr,
                                    const std::vector<float>* bass = nullptr) const
    {
        const std::vector<float>& a = acid != nullptr ? *acid : acidIn;
        const std::vector<float>& b = bass != nullptr ? *bass : bassIn;
        ref::Bus bus(rate);
        std::vector<float> l(drumSum.size()), r(drumSum.size());
        std::size_t at = 0;
        for (const BusCall& c : busCalls)
        {
            if (c.call == Call::StutterStarted)
            {
                bus.startStutter(c.lengthBeats, c.bpm);
            }
            else if (c.call == Call::StutterStopped)
            {
                bus.stopStutter();
            }
            else
            {
                ref::BusControl control = c.control;
                for (int i = 0; i < c.n; ++i, ++at)
                    bus.render(drumSum[at], a[at], b[at], leadSum[at], c.params, c.bpm, control, l[at], r[at]);
            }
        }
        l.insert(l.end(), r.begin(), r.end());
        return l;
    }

    // A voice's recorded calls played through a reference voice, its output.
    template <typename Record, typename Voice, typename NoteOn>
    static std::vector<float> replay(const std::vector<Record>& calls, std::size_t length, Voice& v, NoteOn noteOn)
    {
        std::vector<float> out;
        out.reserve(length);
        for (const Record& c : calls)
        {
            if (c.call == SoundRecording::Call::NoteOn)
                noteOn(c);
            else if (c.call == SoundRecording::Call::GateClosed)
                v.closeGate();
            else
                for (int i = 0; i < c.n; ++i)
                    out.push_back(v.tick(c.params));
        }
        return out;
    }

    // The bus's recorded frames, left then right.
    std::vector<float> busOut() const
    {
        std::vector<float> both = left;
        both.insert(both.end(), right.begin(), right.end());
        return both;
    }
};

} // namespace vlktest
