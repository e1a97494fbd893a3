// The saved state: JUCE's XML-in-binary block holding the parameter tree, the
// pattern and the eight scenes as raw images, the scene flags and the program
// index.
//
// A state comes from a project file that may be damaged or crafted, so a
// restore checks everything before it changes anything, never trusts a size
// written in the block, and fails silently, leaving the previous state.
//
// The MIDI output's settings ride along as one child element, "MIDIOUT",
// after the parameters. A state without it (saved before there was a MIDI
// output) restores the defaults; a restore that knows nothing of it keeps it
// as an unknown child of the parameter tree, which reads only its own.
//
// Both directions may run on any thread the host chooses while the audio
// thread plays and the timer runs. The engine's pattern data is copied under
// the processor's callback lock, which every plug-in wrapper holds around
// processBlock: a saved block never holds a half-updated pattern and a block
// never renders a half-restored one; a restore also holds the engine gate,
// which the message thread holds whenever it runs the engine in the audio
// thread's place. The request lock orders a save or a restore with the
// timer's tick, program loads and that work, so neither sees the other half
// done. Encoding and decoding happen outside both locks.

#include "plugin/Presets.h"
#include "plugin/VlkProcessor.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <system_error>
#include <vector>

namespace
{
constexpr juce::uint32 kBlockMagic = 0x21324356; // the bytes "VC2!"
constexpr size_t kBlockHeaderBytes = 8;

// More elements than any parameter tree holds by far. The XML reader and the
// value tree recurse once per nesting level, so a crafted document nested
// deep enough would overflow the stack.
constexpr int kMaxMarkupOpenings = 1024;

const char* const kPatternAttr = "pattern";
const char* const kScenesAttr = "scenes";
const char* const kScenesUsedAttr = "scenesUsed";
const char* const kPresetAttr = "preset";
const char* const kVersionAttr = "version";
const char* const kBlockAttrs[] = { kPatternAttr, kScenesAttr, kScenesUsedAttr, kPresetAttr, kVersionAttr };

juce::uint32 readLittleEndian32(const juce::uint8* p) noexcept
{
    return static_cast<juce::uint32>(p[0]) | (static_cast<juce::uint32>(p[1]) << 8)
           | (static_cast<juce::uint32>(p[2]) << 16) | (static_cast<juce::uint32>(p[3]) << 24);
}

// True when `text` begins with the upper-case ASCII `word`, in any letter case.
bool startsWithIgnoringCase(const char* text, const char* word) noexcept
{
    for (; *word != 0; ++text, ++word)
        if (std::toupper(static_cast<unsigned char>(*text)) != *word)
            return false;
    return true;
}

// Text the XML reader must not see: a document type declaration (its entity
// definitions can expand without bound or refer to themselves) and more
// element openings than any state holds (each '<' may open one). Scans the
// raw bytes, which are already known to be valid UTF-8.
bool isSafeToParse(const char* text, size_t size)
{
    static constexpr char kDoctype[] = "<!DOCTYPE";
    constexpr size_t kDoctypeLength = sizeof(kDoctype) - 1;

    int openings = 0;
    for (size_t i = 0; i < size && text[i] != 0; ++i)
    {
        if (text[i] != '<')
            continue;
        if (++openings > kMaxMarkupOpenings)
            return false;
        if (size - i >= kDoctypeLength && startsWithIgnoringCase(text + i, kDoctype))
            return false;
    }
    return true;
}

// The XML document of a state block, or null when the block is not one: more
// than 8 bytes, the magic, a non-zero length, and at most that many bytes of
// text, never more than the block holds.
std::unique_ptr<juce::XmlElement> readStateXml(const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= static_cast<int>(kBlockHeaderBytes))
        return nullptr;

    const auto* bytes = static_cast<const juce::uint8*>(data);
    if (readLittleEndian32(bytes) != kBlockMagic)
        return nullptr;

    const juce::uint32 declaredLength = readLittleEndian32(bytes + 4);
    if (declaredLength == 0)
        return nullptr;

    const size_t available = static_cast<size_t>(sizeInBytes) - kBlockHeaderBytes;
    const size_t textBytes = juce::jmin(static_cast<size_t>(declaredLength), available);

    const auto* text = reinterpret_cast<const char*>(bytes + kBlockHeaderBytes);

    // JUCE's strings step over a malformed multi-byte sequence without
    // looking, which could carry them past the end of the text.
    if (! juce::CharPointer_UTF8::isValidString(text, static_cast<int>(textBytes)))
        return nullptr;
    if (! isSafeToParse(text, textBytes))
        return nullptr;
    return juce::parseXML(juce::String::fromUTF8(text, static_cast<int>(textBytes)));
}

