#pragma once
// Choice indices of the "kit", "bassMode" and "leadMode" parameters: the order of
// their choice lists in the parameter table, shared by the styles and the voices.

namespace vlk
{

enum KitChoice : int
{
    kGrit909 = 0,
    kDeep808,
    kWarped,
    kLiveBreak,
    kToyBox,
    kNumKits
};

enum BassSound : int
{
    kSub = 0,
    kReese,
    kRubberWah,
    kSlap,
    kFmBass,
    kNumBassSounds
};

enum LeadSound : int
{
    kVelvetEp = 0,
    kAnalogHaze,
    kVoxFormant,
    kMusicBox,
    kBrainSquare,
    kRaveStab,
    kGlassBell,
    kNumLeadSounds
};

} // namespace vlk
