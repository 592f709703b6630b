# The tests of the Linux build: its sound back end, the window on X11 and Wayland under the window
# managers people run, the installed tree, and the cue through real sound servers.

add_executable(cue_player support/cue_player.cpp)
target_link_libraries(cue_player PRIVATE platform test_support)
dice_test(module1 LIBS platform)
target_compile_definitions(tst_module1 PRIVATE CUE_PLAYER="$<TARGET_FILE:cue_player>"
    WAVE_CORPUS="${PROJECT_SOURCE_DIR}/fuzz/corpus/wave_file")
add_dependencies(tst_module1 cue_player)
dice_test(soundthread LIBS platform)
# The window's thread, held by a roll, answers the accessibility bus: on a session bus of its own.
add_executable(tst_accessibilitybus tst_accessibilitybus.cpp)
target_link_libraries(tst_accessibilitybus PRIVATE test_support platform Qt6::DBus)
target_compile_definitions(tst_accessibilitybus PRIVATE CUE="${DICE_CUE}")
find_program(DICE_DBUS_RUN_SESSION dbus-run-session)
if(DICE_DBUS_RUN_SESSION)
    add_test(NAME accessibilitybus COMMAND ${DICE_DBUS_RUN_SESSION} --
        $<TARGET_FILE:tst_accessibilitybus>)
    set_tests_properties(accessibilitybus PROPERTIES ENVIRONMENT SDL_AUDIODRIVER=dummy)
else()
    add_test(NAME accessibilitybus
        COMMAND sh -c "echo 'skipped: dbus-run-session is not installed'; exit 77")
    set_tests_properties(accessibilitybus PROPERTIES SKIP_RETURN_CODE 77)
endif()

