# cmake -DBUILD_DIR=... -P layering.cmake: a source of a lower room builds
# with the headers of the rooms below it and fails with a higher room's.
foreach(target orvessa_layering_below orvessa_layering_above)
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${target}
                    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    set(${target}_result ${result})
    set(${target}_out "${out}${err}")
endforeach()
if(NOT orvessa_layering_below_result EQUAL 0)
    message(FATAL_ERROR "a room does not build with the rooms below it:\n${orvessa_layering_below_out}")
endif()
if(orvessa_layering_above_result EQUAL 0)
    message(FATAL_ERROR "the reading room built with a header of the repair room")
endif()
if(NOT orvessa_layering_above_out MATCHES "repair\\.h: No such file")
    message(FATAL_ERROR "the higher room's header failed otherwise than by not being found:\n${orvessa_layering_above_out}")
endif()
message(STATUS "the rooms hold")
