# Run by cpack (CPACK_PRE_BUILD_SCRIPTS) once it has installed the files into its staging folder
# and before it packs them, so that two builds of one commit give the same installer, byte for
# byte, wherever and whenever they are made: every file and folder gets the commit's time and
# the same permissions, and the installer lists its files in sorted order rather than in the order
# the file system happens to return them.
set(stage "${CPACK_TEMPORARY_DIRECTORY}")

set(epoch "$ENV{SOURCE_DATE_EPOCH}")
if(epoch STREQUAL "")
    execute_process(COMMAND git -C "${CPACK_DICE_SOURCE_DIR}" log -1 --format=%ct
        OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
execute_process(COMMAND chmod -R u=rwX,go=rX "${stage}" COMMAND_ERROR_IS_FATAL ANY)
if(NOT epoch STREQUAL "")
    execute_process(COMMAND find "${stage}" -exec touch -h -d @${epoch} {} +
        COMMAND_ERROR_IS_FATAL ANY)
endif()

# file(GLOB_RECURSE) sorts its result.
file(GLOB_RECURSE files RELATIVE "${stage}" "${stage}/*")
file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${stage}" "${stage}/*")
set(folders ${entries})
list(REMOVE_ITEM folders ${files})

set(install "")
set(delete_files "")
set(current_folder "-")
foreach(file IN LISTS files)
    get_filename_component(folder "${file}" DIRECTORY)
    string(REPLACE "/" "\\" windows_file "${file}")
    string(REPLACE "/" "\\" windows_folder "${folder}")
    if(NOT folder STREQUAL current_folder)
        if(folder STREQUAL "")
            string(APPEND install "  SetOutPath \"$INSTDIR\"\n")
        else()
            string(APPEND install "  SetOutPath \"$INSTDIR\\${windows_folder}\"\n")
        endif()
        set(current_folder "${folder}")
    endif()
    string(APPEND install "  File \"\${INST_DIR}\\${windows_file}\"\n")
    string(APPEND delete_files "  Delete \"$INSTDIR\\${windows_file}\"\n")
endforeach()
string(APPEND install "  SetOutPath \"$INSTDIR\"\n")
# The deepest folders first, so that each is empty when it is removed.
list(REVERSE folders)
set(delete_folders "")
foreach(folder IN LISTS folders)
    string(REPLACE "/" "\\" windows_folder "${folder}")
    string(APPEND delete_folders "  RMDir \"$INSTDIR\\${windows_folder}\"\n")
endforeach()
set(CPACK_NSIS_FULL_INSTALL "${install}")
set(CPACK_NSIS_DELETE_FILES "${delete_files}")
set(CPACK_NSIS_DELETE_DIRECTORIES "${delete_folders}")
