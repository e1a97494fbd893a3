#pragma once
// The engine's flat parameter record. Field order is memory order; the host
// parameters are copied in by the table setters before every audio block.

namespace vlk
{

// The drum section, handed to every drum voice by reference.
struct DrumParams
{
    int kit = 0;
    float drumPitch = 0.0f;
    float drumDecay = 0.5f;
    float drumCrush = 0.0f;
    float kickTune = 0.5f;
    float kickDecay = 0.5f;
    float snareTone = 0.5f;
    float hatDecay = 0.5f;
};

// The acid section, read by the acid voice.
struct AcidParams
{
    float acidCut = 0.35f; // the mod wheel raises it for the block
    float acidRes = 0.7f;
    float acidEnv = 0.6f;
    float acidDec = 0.35f;
    float acidAcc = 0.6f;
    float acidSlide = 0.5f;
    float acidWave = 0.0f;
    float acidDrive = 0.3f;
    float acidTune = 0.0f;
    float acidGain = 0.8f; // constant section gain
};

// The bass section, read by the bass voice. bassTune sits before bassDetune.
struct BassParams
{
    int bassMode = 0;
    float bassCut = 0.5f;
    float bassWah = 0.5f;
    float bassGlide = 0.2f;
    float bassDrive = 0.2f;
    float bassTune = 0.0f;
    float bassDetune = 0.3f;
    float bassGain = 0.8f; // constant section gain
};

// The lead section, handed to every lead voice by reference.
struct LeadParams
{
    int leadMode = 0;
    float leadBright = 0.5f;
    float leadAtk = 0.05f;
    float leadRel = 0.4f;
    float leadVowel = 0.3f;
    float leadVib = 0.2f;
    float leadDetune = 0.3f;
    float leadGain = 0.7f; // constant section gain
    float bend = 0.0f;     // live pitch bend, -1 .. 1
};

struct Params
{
    DrumParams drum;
    float drumGain = 0.8f; // becomes 1.0 once the drumVol setter has run

    AcidParams acid;
    BassParams bass;
    LeadParams lead;

    int echoHeads = 7;
    float echoTime = 0.375f;
    float echoFb = 0.45f;
    float echoWow = 0.3f;
    float echoMix = 0.35f;
    float revSize = 0.6f;
    float revDamp = 0.5f;
    float revMix = 0.25f;

    float crushBits = 0.0f;
    float crushRate = 0.0f;
    float filter = 0.0f;
    float drive = 0.15f;
    float master = 0.8f;

    float drumVol = 0.85f;
    float acidVol = 0.8f;
    float bassVol = 0.8f;
    float leadVol = 0.7f;

    float drumEcho = 0.05f;
    float acidEcho = 0.3f;
    float bassEcho = 0.05f; // no host parameter
    float leadEcho = 0.35f;

    float drumRev = 0.1f; // no host parameter
    float acidRev = 0.15f;
    float bassRev = 0.05f; // no host parameter
    float leadRev = 0.4f;

    float swing = 0.0f;
    float stutLen = 0.125f; // stutter loop length in beats
    int styleA = 0;
    int styleB = 2;
    float fusion = 0.3f;
    float chaos = 0.4f;
    int mood = 1;
    int key = 9;
    float density = 0.5f;
    int playTarget = 3;
    bool scaleLock = true;
    bool keysTranspose = false; // editor switch, not a host parameter
};

} // namespace vlk
