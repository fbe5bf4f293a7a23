# Runs PROGRAM with ARGS (split at blanks) or with ARG (one argument that may
# hold blanks) and checks its exit status (EXIT_CODE, default 0) and that its
# combined output matches the regular expression EXPECT.
if(NOT DEFINED EXIT_CODE)
  set(EXIT_CODE 0)
endif()
if(DEFINED ARG)
  set(arg_list "${ARG}")
else()
  separate_arguments(arg_list UNIX_COMMAND "${ARGS}")
endif()
execute_process(COMMAND ${PROGRAM} ${arg_list}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(all "${out}${err}")
if(NOT "${rc}" STREQUAL "${EXIT_CODE}")
  message(FATAL_ERROR "exit status ${rc}, expected ${EXIT_CODE}\n--- output ---\n${all}")
endif()
if(DEFINED EXPECT AND NOT all MATCHES "${EXPECT}")
  message(FATAL_ERROR "output does not match:\n${EXPECT}\n--- output ---\n${all}")
endif()
message(STATUS "${all}")
