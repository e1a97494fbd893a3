# The plug-in (VST3, LV2, stand-alone) on Debian's JUCE.

find_package(JUCE CONFIG REQUIRED)

set(VELKOR_LV2_URI "https://quorvan.audio/plugins/velkor")

file(GLOB VELKOR_FONT_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/fonts/*.ttf)
juce_add_binary_data(VelkorFonts
    HEADER_NAME BinaryData.h
    NAMESPACE BinaryData
    SOURCES ${VELKOR_FONT_FILES})

# The user manual the window opens, one HTML page per language.
file(GLOB VELKOR_MANUAL_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/manual/*.html)
juce_add_binary_data(VelkorManual
    HEADER_NAME ManualData.h
    NAMESPACE ManualData
    SOURCES ${VELKOR_MANUAL_FILES})

# Pages the window links to. Empty by default: a link without an address is
# not shown.
set(VELKOR_SOURCE_URL "" CACHE STRING "Address of the source page the window links to (empty: no link)")
set(VELKOR_DONATE_URL "" CACHE STRING "Address of the donation page the window links to (empty: no link)")

if(VELKOR_INSTRUMENTED)
    # The LV2 helper loads the built plug-in at build time, which an
    # instrumented library cannot be; the sanitizer build only feeds tests.
    set(VELKOR_FORMATS Standalone)
else()
    set(VELKOR_FORMATS VST3 LV2 Standalone)
endif()

juce_add_plugin(Velkor
    PRODUCT_NAME "Velkor"
    VERSION ${PROJECT_VERSION}
    COMPANY_NAME "Quorvan"
    COMPANY_WEBSITE "https://quorvan.audio"
    BUNDLE_ID audio.quorvan.velkor
    PLUGIN_MANUFACTURER_CODE Qrvn
    PLUGIN_CODE Vlkr
    FORMATS ${VELKOR_FORMATS}
    IS_SYNTH TRUE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT TRUE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE
    LV2URI "${VELKOR_LV2_URI}"
    VST3_CATEGORIES Instrument Synth
    MICROPHONE_PERMISSION_ENABLED FALSE)

# The entry point each plug-in binary exports; it names the edition.
set(VELKOR_PLUGIN_ENTRY ${CMAKE_SOURCE_DIR}/source/plugin/PluginEntry.cpp)
target_sources(Velkor PRIVATE ${VELKOR_PLUGIN_ENTRY})

# plugin, export and editor: the processor and the layers above it. They are
# object libraries compiled with the plug-in's JUCE settings and linked into
# its shared code (and the MIDI edition's), so the JUCE modules are compiled
# once per edition and our own code once; files in sub-folders are picked up.
set(VELKOR_LAYERS)
function(velkor_add_layer target folder)
    file(GLOB_RECURSE layer_sources CONFIGURE_DEPENDS
        ${CMAKE_SOURCE_DIR}/source/${folder}/*.cpp)
    # the plain tables are vlk_tables; the entry point is built per edition
    foreach(src IN LISTS VLK_TABLE_SOURCES VELKOR_PLUGIN_ENTRY)
        list(REMOVE_ITEM layer_sources ${src})
    endforeach()
    add_library(${target} OBJECT ${layer_sources})
    target_include_directories(${target} PRIVATE
        $<TARGET_PROPERTY:Velkor,INCLUDE_DIRECTORIES>
        $<TARGET_PROPERTY:VelkorFonts,INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE
        $<TARGET_PROPERTY:Velkor,COMPILE_DEFINITIONS>)
    target_compile_options(${target} PRIVATE
        $<TARGET_PROPERTY:Velkor,COMPILE_OPTIONS>)
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    add_dependencies(${target} VelkorFonts)
    target_sources(Velkor PRIVATE $<TARGET_OBJECTS:${target}>)
    set(VELKOR_LAYERS ${VELKOR_LAYERS} ${target} PARENT_SCOPE)
endfunction()

if(TARGET Velkor_LV2)
    # JUCE's generated dsp.ttl gives choice parameters plain ranges but
    # normalised scale points; rewrite the points so an LV2 host's menus set
    # the choice they show. Runs after JUCE's own post-build step.
    set(VELKOR_LV2_TTL "$<TARGET_FILE_DIR:Velkor_LV2>/dsp.ttl")
    add_custom_command(TARGET Velkor_LV2 POST_BUILD
        COMMAND sh -c "awk -f '${CMAKE_SOURCE_DIR}/cmake/fix-lv2-scale-points.awk' '${VELKOR_LV2_TTL}' > '${VELKOR_LV2_TTL}.tmp' && mv '${VELKOR_LV2_TTL}.tmp' '${VELKOR_LV2_TTL}'"
        VERBATIM)
endif()

# A program of our own that loads plug-ins through JUCE's hosting (the host
# test, the hosted comparison benchmark): VST3 and LV2, nothing else.
set(VELKOR_JUCE_HOST_DEFINITIONS
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LV2=1
    JUCE_PLUGINHOST_VST=0
    JUCE_PLUGINHOST_LADSPA=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_DISPLAY_SPLASH_SCREEN=0)

# Definitions every translation unit of the plug-in and of the code that links
# it (tests, tools) must agree on.
set(VELKOR_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_FLAC=0
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1)

target_compile_definitions(Velkor PUBLIC ${VELKOR_JUCE_DEFINITIONS} JucePlugin_LV2URI="${VELKOR_LV2_URI}")
target_include_directories(Velkor PUBLIC ${CMAKE_SOURCE_DIR}/source)
target_compile_options(Velkor PRIVATE ${VLK_WARNINGS})

set(VELKOR_PLUGIN_LIBRARIES
    PRIVATE
        VelkorFonts
        VelkorManual
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_audio_devices
        juce::juce_gui_extra
    PUBLIC
        vlk_engine
        vlk_tables
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)
target_link_libraries(Velkor ${VELKOR_PLUGIN_LIBRARIES})

if(VELKOR_SANITIZE)
    # JUCE's own GIF decoder, which builds the dragging-hand mouse cursor from
    # an embedded GIF, indexes its buffer at -2 on its first read (JUCE 7.0.5,
    # juce_GIFLoader.cpp). That is JUCE's fault, not ours, and it would halt
    # every test that shows a drag-out button; only the graphics module's
    # array-bounds check is switched off, everything else stays instrumented.
    set_source_files_properties(${JUCE_MODULES_DIR}/juce_graphics/juce_graphics.cpp
        TARGET_DIRECTORY Velkor
        PROPERTIES COMPILE_OPTIONS "-fno-sanitize=bounds")
endif()

velkor_add_layer(velkor_plugin plugin)
velkor_add_layer(velkor_export export)
velkor_add_layer(velkor_editor editor)
target_include_directories(velkor_editor PRIVATE $<TARGET_PROPERTY:VelkorManual,INTERFACE_INCLUDE_DIRECTORIES>)
add_dependencies(velkor_editor VelkorManual)
target_compile_definitions(velkor_editor PRIVATE
    VELKOR_SOURCE_URL="${VELKOR_SOURCE_URL}"
    VELKOR_DONATE_URL="${VELKOR_DONATE_URL}")

# ---- Velkor MIDI: the same code without the sound, for MIDI-effect slots ---
# A second plug-in over the same objects, told apart only by the entry point's
# VELKOR_MIDI_EDITION. It compiles the JUCE modules once more, so it is built
# only where the bundles are (not in the instrumented test builds).
if(NOT VELKOR_INSTRUMENTED)
    set(VELKOR_MIDI_LV2_URI "https://quorvan.audio/plugins/velkor-midi")
    juce_add_plugin(VelkorMidi
        PRODUCT_NAME "VelkorMIDI"
        PLUGIN_NAME "Velkor MIDI"
        DESCRIPTION "Velkor's generator as MIDI for other instruments"
        VERSION ${PROJECT_VERSION}
        COMPANY_NAME "Quorvan"
        COMPANY_WEBSITE "https://quorvan.audio"
        BUNDLE_ID audio.quorvan.velkor-midi
        PLUGIN_MANUFACTURER_CODE Qrvn
        PLUGIN_CODE Vlkm
        FORMATS VST3 LV2
        IS_SYNTH FALSE
        NEEDS_MIDI_INPUT TRUE
        NEEDS_MIDI_OUTPUT TRUE
        IS_MIDI_EFFECT TRUE
        EDITOR_WANTS_KEYBOARD_FOCUS FALSE
        COPY_PLUGIN_AFTER_BUILD FALSE
        LV2URI "${VELKOR_MIDI_LV2_URI}"
        VST3_CATEGORIES Instrument Generator
        MICROPHONE_PERMISSION_ENABLED FALSE)
    target_sources(VelkorMidi PRIVATE ${VELKOR_PLUGIN_ENTRY})
    foreach(layer IN LISTS VELKOR_LAYERS)
        target_sources(VelkorMidi PRIVATE $<TARGET_OBJECTS:${layer}>)
    endforeach()
    target_compile_definitions(VelkorMidi PUBLIC ${VELKOR_JUCE_DEFINITIONS}
        JucePlugin_LV2URI="${VELKOR_MIDI_LV2_URI}"
        PRIVATE VELKOR_MIDI_EDITION=1)
    target_include_directories(VelkorMidi PUBLIC ${CMAKE_SOURCE_DIR}/source)
    target_compile_options(VelkorMidi PRIVATE ${VLK_WARNINGS})
    target_link_libraries(VelkorMidi ${VELKOR_PLUGIN_LIBRARIES})

    # The same choice menus as the instrument's, and the class of a MIDI
    # plug-in, which JUCE's description leaves as a plain plug-in.
    set(VELKOR_MIDI_TTL "$<TARGET_FILE_DIR:VelkorMidi_LV2>/dsp.ttl")
    add_custom_command(TARGET VelkorMidi_LV2 POST_BUILD
        COMMAND sh -c "awk -f '${CMAKE_SOURCE_DIR}/cmake/fix-lv2-scale-points.awk' '${VELKOR_MIDI_TTL}' | sed 's/^\\ta lv2:Plugin ;$/\\ta lv2:MIDIPlugin ;/' > '${VELKOR_MIDI_TTL}.tmp' && mv '${VELKOR_MIDI_TTL}.tmp' '${VELKOR_MIDI_TTL}'"
        VERBATIM)
endif()

# Lets tests and tools compile against the plug-in's headers and link its
# shared code without building the JUCE modules a second time.
function(velkor_use_plugin_code target)
    target_link_libraries(${target} PRIVATE Velkor)
    target_include_directories(${target} PRIVATE
        $<TARGET_PROPERTY:Velkor,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE
        $<TARGET_PROPERTY:Velkor,COMPILE_DEFINITIONS>)
endfunction()