dice_test(form1 LIBS window)
set_tests_properties(form1 PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")

# The tests' watch on GNOME Shell's forks, on a stand-in for the shell.
add_test(NAME gnome_shell_watch COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/gnome_shell_watch.sh)
set_tests_properties(gnome_shell_watch PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60)

# Asked to end while away: minimised out of sight and waiting to be mapped anew.
add_executable(wm_state support/wm_state.cpp)
target_link_libraries(wm_state PRIVATE PkgConfig::XCB)
add_test(NAME x11_closed_while_away COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/x11_closed_while_away.sh
    $<TARGET_FILE:quellmark-dice> $<TARGET_FILE:wm_state>)
set_tests_properties(x11_closed_while_away PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60)

# The X sessions of the tests that close the window by a key watch the keyboard map: a change
# while the window manager runs makes it take its key grabs again, and a key can slip past them.
add_executable(keymap_watch support/keymap_watch.cpp)
target_link_libraries(keymap_watch PRIVATE PkgConfig::XCB)
set(keymap_watch_environment "DICE_KEYMAP_WATCH=$<TARGET_FILE:keymap_watch>")

# The real program under Xvfb and openbox, which the test starts itself.
add_test(NAME x11_window COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/x11_window.sh
    $<TARGET_FILE:quellmark-dice> ${DICE_CUE})
set_tests_properties(x11_window PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120
    ENVIRONMENT "DICE_LAYOUT=${DICE_LAYOUT_SH};${keymap_watch_environment}")

# What a blind player hears of the real program: Orca under Xvfb, with the buses and the sound
# server for its speech that the test starts.
add_test(NAME screen_reader COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/screen_reader.sh
    $<TARGET_FILE:quellmark-dice> ${DICE_CUE})
set_tests_properties(screen_reader PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180)
# ... and on GNOME, whose screen reader Orca is: the program on GNOME Shell's Xwayland.
add_test(NAME screen_reader_gnome COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/screen_reader.sh
    $<TARGET_FILE:quellmark-dice> ${DICE_CUE} gnome-shell)
set_tests_properties(screen_reader_gnome PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 240)
# ... and after the undo of a minimise under the other window managers on X11 that the window
# puts back by itself.
foreach(wm fluxbox xfwm4 kwin_x11)
    add_test(NAME screen_reader_minimise_${wm} COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/screen_reader.sh
        $<TARGET_FILE:quellmark-dice> ${DICE_CUE} ${wm})
    set_tests_properties(screen_reader_minimise_${wm} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
endforeach()

# The frame's hints, the title's encoding and the launch's id on an X server of the test's own,
# as a launcher starts a program: with DESKTOP_STARTUP_ID set.
add_executable(tst_x11 tst_x11.cpp)
target_link_libraries(tst_x11 PRIVATE test_support platform Qt6::Gui PkgConfig::X11 PkgConfig::XCB)
add_test(NAME x11 COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/support/under_x.sh $<TARGET_FILE:tst_x11>)
set_tests_properties(x11 PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60 ENVIRONMENT
    "QT_QPA_PLATFORM=xcb;DESKTOP_STARTUP_ID=tst-x11_TIME42;DICE_TEST_STARTUP_ID=tst-x11_TIME42")

# Without a display the program says so in one line and exits with status 1, instead of aborting.
add_test(NAME no_display COMMAND sh -c [[
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$0" 2>&1); rc=$?
echo "$out"
[ "$rc" -eq 1 ] && [ "$(printf '%s' "$out" | wc -l)" -eq 0 ] && [ "${out#*no display}" != "$out" ]
]] $<TARGET_FILE:quellmark-dice>)

add_test(NAME install_tree COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/install_tree.sh ${PROJECT_BINARY_DIR})
set_tests_properties(install_tree PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120
    ENVIRONMENT "DICE_LAYOUT=${DICE_LAYOUT_SH};${keymap_watch_environment}")

# What the window tells assistive technologies, seen in-process by a handler of the test's own
# in place of the accessibility bus; the watchdog names a function that hangs. Turning Qt's
# accessibility on without a bus takes its private headers (qt6-base-private-dev).
get_target_property(gui_private_includes Qt6::GuiPrivate INTERFACE_INCLUDE_DIRECTORIES)
find_file(DICE_QPA_ACCESSIBILITY_H qpa/qplatformaccessibility.h PATHS ${gui_private_includes}
    NO_DEFAULT_PATH)
if(DICE_QPA_ACCESSIBILITY_H)
    dice_test(form1_accessibility LIBS window Qt6::GuiPrivate)
    set_tests_properties(form1_accessibility PROPERTIES TIMEOUT 120
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTEST_FUNCTION_TIMEOUT=30000")
    # ... and after a minimise that the window undoes, on an X server with the test as its
    # window manager.
    add_executable(tst_form1_minimise tst_form1_minimise.cpp)
    target_link_libraries(tst_form1_minimise PRIVATE test_support window Qt6::GuiPrivate
        PkgConfig::XCB)
    add_test(NAME form1_minimise_x11 COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/support/under_x.sh
        $<TARGET_FILE:tst_form1_minimise>)
    set_tests_properties(form1_minimise_x11 PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60
        ENVIRONMENT "QT_QPA_PLATFORM=xcb")
else()
    foreach(name form1_accessibility form1_minimise_x11)
        add_test(NAME ${name}
            COMMAND sh -c "echo 'skipped: qt6-base-private-dev is not installed'; exit 77")
        set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
    endforeach()
endif()

dice_test(form1_hostile LIBS window)
set_tests_properties(form1_hostile PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")

# What the player sees, from the window's pixels, at the scale factors of common screens.
dice_test(form1_look LIBS window)
set_tests_properties(form1_look PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
foreach(scale 1.25 1.5 2)
    add_test(NAME form1_look_x${scale} COMMAND tst_form1_look)
    set_tests_properties(form1_look_x${scale} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_SCALE_FACTOR=${scale}")
endforeach()

# The window's first picture on the X server, at the map and before the program has drawn
# anything, at the scale factors of common screens.
add_executable(tst_form1_first_picture tst_form1_first_picture.cpp)
target_link_libraries(tst_form1_first_picture PRIVATE test_support window PkgConfig::XCB)
foreach(scale 1 1.25 1.5 2)
    add_test(NAME form1_first_picture_x${scale} COMMAND
        ${CMAKE_CURRENT_SOURCE_DIR}/support/under_x.sh $<TARGET_FILE:tst_form1_first_picture>)
    set_tests_properties(form1_first_picture_x${scale} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60
        ENVIRONMENT "QT_QPA_PLATFORM=xcb;QT_SCALE_FACTOR=${scale};DICE_X_SCREEN=1920x1440x24")
endforeach()

# The frame reader of the Wayland tests and benchmarks, on what weston, mutter and KWin logged.
add_test(NAME wayland_frames_logs COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/wayland_frames_logs.sh)

# The real program on Wayland alone, under weston, which the test starts inside Xvfb.
add_test(NAME wayland_window COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/wayland_window.sh
    $<TARGET_FILE:quellmark-dice> ${DICE_CUE})
set_tests_properties(wayland_window PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120
    ENVIRONMENT DICE_LAYOUT=${DICE_LAYOUT_SH})

# The real program under the window managers people run, each started by the test under Xvfb.
foreach(wm openbox fluxbox icewm xfwm4)
    add_test(NAME window_manager_${wm} COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/window_manager.sh
        $<TARGET_FILE:quellmark-dice> ${wm})
    set_tests_properties(window_manager_${wm} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120
        ENVIRONMENT DICE_LAYOUT=${DICE_LAYOUT_SH})
endforeach()

# The program started at the moment openbox starts, in the stretch where openbox loses a map.
add_test(NAME window_manager_starting COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/window_manager_starting.sh
    $<TARGET_FILE:quellmark-dice>)
set_tests_properties(window_manager_starting PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)

# The window's first picture under a compositor, xfwm4's, read from the screen from the start on
# (KWin's, through its ScreenShot2, below with KWin's other tests).
add_executable(compositor_frames support/compositor_frames.cpp)
target_link_libraries(compositor_frames PRIVATE PkgConfig::XCB)
add_test(NAME first_picture_xfwm4 COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/first_picture.sh
    $<TARGET_FILE:quellmark-dice> $<TARGET_FILE:compositor_frames> xfwm4)
set_tests_properties(first_picture_xfwm4 PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120
    ENVIRONMENT DICE_LAYOUT=${DICE_LAYOUT_SH})

# SIGTERM, SIGINT and SIGHUP end the real program with status 0, idle, during a roll and the cue.
add_test(NAME end_requests COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/end_requests.sh
    $<TARGET_FILE:quellmark-dice> ${DICE_CUE})
set_tests_properties(end_requests PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120
    ENVIRONMENT DICE_LAYOUT=${DICE_LAYOUT_SH})

# A display that is set but cannot be reached is named in one line, and the status is 1.
add_test(NAME unreachable_display COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/unreachable_display.sh
    $<TARGET_FILE:quellmark-dice>)

# Without root, script/setup says in one line what to run as root and which script to run again.
add_test(NAME setup_message COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/setup_message.sh)
set_tests_properties(setup_message PROPERTIES SKIP_RETURN_CODE 77)
# What script/test's summary reads of a ctest run: passed, failed, and skipped with its reason.
add_test(NAME suite_summary COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/suite_summary.sh)
set_tests_properties(suite_summary PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60)

# script/faults on a fixture checkout and table of its own: its check before any fault goes in
# stops the run, a fault is caught or unanswered, --against names every test that caught it.
add_test(NAME faults_tool COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/faults_tool.sh)
set_tests_properties(faults_tool PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60)

# The cue through a real sound server that the test starts, PipeWire and PulseAudio, recorded at
# the null sink's monitor.
add_executable(tst_soundserver tst_soundserver.cpp)
target_link_libraries(tst_soundserver PRIVATE sound_server_support dice)
target_compile_definitions(tst_soundserver PRIVATE CUE_PLAYER="$<TARGET_FILE:cue_player>"
    DICE_CUE="${DICE_CUE}" DICE_PROGRAM="$<TARGET_FILE:quellmark-dice>")
add_dependencies(tst_soundserver cue_player sound_cue quellmark-dice)
foreach(server pipewire pulseaudio)
    add_test(NAME sound_${server} COMMAND tst_soundserver)
    # Alone: the cases time the cue to a few milliseconds, which a busy machine blurs.
    set_tests_properties(sound_${server} PROPERTIES ENVIRONMENT "DICE_SOUND_SERVER=${server}"
        RUN_SERIAL TRUE LABELS sound_server TIMEOUT 300)
endforeach()

# A random session of a player who never stops, on the real window; longest under the sanitizers.
# Each seed is a test of its own: a few fixed ones, which replay the same sessions every run,
# and a fresh one, printed first in its output and in every failure message. A seed that ever
# found a fault joins the fixed ones. By hand: tst_form1_session --seconds 3600 [--seed N].
if(DICE_SANITIZE)
    set(session_seconds 60)
    set(fixed_seconds 20)
else()
    set(session_seconds 15)
    set(fixed_seconds 5)
endif()
add_executable(tst_form1_session tst_form1_session.cpp)
target_link_libraries(tst_form1_session PRIVATE test_support window)
add_test(NAME form1_session COMMAND tst_form1_session --seconds ${session_seconds})
set(form1_session_tests form1_session)
foreach(seed 1 20261224 9007199254740993)
    add_test(NAME form1_session_seed_${seed}
        COMMAND tst_form1_session --seconds ${fixed_seconds} --seed ${seed})
    list(APPEND form1_session_tests form1_session_seed_${seed})
endforeach()
set_tests_properties(${form1_session_tests} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 600)

# The real program closed again and again, by the close box and by the keyboard (or SIGTERM
# where the desktop has no close key): every end has status 0 and nothing on stderr.
foreach(system openbox weston)
    add_test(NAME closes_${system} COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/closes.sh
        $<TARGET_FILE:quellmark-dice> ${system} 30)
    set_tests_properties(closes_${system} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180
        ENVIRONMENT "DICE_LAYOUT=${DICE_LAYOUT_SH};${keymap_watch_environment}")
endforeach()

# The real program in the desktops most players run, each a session that the test starts in
# namespaces of its own (a /tmp, abstract sockets and processes of its own): GNOME Shell with
# its Xwayland and on Wayland alone, KWin on X11, and on Wayland with and without its Xwayland.
# On KWin's Wayland, keys and clicks go through its fake-input protocol and screenshots come
# from its ScreenShot2 interface, each through a small client of the test's own.
set(desktops gnome gnome-wayland kwin-x11)
set(desktop_environment DICE_LAYOUT=${DICE_LAYOUT_SH})
pkg_check_modules(WAYLAND_CLIENT IMPORTED_TARGET wayland-client)
find_program(WAYLAND_SCANNER wayland-scanner)
find_file(KWIN_FAKE_INPUT_XML fake-input.xml PATHS /usr/share/plasma-wayland-protocols)
find_package(Qt6 COMPONENTS DBus)
if(WAYLAND_CLIENT_FOUND AND WAYLAND_SCANNER AND KWIN_FAKE_INPUT_XML AND Qt6DBus_FOUND)
    set(protocol ${CMAKE_CURRENT_BINARY_DIR}/fake-input)
    add_custom_command(OUTPUT ${protocol}-client-protocol.h ${protocol}-protocol.c
        COMMAND ${WAYLAND_SCANNER} client-header ${KWIN_FAKE_INPUT_XML} ${protocol}-client-protocol.h
        COMMAND ${WAYLAND_SCANNER} private-code ${KWIN_FAKE_INPUT_XML} ${protocol}-protocol.c
        DEPENDS ${KWIN_FAKE_INPUT_XML} VERBATIM)
    # The protocol's code in C, as wayland-scanner writes it, without the project's C++ warnings.
    enable_language(C)
    add_library(fake_input_protocol STATIC ${protocol}-protocol.c)
    set_property(TARGET fake_input_protocol PROPERTY COMPILE_OPTIONS "")
    target_link_libraries(fake_input_protocol PUBLIC PkgConfig::WAYLAND_CLIENT)
    add_executable(fake_input support/fake_input.cpp ${protocol}-client-protocol.h)
    target_include_directories(fake_input PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
    target_link_libraries(fake_input PRIVATE fake_input_protocol)
    add_executable(kwin_screenshot support/kwin_screenshot.cpp)
    target_link_libraries(kwin_screenshot PRIVATE Qt6::DBus Qt6::Gui)
    add_executable(kwin_frames support/kwin_frames.cpp)
    target_link_libraries(kwin_frames PRIVATE Qt6::DBus Qt6::Gui)
    add_test(NAME first_picture_kwin_xwayland COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/first_picture.sh
        $<TARGET_FILE:quellmark-dice> $<TARGET_FILE:kwin_frames> kwin-xwayland)
    set_tests_properties(first_picture_kwin_xwayland PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180
        ENVIRONMENT "DICE_LAYOUT=${DICE_LAYOUT_SH};DICE_FAKE_INPUT=$<TARGET_FILE:fake_input>;DICE_KWIN_SCREENSHOT=$<TARGET_FILE:kwin_screenshot>")
    list(APPEND desktops kwin-wayland kwin-xwayland)
    list(APPEND desktop_environment DICE_FAKE_INPUT=$<TARGET_FILE:fake_input>
        DICE_KWIN_SCREENSHOT=$<TARGET_FILE:kwin_screenshot>)
else()
    message(STATUS "KWin's Wayland session is not tested: no wayland-client, wayland-scanner, "
        "plasma-wayland-protocols' fake-input.xml or Qt's D-Bus module")
endif()
# Where the program undoes a minimise that the desktop offers anyway, the test checks that the
# window comes back at once, shown and focused.
set(desktops_undoing_minimise kwin-x11 kwin-xwayland)
foreach(desktop ${desktops})
    string(REPLACE "-" "_" name "desktop_${desktop}")
    add_test(NAME ${name} COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/desktop_window.sh
        $<TARGET_FILE:quellmark-dice> ${DICE_CUE} ${desktop})
    set(environment ${desktop_environment})
    if(desktop IN_LIST desktops_undoing_minimise)
        list(APPEND environment DICE_EXPECT_MINIMISE_UNDONE=1)
    endif()
    set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180
        ENVIRONMENT "${environment}")
endforeach()

# Roll's pressed and released looks as the compositor receives them, before the cue: weston
# inside Xvfb, and GNOME's and KWin's Wayland sessions of the test's own.
set(press_compositors weston gnome-wayland)
if(kwin-wayland IN_LIST desktops)
    list(APPEND press_compositors kwin-wayland)
endif()
foreach(compositor ${press_compositors})
    string(REPLACE "-" "_" name "press_commits_${compositor}")
    add_test(NAME ${name} COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/press_commits.sh
        $<TARGET_FILE:quellmark-dice> ${DICE_CUE} ${compositor})
    set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180
        ENVIRONMENT "${desktop_environment}")
endforeach()
