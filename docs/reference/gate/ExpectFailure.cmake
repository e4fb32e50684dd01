# The proof that the reference's gate bites: doxygen, with the reference's own settings, must
# fail on the fixture Gate.h for its one undocumented member, and the check of what doxygen does
# not warn about must fail for its one undocumented enumerator. Either passing, or failing for
# another reason, fails the test.
#
# cmake -DDOXYGEN=<doxygen> -DDOXYFILE=<fixture Doxyfile> -DOUTPUT=<its output folder>
#       [-DPYTHON=<python3> -DCHECKER=<check_documented.py>] -P ExpectFailure.cmake

foreach(variable DOXYGEN DOXYFILE OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "ExpectFailure.cmake needs -D${variable}=...")
  endif()
endforeach()

# A result left by an earlier run proves nothing.
file(REMOVE_RECURSE "${OUTPUT}")

execute_process(COMMAND "${DOXYGEN}" "${DOXYFILE}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
message(STATUS "doxygen on the fixture (exit ${result}):\n${output}")
if(result EQUAL 0)
  message(FATAL_ERROR "doxygen passed a header with an undocumented member: the reference's "
                      "settings do not make an undocumented member fail the build")
endif()
set(expected "Member Undescribed\\(\\) \\(function\\) of class Gate::Documented is not documented")
if(NOT output MATCHES "${expected}")
  message(FATAL_ERROR "doxygen failed, but not for the fixture's undocumented member")
endif()
if(output MATCHES "Member Described\\(\\)")
  message(FATAL_ERROR "doxygen also warned about the fixture's documented member")
endif()

if(DEFINED PYTHON AND DEFINED CHECKER)
  execute_process(COMMAND "${PYTHON}" "${CHECKER}" "${OUTPUT}/xml"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  message(STATUS "check_documented.py on the fixture (exit ${result}):\n${output}")
  if(result EQUAL 0)
    message(FATAL_ERROR "check_documented.py passed an undocumented enumerator")
  endif()
  if(NOT output MATCHES "Enumerator GATE_UNDESCRIBED of enum Kinds is not documented")
    message(FATAL_ERROR "check_documented.py failed, but not for the fixture's undocumented "
                        "enumerator")
  endif()
  if(output MATCHES "GATE_DESCRIBED ")
    message(FATAL_ERROR "check_documented.py also reported the fixture's documented enumerator")
  endif()
endif()
