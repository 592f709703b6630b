# The tests of the Windows build, run under Wine. The Linux sound back end, the X11 window and the
# Debian package are not part of it.

# Wine hands no QT_ variable to the program, so the platform is chosen on the command line.
dice_test(form1 LIBS window ARGS -platform offscreen)
dice_test(form1_hostile LIBS window ARGS -platform offscreen)
# At the scale factor 1 alone: the others are chosen through QT_SCALE_FACTOR.
dice_test(form1_look LIBS window ARGS -platform offscreen)

# Module1 with the system's own calls. Wine's sound device is ALSA's file plugin, which writes
# every sample played to a file that the test reads. The test program has a folder of its own, as
# it puts a cue beside itself.
dice_test(module1_windows LIBS platform)
set(capture ${CMAKE_CURRENT_BINARY_DIR}/module1/capture.raw)
set_target_properties(tst_module1_windows PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/module1)
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/module1/asound.conf CONTENT [[
</usr/share/alsa/alsa.conf>
pcm.!default {
    type file
    slave.pcm "null"
    file "@capture@"
    format "raw"
}
]] @ONLY)
set_tests_properties(module1_windows PROPERTIES ENVIRONMENT
    "ALSA_CONFIG_PATH=${CMAKE_CURRENT_BINARY_DIR}/module1/asound.conf;DICE_CUE_CAPTURE=Z:${capture}")

# The program file itself, read on the build machine.
find_program(DICE_OBJDUMP ${MINGW_TRIPLE}-objdump REQUIRED)
add_test(NAME program_file COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows_program_file.sh
    $<TARGET_FILE:quellmark-dice> ${DICE_OBJDUMP} ${CMAKE_RC_COMPILER})
set_tests_properties(program_file PROPERTIES SKIP_RETURN_CODE 77
    ENVIRONMENT DICE_LAYOUT=${DICE_LAYOUT_SH})

# The window on the windows platform, on an X server with a window manager, at 96, 144 and 192
# DPI, each in a Wine prefix of its own: the real program (client area, the Motif hints Wine
# derives from the Win32 styles, a screenshot), the frame from inside (styles, system menu,
# maximise and size requests) and the look's measures at that DPI.
add_executable(tst_form1_frame_windows tst_form1_frame_windows.cpp)
target_link_libraries(tst_form1_frame_windows PRIVATE test_support window)
target_compile_definitions(tst_form1_frame_windows PRIVATE NOMINMAX WIN32_LEAN_AND_MEAN)
foreach(dpi 96 144 192)
    add_test(NAME windows_window_${dpi} COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows_window.sh
        ${PROJECT_BINARY_DIR} ${dpi} $<TARGET_FILE:quellmark-dice>
        $<TARGET_FILE:tst_form1_frame_windows> $<TARGET_FILE:tst_form1_look>)
    set_tests_properties(windows_window_${dpi} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300
        ENVIRONMENT DICE_LAYOUT=${DICE_LAYOUT_SH})
endforeach()
