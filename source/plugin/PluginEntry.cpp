// The entry point each plug-in binary exports. The two editions share every
// other file; which one a binary is comes from its build.

#include "plugin/VlkProcessor.h"

#ifndef VELKOR_MIDI_EDITION
#define VELKOR_MIDI_EDITION 0
#endif

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VlkProcessor(VELKOR_MIDI_EDITION ? vlk::kMidiEdition : vlk::kInstrumentEdition);
}
