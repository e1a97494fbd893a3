// The stand-alone application: JUCE's stand-alone window around the plug-in
// (its Options menu, audio and MIDI settings, saved state), started on the
// JACK server when one is running, with the no-device notice and the device
// choice saved as soon as it changes.
//
// Settings live where JUCE's own stand-alone application keeps them,
// ~/.config/Velkor.settings: the device choice ("audioSetup", with the MIDI
// inputs), the plug-in state ("filterState") and the window position.

#include "standalone/AudioDeviceWatch.h"
#include "standalone/PreferredDevice.h"
#include "standalone/StandaloneHeaders.h"

#include <memory>

namespace vlkapp
{

class VelkorApp : public juce::JUCEApplication
{
public:
    VelkorApp()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
        options.folderName = "~/.config";
        appProperties.setStorageParameters(options);
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted(const juce::String&) override {}

    void initialise(const juce::String&) override
    {
        auto* settings = appProperties.getUserSettings();
        // A saved choice comes first; this name is what JUCE opens when there
        // is none, or when the saved device cannot be opened.
        window = std::make_unique<juce::StandaloneFilterWindow>(
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId), settings,
            false, runningJackOutput());
        watch = std::make_unique<AudioDeviceWatch>(*window->pluginHolder, settings);
        window->setVisible(true);
    }

    void shutdown() override
    {
        watch = nullptr;
        window = nullptr;
        appProperties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (window != nullptr)
            window->pluginHolder->savePluginState();

        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay(100, [] {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        }
        else
        {
            quit();
        }
    }

private:
    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::StandaloneFilterWindow> window;
    std::unique_ptr<AudioDeviceWatch> watch;
};

} // namespace vlkapp

JUCE_CREATE_APPLICATION_DEFINE(vlkapp::VelkorApp)
