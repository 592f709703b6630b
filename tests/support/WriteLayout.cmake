# Runs window_layout (through Wine in the Windows build) and writes what it prints to OUT, less
# the carriage returns of a Windows program's text output. -DTOOL= -DOUT= [-DEMULATOR=] [-DMODE=]
execute_process(COMMAND ${EMULATOR} ${TOOL} ${MODE} -platform offscreen
    OUTPUT_VARIABLE layout RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT layout MATCHES "window")
    message(FATAL_ERROR "window_layout failed (${status}): ${layout}")
endif()
string(REPLACE "\r" "" layout "${layout}")
file(WRITE ${OUT} "${layout}")
