# Windows: the program, its cue and the DLLs it needs, all in one folder, shipped as an NSIS
# installer and a ZIP (cpack in the build folder makes both).

# The MinGW run time that the program and Qt link. Stripped: libstdc++ shrinks from 24 MB to 2.
set(DICE_RUNTIME_DIR ${PROJECT_BINARY_DIR}/mingw-runtime)
set(runtime_dlls)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
        OUTPUT_VARIABLE source OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    if(NOT IS_ABSOLUTE "${source}" OR NOT EXISTS "${source}")
        message(FATAL_ERROR "The MinGW run time ${dll} was not found")
    endif()
    add_custom_command(OUTPUT ${DICE_RUNTIME_DIR}/${dll}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${DICE_RUNTIME_DIR}
        COMMAND ${CMAKE_STRIP} --strip-unneeded -o ${DICE_RUNTIME_DIR}/${dll} ${source}
        DEPENDS ${source}
        COMMENT "Stripping ${dll}")
    list(APPEND runtime_dlls ${DICE_RUNTIME_DIR}/${dll})
endforeach()
add_custom_target(mingw_runtime ALL DEPENDS ${runtime_dlls})

install(FILES ${runtime_dlls}
    $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets>
    DESTINATION .)
# The windows platform draws the window; the Vista style gives the controls the system's look.
install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION platforms)
install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION styles)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
install(FILES ${QT6_INSTALL_PREFIX}/LICENSES/LGPL-3.0-only.txt ${QT6_INSTALL_PREFIX}/LICENSES/GPL-3.0-only.txt
    DESTINATION licenses/Qt)
# winpthreads asks for its notice to go with every copy; Debian's copyright files hold them all.
install(FILES /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright
    DESTINATION licenses/MinGW RENAME gcc-runtime.txt)
install(FILES /usr/share/doc/mingw-w64-x86-64-dev/copyright
    DESTINATION licenses/MinGW RENAME mingw-w64.txt)

set(CPACK_GENERATOR NSIS ZIP)
# The same installer and ZIP from every build of one commit (see the two scripts).
set(CPACK_DICE_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PackageStage.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PackageZip.cmake)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "${DICE_VENDOR}")
set(CPACK_PACKAGE_CONTACT "The Quellmark developers <dice@quellmark.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Dice roller for tabletop games")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# The NSIS lines below reach the script as they are written here, quotes and backslashes.
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGING_INSTALL_PREFIX "/") # the folder itself, not the Debian package's /usr
set(CPACK_PACKAGE_INSTALL_DIRECTORY "${DICE_DISPLAY_NAME}")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "${DICE_DISPLAY_NAME}")

set(CPACK_NSIS_PACKAGE_NAME "${DICE_DISPLAY_NAME}")
set(CPACK_NSIS_DISPLAY_NAME "${DICE_DISPLAY_NAME}")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_MUI_ICON ${DICE_ICON_FILE})
set(CPACK_NSIS_MUI_UNIICON ${DICE_ICON_FILE})
set(CPACK_NSIS_INSTALLED_ICON_NAME ${PROJECT_NAME}.exe)
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
# A 64-bit installer: a 32-bit one writes to the 32-bit views of the folders and the registry.
# No file times in the installer: cpack writes its page file NSIS.InstallOptions.ini at packing
# time, and its time would make every build's installer differ. Installed files get the time of
# the install.
set(CPACK_NSIS_DEFINES "  Target amd64-unicode\n  SetDateSave off")
# The shortcut starts the program in its install folder (the working folder is the output path
# at the time of CreateShortCut), where the system finds the cue by its name.
set(CPACK_NSIS_CREATE_ICONS_EXTRA "
  SetOutPath \"$INSTDIR\"
  CreateShortCut \"$SMPROGRAMS\\$STARTMENU_FOLDER\\${DICE_DISPLAY_NAME}.lnk\" \"$INSTDIR\\${PROJECT_NAME}.exe\"")
# The uninstaller removes the vendor's registry key too, once it holds nothing else.
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "
  DeleteRegKey SHCTX \"Software\\${DICE_VENDOR}\\${DICE_DISPLAY_NAME}\"
  DeleteRegKey /ifempty SHCTX \"Software\\${DICE_VENDOR}\"")
set(CPACK_NSIS_DELETE_ICONS_EXTRA "
  Delete \"$SMPROGRAMS\\$MUI_TEMP\\${DICE_DISPLAY_NAME}.lnk\"")
