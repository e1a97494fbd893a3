# The stand-alone application: JUCE's stand-alone wrapper with our own
# application class (source/standalone), and JACK next to ALSA.

if(NOT TARGET Velkor_Standalone)
    return()
endif()

# JACK: JUCE loads libjack at run time and needs only its headers to build.
# Set on the one translation unit it changes, so every other one keeps its
# compiler cache entries.
set_property(SOURCE ${JUCE_MODULES_DIR}/juce_audio_devices/juce_audio_devices.cpp
    APPEND PROPERTY COMPILE_DEFINITIONS JUCE_JACK=1)

file(GLOB VELKOR_STANDALONE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/source/standalone/*.cpp)
target_sources(Velkor_Standalone PRIVATE ${VELKOR_STANDALONE_SOURCES})
target_compile_definitions(Velkor_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)
target_compile_options(Velkor_Standalone PRIVATE ${VLK_WARNINGS})
