/*
 * Turns address text into URLs and passes pages to one process-wide opener function that setOpener
 * can replace for later calls. For the manual, openManual takes the current language, writeManual
 * makes sure the embedded page is on disk, and the resulting file goes through open as a URL. The
 * source and donation addresses pass through webAddress, whose empty result open refuses.
 */
#include "editor/links/Links.h"

#include "editor/text/Language.h"

#include "ManualData.h"

#ifndef VELKOR_SOURCE_URL
#define VELKOR_SOURCE_URL ""
#endif
#ifndef VELKOR_DONATE_URL
#define VELKOR_DONATE_URL ""
#endif

namespace links
{

namespace
{
Opener& opener()
{
    static Opener current = [](const juce::URL& url) { return url.launchInDefaultBrowser(); };
    return current;
}

} // namespace

juce::URL webAddress(const juce::String& text)
{
    const auto s = text.trim();
    const auto rest = s.fromFirstOccurrenceOf("://", false, false);
    if (! (s.startsWithIgnoreCase("https://") || s.startsWithIgnoreCase("http://")) || rest.isEmpty()
        || rest.startsWithChar('/'))
        return {};
    if (s.containsAnyOf(" \t\r\n\"'<>`\\"))
        return {};
    return juce::URL(s);
}

juce::URL sourcePage()
{
    return webAddress(juce::String::fromUTF8(VELKOR_SOURCE_URL));
}

juce::URL donationPage()
{
    return webAddress(juce::String::fromUTF8(VELKOR_DONATE_URL));
}

juce::File manualFile(bool spanish)
{
    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
        .getChildFile("Quorvan")
        .getChildFile("Velkor")
        .getChildFile(spanish ? "manual-es.html" : "manual-en.html");
}

juce::File writeManual(bool spanish)
{
    const void* data = spanish ? ManualData::manuales_html : ManualData::manualen_html;
    const auto size = static_cast<size_t>(spanish ? ManualData::manuales_htmlSize : ManualData::manualen_htmlSize);
    const juce::MemoryBlock page(data, size);

    const auto target = manualFile(spanish);
    juce::MemoryBlock existing;
    // Compares bytes, so a build that carries a changed manual replaces the copy an earlier build
    // wrote.
    if (target.existsAsFile() && target.loadFileAsData(existing) && existing == page)
        return target;

    if (! target.getParentDirectory().createDirectory())
        return {};
    // The temporary file is created beside the target, so the folder must exist by now.
    juce::TemporaryFile temp(target);
    if (! temp.getFile().replaceWithData(page.getData(), page.getSize()) || ! temp.overwriteTargetFileWithTemporary())
        return {};
    return target;
}

bool openManual()
{
    const auto file = writeManual(lang::es());
    return file != juce::File() && open(juce::URL(file));
}

bool open(const juce::URL& page)
{
    if (page.isEmpty())
        return false;
    return opener()(page);
}

void setOpener(Opener newOpener)
{
    // An empty function restores the browser launcher, so open can call the opener without testing
    // it.
    opener() = newOpener ? std::move(newOpener) : [](const juce::URL& url) { return url.launchInDefaultBrowser(); };
}

} // namespace links
