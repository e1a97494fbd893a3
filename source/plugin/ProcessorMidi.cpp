// Live MIDI input: every event of a block is handled before the block renders.

#include "plugin/VlkProcessor.h"

void VlkProcessor::handleMidi(const juce::MidiMessage& m) noexcept
{
    if (m.isNoteOn()) // velocity above 0
        engine.keyOn(m.getChannel(), m.getNoteNumber(), m.getVelocity());
    else if (m.isNoteOff()) // 0x8n, or 0x9n with velocity 0
        engine.keyOff(m.getChannel(), m.getNoteNumber());
    else if (m.isController())
    {
        const int cc = m.getControllerNumber();
        if (cc == 1)
            modWheel = static_cast<float>(m.getControllerValue()) / 127.0f;
        else if (cc == 120 || cc == 123)
            engine.allKeysOff();
    }
    else if (m.isPitchWheel())
        engine.setPitchBend(m.getPitchWheelValue());
}