// Decodes an image written by MemoryBlock::toBase64Encoding, but only when
// the byte count written before the full stop is exactly the expected one:
// the decoder would otherwise allocate whatever size the text claims.
bool decodeImage(const juce::String& text, size_t expectedBytes, juce::MemoryBlock& out)
{
    constexpr int kMaxCountDigits = 12;
    const int dot = text.indexOfChar('.');
    if (dot <= 0 || dot > kMaxCountDigits)
        return false;

    juce::uint64 declared = 0;
    for (int i = 0; i < dot; ++i)
    {
        const juce::juce_wchar c = text[i];
        if (c < '0' || c > '9')
            return false;
        declared = declared * 10 + static_cast<juce::uint64>(c - '0');
    }
    if (declared != expectedBytes)
        return false;

    return out.fromBase64Encoding(text) && out.getSize() == expectedBytes;
}

// The leading decimal integer of a text (after white space, with an optional
// sign), 0 when there is none; saturates instead of overflowing.
long long leadingInteger(const juce::String& text) noexcept
{
    constexpr long long kLimit = 1000000000000LL;
    auto p = text.getCharPointer().findEndOfWhitespace();
    bool negative = false;
    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        value = juce::jmin(kLimit, value * 10 + static_cast<long long>(*p - '0'));
    return negative ? -value : value;
}

// A number as a saved state holds one: an optional sign, digits with an
// optional fraction, an optional exponent of at most three digits, at most
// 32 characters in all, and a finite value. JUCE's own reader accumulates an
// exponent of any length in a plain int, so a crafted "1e9999999999" would
// overflow it; text, "nan" and "inf" are no numbers either.
bool isStrictNumber(const juce::String& text)
{
    constexpr int kMaxLength = 32, kMaxExponentDigits = 3;
    const int length = text.length();
    if (length == 0 || length > kMaxLength)
        return false;

    char ascii[kMaxLength + 1] = {};
    for (int i = 0; i < length; ++i)
    {
        const juce::juce_wchar c = text[i];
        if (c <= 0 || c > 127)
            return false;
        ascii[i] = static_cast<char>(c);
    }

    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    int i = 0;
    if (ascii[i] == '+' || ascii[i] == '-')
        ++i;
    const int numberStart = ascii[0] == '+' ? 1 : 0; // from_chars takes no '+'
    int digits = 0;
    for (; isDigit(ascii[i]); ++i)
        ++digits;
    if (ascii[i] == '.')
        for (++i; isDigit(ascii[i]); ++i)
            ++digits;
    if (digits == 0)
        return false;
    if (ascii[i] == 'e' || ascii[i] == 'E')
    {
        ++i;
        if (ascii[i] == '+' || ascii[i] == '-')
            ++i;
        int exponentDigits = 0;
        for (; isDigit(ascii[i]); ++i)
            ++exponentDigits;
        if (exponentDigits == 0 || exponentDigits > kMaxExponentDigits)
            return false;
    }
    if (i != length)
        return false;

    double value = 0.0;
    const auto [end, error] = std::from_chars(ascii + numberStart, ascii + length, value);
    return error == std::errc() && end == ascii + length && std::isfinite(value);
}

// Every number of a restored state is checked here before JUCE converts it.
// A parameter value that is not a strict number is dropped, so the parameter
// restores to its default. Attributes named "base64:..." are dropped too:
// the value tree would decode them into binary data of whatever size their
// text claims, read with that same unchecked integer reader, and no state of
// ours holds one.
void checkNumbersBeforeTheTreeReadsThem(juce::XmlElement& root)
{
    static const juce::Identifier valueId("value");

    std::vector<juce::XmlElement*> pending { &root };
    while (! pending.empty())
    {
        auto* element = pending.back();
        pending.pop_back();
        for (int i = element->getNumAttributes(); --i >= 0;)
            if (element->getAttributeName(i).startsWith("base64:"))
                element->removeAttribute(element->getAttributeName(i));
        for (auto* child : element->getChildIterator())
            pending.push_back(child);
    }

    for (auto* parameter : root.getChildIterator())
        if (parameter->hasAttribute(valueId.toString()) && ! isStrictNumber(parameter->getStringAttribute(valueId)))
            parameter->removeAttribute(valueId);
}
} // namespace

void VlkProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    const juce::ScopedLock requests(requestLock);

    auto xml = parameters.copyState().createXml();
    if (xml == nullptr)
        return;

    juce::MemoryBlock patternImage(vlk::kPatternBytes), scenesImage(vlk::kScenesBytes);
    char used[vlk::kNumScenes + 1] = {};
    // An engine that has neither generated a first pattern (that needs a
    // first preparation) nor had one restored holds only an empty one. Saved,
    // it would be restored in place of the pattern the restored instance
    // generates when its audio starts: a stand-alone application quit before
    // any audio device opened would stay silent on every later start.
    bool hasPattern = false;
    {
        const juce::ScopedLock sl(getCallbackLock());
        hasPattern = engine.summonedOnce;
        std::memcpy(patternImage.getData(), &engine.pattern, vlk::kPatternBytes);
        std::memcpy(scenesImage.getData(), engine.scenes, vlk::kScenesBytes);
        for (int i = 0; i < vlk::kNumScenes; ++i)
            used[i] = engine.sceneUsed[i] ? '1' : '0';
    }

    // Our attributes always follow the tree's own, in this order.
    for (const char* name : kBlockAttrs)
        xml->removeAttribute(name);
    if (hasPattern)
        xml->setAttribute(kPatternAttr, patternImage.toBase64Encoding());
    xml->setAttribute(kScenesAttr, scenesImage.toBase64Encoding());
    xml->setAttribute(kScenesUsedAttr, juce::String(used));
    xml->setAttribute(kPresetAttr, currentProgram.load());
    xml->setAttribute(kVersionAttr, "2");

    while (auto* stale = xml->getChildByName(vlk::kMidiOutTag))
        xml->removeChildElement(stale, true);
    xml->addChildElement(vlk::midiOutToXml(midiOut.settings()).release());

    copyXmlToBinary(*xml, destData);
}

void VlkProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    const auto xml = readStateXml(data, sizeInBytes);
    const juce::Identifier treeType = parameters.state.getType();
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase(treeType.toString()))
        return;

    // Everything is decoded and checked before anything changes.
    juce::MemoryBlock patternImage, scenesImage;
    const bool hasPattern = decodeImage(xml->getStringAttribute(kPatternAttr), vlk::kPatternBytes, patternImage);
    const bool hasScenes = decodeImage(xml->getStringAttribute(kScenesAttr), vlk::kScenesBytes, scenesImage);

    // The decoded images, on the heap: 37 kB is too much for a host's stack.
    struct Images
    {
        vlk::Pattern pattern;
        vlk::Pattern scenes[vlk::kNumScenes];
    };
    const auto restored = std::make_unique<Images>();
    if (hasPattern)
    {
        std::memcpy(&restored->pattern, patternImage.getData(), vlk::kPatternBytes);
        vlk::limitTrackLengths(restored->pattern);
    }
    if (hasScenes)
    {
        std::memcpy(restored->scenes, scenesImage.getData(), vlk::kScenesBytes);
        for (auto& scene : restored->scenes)
            vlk::limitTrackLengths(scene);
    }

    const juce::String usedText = xml->getStringAttribute(kScenesUsedAttr);
    const int usedFlags = juce::jmin(usedText.length(), vlk::kNumScenes);
    const int program = static_cast<int>(juce::jlimit(0LL, static_cast<long long>(vlk::kNumPresets - 1),
                                                      leadingInteger(xml->getStringAttribute(kPresetAttr))));

    vlk::MidiOutSettings midiSettings = midiOut.defaults();
    if (const auto* saved = xml->getChildByName(vlk::kMidiOutTag))
        midiSettings = vlk::midiOutFromXml(*saved, midiOut.defaults());
    while (auto* child = xml->getChildByName(vlk::kMidiOutTag))
        xml->removeChildElement(child, true);

    // The parameter tree: whatever the letter case of the stored tag, the
    // tree keeps its own type; the pattern data is not kept in it.
    checkNumbersBeforeTheTreeReadsThem(*xml);
    juce::ValueTree tree(treeType);
    tree.copyPropertiesAndChildrenFrom(juce::ValueTree::fromXml(*xml), nullptr);
    for (const char* name : kBlockAttrs)
        tree.removeProperty(name, nullptr);

    // From here to the end the timer cannot run a tick: a mirror or a program
    // it had begun completes before, and none lands half on the restored state.
    const juce::ScopedLock requests(requestLock);
    parameters.replaceState(tree);
    midiOut.apply(midiSettings);

    {
        const juce::ScopedLock sl(getCallbackLock());
        const vlk::EngineGate::MessageHold hold(engineGate);
        if (hasPattern)
        {
            std::memcpy(&engine.pattern, &restored->pattern, vlk::kPatternBytes);
            engine.seedCounter = static_cast<std::int32_t>(static_cast<std::uint32_t>(engine.seedCounter) + 7u);
            // The first preparation must not replace the restored pattern.
            engine.summonedOnce = true;
        }
        if (hasScenes)
            std::memcpy(engine.scenes, restored->scenes, vlk::kScenesBytes);
        for (int i = 0; i < usedFlags; ++i)
            engine.sceneUsed[i] = usedText[i] == '1';

        // Sound choices the engine made before the restore (the first
        // pattern's, a NEW SOUND) belong to the state just replaced; mirrored
        // now, they would overwrite the restored parameters.
        engine.summonPending.store(false);
        engine.soundRequest.store(0);

        // Commands posted before the restore (a program's seeded summon, an
        // edit) were meant for the state it replaces: run afterwards, a
        // summon would throw the restored pattern away.
        engine.discardPendingCommands();
        engine.pasteHandOver.discard();

        // The window shows the restored pattern at once, audio or not.
        engine.publishView();
    }
    // Undoing a paste made before the restore leaves the restored parameters alone.
    forgetPastes();

    // Likewise a program change still waiting for the timer, and the
    // settings list of a program loaded just before.
    pendingProgram = -1;
    nextProgramGeneration();
    programListPending = 0;
    currentProgram = program;
}
