// TEMPORARY build stub
#include "Styles.h"
namespace vlk {
// All three lists are read by index, so their order carries meaning: mood names follow MoodIndex
// (4 is "DREAMY") and key names rise in semitones from C.
const char* const kStyleNames[kNumStyles] = { "ACID", "DRILL N BASS", "JUNGLE", "ROLLING DNB", "BREAKCORE", "BIG BEAT", "RAVE HARDCORE", "BRAINDANCE", "DARK ELECTRO", "AMBIENT IDM", "BROKEN FUNK", "WARPED FUNK", "SLAP DNB", "MUSIC BOX IDM", "SPECTRAL STEP" };
const char* const kMoodNames[kNumMoods] = { "DARK", "ACID", "FUNKY", "MELANCHOLY", "DREAMY", "ALIEN", "RAVE", "HYPNO", "SOUL" };
const char* const kKeyNames[kNumKeys] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
}
