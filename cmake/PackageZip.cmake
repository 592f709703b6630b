# Run by cpack (CPACK_POST_BUILD_SCRIPTS) after each package is made. The ZIP is written again
# from the staging folder (see PackageStage.cmake) with its entries in sorted order, as cpack adds
# them in the order the file system returns them, and without the extra fields that hold the
# owner's user and group ids. DOS times are local times: they are written in UTC.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package MATCHES "\\.zip$")
        continue()
    endif()
    get_filename_component(parent "${CPACK_TEMPORARY_DIRECTORY}" DIRECTORY)
    get_filename_component(top "${CPACK_TEMPORARY_DIRECTORY}" NAME)
    file(REMOVE "${package}")
    execute_process(
        COMMAND find "${top}" -print
        COMMAND env LC_ALL=C sort
        COMMAND env TZ=UTC0 zip -X -q -@ "${package}"
        WORKING_DIRECTORY "${parent}"
        COMMAND_ERROR_IS_FATAL ANY)
endforeach()
