# Writes what the built binary prints for one packaging option (the manual page or a shell's
# completions) into a file: cmake -DBINARY=… -DOPTION=… [-DVALUE=…] -DOUTPUT=… -P generate.cmake
set(ENV{ASAN_OPTIONS} detect_leaks=0)
set(ENV{QT_QPA_PLATFORM} offscreen)
execute_process(COMMAND "${BINARY}" ${OPTION} ${VALUE} OUTPUT_FILE "${OUTPUT}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${BINARY} ${OPTION} ${VALUE} failed: ${result}")
endif()
