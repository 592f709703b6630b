# Windows: the cue beside the program, where the system looks for a sound by its name; the
# program file's icon and version resource, made at build time from the sources here.
install(FILES ${DICE_CUE} DESTINATION .)

# The icon: the 32 x 32 picture in its 16 colours as drawn, and 16, 48 and 256 pixels rendered
# from the scalable source for the places where Windows shows other sizes.
find_program(DICE_CONVERT convert REQUIRED)
find_program(DICE_ICOTOOL icotool REQUIRED)
set(DICE_ICON_FILE ${CMAKE_CURRENT_BINARY_DIR}/${PROJECT_NAME}.ico)
set(renders)
foreach(size 16 48 256)
    set(render ${CMAKE_CURRENT_BINARY_DIR}/dice-${size}.png)
    add_custom_command(OUTPUT ${render}
        COMMAND ${DICE_CONVERT} -background none -density 768 ${CMAKE_CURRENT_SOURCE_DIR}/dice.svg
            -resize ${size}x${size} -define png:exclude-chunks=date,time PNG32:${render}
        DEPENDS dice.svg
        COMMENT "Rendering the icon at ${size} x ${size}")
    list(APPEND renders ${render})
endforeach()
list(GET renders 0 render16)
list(GET renders 1 render48)
list(GET renders 2 render256)
# icotool keeps the 16 colours of the designed picture as a 4-bit image; the largest size is
# stored as PNG, as Windows expects.
add_custom_command(OUTPUT ${DICE_ICON_FILE}
    COMMAND ${DICE_ICOTOOL} -c -o ${DICE_ICON_FILE}
        ${render16} ${CMAKE_CURRENT_SOURCE_DIR}/dice-32.png ${render48} -r ${render256}
    DEPENDS ${renders} dice-32.png
    COMMENT "Making the program's icon")
add_custom_target(program_icon DEPENDS ${DICE_ICON_FILE})
set(DICE_ICON_FILE ${DICE_ICON_FILE} PARENT_SCOPE)

# Compiled into the program by window/ (windres).
set(DICE_WINDOWS_RESOURCES ${CMAKE_CURRENT_BINARY_DIR}/${PROJECT_NAME}.rc)
configure_file(${PROJECT_NAME}.rc.in ${DICE_WINDOWS_RESOURCES} @ONLY)
set(DICE_WINDOWS_RESOURCES ${DICE_WINDOWS_RESOURCES} PARENT_SCOPE)
