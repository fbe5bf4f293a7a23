# Program-level checks: registered benchmarks and utilities run by name through
# the registry runner, the way a developer starts them from the command line.

# Under ctest a benchmark only has to show that it runs and reports: no timed
# pass runs more than this many iterations (`make bench` runs them in full).
set(QUILLBY_TEST_BENCHMARK_ITERATIONS 100)
set(quillby_test_environment "SDL_AUDIODRIVER=dummy"
    "QUILLBY_BENCHMARK_ITERATIONS=${QUILLBY_TEST_BENCHMARK_ITERATIONS}")
# SDL_Quit unloads the GL driver, whose thread-local block then stays in the
# thread's table with a stale address; LeakSanitizer's exit scan reads it and
# its own tracer crashes ("Tracer caught signal 11") before any report, and the
# driver's leaks would come from an unnamed module that lsan.supp cannot match.
# With run-time libraries kept mapped the scan completes and every report stands.
set(quillby_keep_modules_environment "LD_PRELOAD=$<TARGET_FILE:keep_modules_loaded>"
    "ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:verify_asan_link_order=0")
if(QUILLBY_SANITIZE)
  list(APPEND quillby_test_environment ${quillby_keep_modules_environment})
endif()

# quillby_keep_modules_under_sanitizer(<test>): the same for a test that sets
# an environment of its own (a real run of the program, a play session).
function(quillby_keep_modules_under_sanitizer test)
  if(QUILLBY_SANITIZE)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT ${quillby_keep_modules_environment})
  endif()
endfunction()

# quillby_bench_test(<name>...): each benchmark must print its
# RUNNING BENCHMARK and BENCH lines and end cleanly.
function(quillby_bench_test)
  if(NOT TARGET quillby_selftests)
    return()
  endif()
  foreach(name IN LISTS ARGN)
    string(REPLACE " " "." test_name "bench_${name}")
    add_test(NAME ${test_name}
      COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:quillby_selftests> -DSAMPLE_DIR=${QUILLBY_SAMPLE_DIR} "-DARG=--benchmarks=${name}"
              "-DEXPECT=RUNNING BENCHMARK ${name}\\.\\.\\.\nBENCH ${name}: [0-9]+ iterations, [0-9]+(ns|us|ms|s)/iteration; total, [0-9]+(ns|us|ms|s)\n"
              -P ${CMAKE_SOURCE_DIR}/tests/run_program.cmake
      WORKING_DIRECTORY ${QUILLBY_SAMPLE_DIR})
    set_tests_properties(${test_name} PROPERTIES TIMEOUT 300 ENVIRONMENT "${quillby_test_environment}")
  endforeach()
endfunction()

quillby_bench_test(variant_assign benchmark_rect_str)
quillby_bench_test(zml_get_int zml_parse_level zml_write_level)
quillby_bench_test(construct_int_variant formula_add formula_if map_function tokenizer_bench
  "formula integer" "formula where" "formula add" "formula arithmetic" "formula read_input"
  "formula read_input_sub" "formula array" "formula array_str" "formula string"
  "formula null_function" "formula if_function")
quillby_bench_test(texture_copy_ctor rect_rotation surface_formula pixel_table surface_scaling)
quillby_bench_test("opaque_rects field_64" "opaque_rects field_256")
quillby_bench_test(object_functions_set_cycle custom_object_spike "custom_object_get_attr easy_lookup" "custom_object_get_attr hard_lookup"
  "custom_object_handle_event ant_non_exist")

# A benchmark that draws needs a window: it runs in an Xvfb of its own.
if(TARGET quillby_selftests)
  add_test(NAME bench_custom_object_draw_attached_chain
    COMMAND ${QUILLBY_XVFB} ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:quillby_selftests> -DSAMPLE_DIR=${QUILLBY_SAMPLE_DIR} "-DARG=--benchmarks=custom_object_draw_attached_chain"
            "-DEXPECT=RUNNING BENCHMARK custom_object_draw_attached_chain\\.\\.\\.\nBENCH custom_object_draw_attached_chain: [0-9]+ iterations, [0-9]+(ns|us|ms|s)/iteration; total, [0-9]+(ns|us|ms|s)\n"
            -P ${CMAKE_SOURCE_DIR}/tests/run_program.cmake
    WORKING_DIRECTORY ${QUILLBY_SAMPLE_DIR})
  set_tests_properties(bench_custom_object_draw_attached_chain PROPERTIES TIMEOUT 300 ENVIRONMENT "${quillby_test_environment}")
endif()

# quillby_bench_arg_test(<name> <argument>): a benchmark that takes a text
# argument ("--benchmarks=name:argument"), run and reported under its name.
function(quillby_bench_arg_test name arg)
  if(NOT TARGET quillby_selftests)
    return()
  endif()
  string(MAKE_C_IDENTIFIER "bench_${name}_${arg}" test_name)
  add_test(NAME ${test_name}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:quillby_selftests> -DSAMPLE_DIR=${QUILLBY_SAMPLE_DIR} "-DARG=--benchmarks=${name}:${arg}"
            "-DEXPECT=RUNNING BENCHMARK ${name}\\.\\.\\.\nBENCH ${name}: [0-9]+ iterations, [0-9]+(ns|us|ms|s)/iteration; total, [0-9]+(ns|us|ms|s)\n"
            -P ${CMAKE_SOURCE_DIR}/tests/run_program.cmake
    WORKING_DIRECTORY ${QUILLBY_SAMPLE_DIR})
  set_tests_properties(${test_name} PROPERTIES TIMEOUT 300 ENVIRONMENT "${quillby_test_environment}")
endfunction()
quillby_bench_arg_test(custom_object_formula "x + hitpoints * 2")
quillby_bench_arg_test(custom_object_handle_event "ant_black:die")
# The crowd benchmark also tells how many objects its cycles had active, which
# scripts/measure-crowd.sh divides by.
if(TARGET quillby_selftests)
  add_test(NAME bench_level_crowd_cycle_40
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:quillby_selftests> -DSAMPLE_DIR=${QUILLBY_SAMPLE_DIR} "-DARG=--benchmarks=level_crowd_cycle:40"
            "-DEXPECT=RUNNING BENCHMARK level_crowd_cycle\\.\\.\\.\n(ACTIVE [1-9][0-9]* over [1-9][0-9]* cycles\n)+BENCH level_crowd_cycle: [0-9]+ iterations, [0-9]+(ns|us|ms|s)/iteration; total, [0-9]+(ns|us|ms|s)\n"
            -P ${CMAKE_SOURCE_DIR}/tests/run_program.cmake
    WORKING_DIRECTORY ${QUILLBY_SAMPLE_DIR})
  set_tests_properties(bench_level_crowd_cycle_40 PROPERTIES TIMEOUT 300 ENVIRONMENT "${quillby_test_environment}")
  add_test(NAME bench_level_particles_cycle_40
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:quillby_selftests> -DSAMPLE_DIR=${QUILLBY_SAMPLE_DIR} "-DARG=--benchmarks=level_particles_cycle:40"
            "-DEXPECT=RUNNING BENCHMARK level_particles_cycle\\.\\.\\.\n(ACTIVE [1-9][0-9]* over [1-9][0-9]* cycles\n)+BENCH level_particles_cycle: [0-9]+ iterations, [0-9]+(ns|us|ms|s)/iteration; total, [0-9]+(ns|us|ms|s)\n"
            -P ${CMAKE_SOURCE_DIR}/tests/run_program.cmake
    WORKING_DIRECTORY ${QUILLBY_SAMPLE_DIR})
  set_tests_properties(bench_level_particles_cycle_40 PROPERTIES TIMEOUT 300 ENVIRONMENT "${quillby_test_environment}")
endif()

# A benchmark name nobody registered fails the run, after the others ran.
if(TARGET quillby_selftests)
  add_test(NAME selftests_unknown_benchmark
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:quillby_selftests> -DSAMPLE_DIR=${QUILLBY_SAMPLE_DIR}
            "-DARGS=--benchmarks=no_such_benchmark,variant_assign" -DEXIT_CODE=1
            "-DEXPECT=^BENCHMARK no_such_benchmark NOT FOUND\nthe benchmarks are: [^\n]*, variant_assign(, [^\n]*)?\nand, each given an argument as NAME:ARGUMENT: [^\n]*level_particles_cycle[^\n]*\nRUNNING BENCHMARK variant_assign\\.\\.\\.\nBENCH variant_assign: "
            -P ${CMAKE_SOURCE_DIR}/tests/run_program.cmake
    WORKING_DIRECTORY ${QUILLBY_SAMPLE_DIR})
  set_tests_properties(selftests_unknown_benchmark PROPERTIES TIMEOUT 120 ENVIRONMENT "${quillby_test_environment}")
endif()

# The real program, started the way a person starts it, each run in its own Xvfb server.
# quillby_program_test(<name> <check variables for tests/run_program.cmake>...)
function(quillby_program_test name)
  quillby_program_test_of(quillby ${name} ${ARGN})
endfunction()

# The same with another build of the program (<target>).
function(quillby_program_test_of target name)
  if(NOT TARGET ${target})
    return()
  endif()
  set(defines "")
  foreach(setting IN LISTS ARGN)
    list(APPEND defines "-D${setting}")
  endforeach()
  add_test(NAME program_${name}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> -DXVFB=${QUILLBY_XVFB}
            -DSAMPLE_DIR=${QUILLBY_SAMPLE_DIR} ${defines}
            -P ${CMAKE_SOURCE_DIR}/tests/run_program.cmake)
  set_tests_properties(program_${name} PROPERTIES TIMEOUT 600 ENVIRONMENT "${quillby_test_environment}")
endfunction()

set(program_userdata "--config-path=${CMAKE_BINARY_DIR}/program-userdata")
# Utilities run by name end cleanly and print what they are for. The object functions' help: every
# text sorted, its call form in braces, and nothing else.
quillby_program_test(utility_generate_scaling_code "ARGS=${program_userdata} --no-tests --utility=generate_scaling_code"
  "EXPECT=PixelUnion pu;")
quillby_program_test(utility_document_object_functions
  "ARGS=${program_userdata} --no-tests --utility=document_object_functions"
  "STDOUT_FILE=${CMAKE_SOURCE_DIR}/tests/objects/data/document_object_functions.txt")
# The self-test runner reads the game's data as the program does for the benchmarks (the level ones
# meet its tiles) and for the utilities it runs, which are those that need no window; it names the
# program for the others.
quillby_program_test_of(quillby_selftests selftests_level_benchmark "ARGS=--benchmarks=load_and_save_all_levels"
  GAME_DIR=${CMAKE_BINARY_DIR}/selftests-levels-save
  "EXPECT=^RUNNING BENCHMARK load_and_save_all_levels\\.\\.\\.\nBENCH load_and_save_all_levels: [0-9]+ iterations[^\n]*\n$"
  SAME_AS_SAMPLE=data/level)
quillby_program_test_of(quillby_selftests selftests_compile_levels "ARGS=--utility=compile_levels"
  GAME_DIR=${CMAKE_BINARY_DIR}/selftests-compile-levels "EXPECT=\ncompile_levels: wrote 8 levels"
  "NOT_EXPECT=ASSERTION|unreadable" PRESENT_FILE=${CMAKE_BINARY_DIR}/selftests-compile-levels/data/compiled/level_index.cfg)
quillby_program_test_of(quillby_selftests selftests_windowed_utility "ARGS=--utility=editor" EXIT_CODE=1
  "EXPECT=^quillby_selftests: no utility 'editor' runs here: run it as quillby --utility=editor\nusage: quillby_selftests \\[--failing-tests\\] \\[--benchmarks\\[=NAME,\\.\\.\\.\\] \\| --utility=compile_levels\\|object_compiler \\[ARGS\\.\\.\\.\\]\\]\n$")
quillby_program_test(help "ARGS=--help" "STDOUT_FILE=${CMAKE_SOURCE_DIR}/tests/game/data/usage.txt" STDERR_EMPTY=ON)
# From a text console: the usage text comes out clean, with no window and no
# terminal codes; "-h" is the same option.
quillby_program_test(help_without_display "ARGS=-h" NO_DISPLAY=ON
  "STDOUT_FILE=${CMAKE_SOURCE_DIR}/tests/game/data/usage.txt" STDERR_EMPTY=ON)
# Without a display the window cannot open: a plain report, -1, no tests run
# and the settings file is not written.
quillby_program_test(no_window_without_display
  "ARGS=--config-path=${CMAKE_BINARY_DIR}/program-userdata-nowindow --tests" NO_DISPLAY=ON EXIT_CODE=255
  STDOUT_EMPTY=ON "EXPECT=^could not set video mode\n$"
  ABSENT_FILE=${CMAKE_BINARY_DIR}/program-userdata-nowindow/preferences.cfg)
quillby_program_test(unrecognised_option "ARGS=--tests --no-such-option" EXIT_CODE=255 STDOUT_EMPTY=ON
  "EXPECT=^unrecognized arg: '--no-such-option'\n$")
quillby_program_test(tests "ARGS=${program_userdata} --tests" "EXPECT=\nALL [0-9]+ TESTS PASSED\n"
  "NOT_EXPECT=FAILED")
# "--no-tests" after "--tests": no test runs, and the run still ends at once with
# success instead of going on to the splash and the game (which would wait for a
# player until the test's time-out).
quillby_program_test(tests_and_no_tests "ARGS=${program_userdata} --tests --no-tests"
  GAME_DIR=${CMAKE_BINARY_DIR}/program-splash-game SPLASH=ON "NOT_EXPECT=TEST ")
quillby_program_test(splash_wait "ARGS=${program_userdata} --no-tests --utility=hole_punch_test"
  GAME_DIR=${CMAKE_BINARY_DIR}/program-splash-wait SPLASH=ON MIN_MS=3000)
# With a utility named too, only the benchmarks run.
quillby_program_test(benchmark "ARGS=${program_userdata} --no-tests --benchmarks=variant_assign --utility=no_such_utility"
  "NOT_EXPECT=Unknown utility" "EXPECT=RUNNING BENCHMARK variant_assign\\.\\.\\.\nBENCH variant_assign: [0-9]+ iterations, [0-9]+(ns|us|ms|s)/iteration")
# The compilers run without a window, and still not when the tests or benchmarks are asked for too:
# "--tests" ends the run after the tests, "--benchmarks" runs only the benchmarks, and neither writes
# compiled data.
foreach(compiler IN ITEMS compile_levels object_compiler)
  quillby_program_test(tests_with_${compiler} "ARGS=${program_userdata} --tests --utility=${compiler}"
    GAME_DIR=${CMAKE_BINARY_DIR}/program-tests-${compiler} "EXPECT=\nALL [0-9]+ TESTS PASSED\n"
    ABSENT_FILE=${CMAKE_BINARY_DIR}/program-tests-${compiler}/data/compiled)
  quillby_program_test(benchmark_with_${compiler}
    "ARGS=${program_userdata} --no-tests --benchmarks=variant_assign --utility=${compiler}"
    GAME_DIR=${CMAKE_BINARY_DIR}/program-benchmark-${compiler}
    "EXPECT=RUNNING BENCHMARK variant_assign\\.\\.\\.\nBENCH variant_assign: [0-9]+ iterations"
    ABSENT_FILE=${CMAKE_BINARY_DIR}/program-benchmark-${compiler}/data/compiled)
endforeach()
# A utility name nobody registered, or arguments a utility does not take, are told before anything
# opens (so from a text console too, with no window): what is wrong, then the list of utilities or the
# usage line, and the run fails. "--tests" after the utility belongs to the utility: it is one of the
# arguments told, not an option.
set(utility_list "compile_levels, correct_solidity, document_object_functions, editor, generate_scaling_code, hole_punch_test, object_compiler, object_definition, object_editor")
# quillby_utility_call_test(<test name> <arguments> <expected output, whole>)
function(quillby_utility_call_test name args expect)
  foreach(display IN ITEMS text_console display)
    set(extra "")
    if(display STREQUAL "text_console")
      set(extra NO_DISPLAY=ON)
    endif()
    # In a copy of its own: a utility that ran regardless would write compiled data or levels.
    quillby_program_test(${name}_${display} "ARGS=${program_userdata} --no-tests ${args}" ${extra} EXIT_CODE=1
      GAME_DIR=${CMAKE_BINARY_DIR}/program-utility-call-${name}-${display} STDOUT_EMPTY=ON "EXPECT=^${expect}\n$")
  endforeach()
endfunction()
quillby_utility_call_test(unknown_utility "--utility=nonexistent_xyz x --tests"
  "unknown utility 'nonexistent_xyz' \\(the utilities are: ${utility_list}\\)")
quillby_utility_call_test(empty_utility_name "--utility="
  "unknown utility '' \\(the utilities are: ${utility_list}\\)")
quillby_utility_call_test(utility_editor_without_level "--utility=editor"
  "editor needs an argument\nusage: --utility=editor LEVEL \\(a file of the level directory, such as to-the-cottage\\.cfg\\)")
quillby_utility_call_test(utility_editor_two_levels "--utility=editor pond.cfg x.cfg"
  "editor takes at most 1 argument, not 'x\\.cfg'\nusage: --utility=editor LEVEL [^\n]*")
# The level editor on compiled data would open and save the compiled copy of the level, which the next
# compile writes again from the loose one: it refuses, before any window, whether compiled data is there
# or not.
quillby_utility_call_test(utility_editor_on_compiled_data "--compiled --utility=editor long-meadow.cfg"
  "editor edits the loose levels of the level directory, which the compilers read, not the compiled data: start it without --compiled")
# Written after the utility, "--compiled" is refused for the same reason, not taken for the level's name.
quillby_utility_call_test(utility_editor_compiled_after_it "--utility=editor --compiled"
  "editor edits the loose levels of the level directory, which the compilers read, not the compiled data: start it without --compiled")
# The utilities whose argument lists are ignored run as they would without the stray words, which are
# told on standard error first: a script that passes them keeps working. "--tests" after the utility is
# one of its words, not an option: no test runs.
quillby_program_test(utility_document_object_functions_with_an_argument
  "ARGS=${program_userdata} --no-tests --utility=document_object_functions x"
  "STDOUT_FILE=${CMAKE_SOURCE_DIR}/tests/objects/data/document_object_functions.txt"
  "EXPECT=(^|\n)document_object_functions takes no arguments: 'x' ignored\n")
quillby_program_test(utility_hole_punch_test_with_arguments
  "ARGS=${program_userdata} --no-tests --utility=hole_punch_test x --tests" STDOUT_EMPTY=ON
  "EXPECT=^hole_punch_test takes no arguments: 'x' '--tests' ignored\n$")
quillby_program_test(utility_object_definition_without_ids
  "ARGS=${program_userdata} --no-tests --utility=object_definition" STDOUT_EMPTY=ON STDERR_EMPTY=ON)
quillby_program_test(utility_compile_levels_with_an_argument
  "ARGS=${program_userdata} --no-tests --utility=compile_levels extra" NO_DISPLAY=ON
  GAME_DIR=${CMAKE_BINARY_DIR}/program-utility-ignored-compile-levels
  "EXPECT=^compile_levels takes no arguments: 'extra' ignored\n(.*\n)*compile_levels: wrote [0-9]+ levels in data/compiled/level/[^\n]*\n$"
  PRESENT_FILE=${CMAKE_BINARY_DIR}/program-utility-ignored-compile-levels/data/compiled/level_index.cfg)
quillby_program_test(utility_object_compiler_with_arguments
  "ARGS=${program_userdata} --no-tests --utility=object_compiler x y" NO_DISPLAY=ON
  GAME_DIR=${CMAKE_BINARY_DIR}/program-utility-ignored-object-compiler
  "EXPECT=^object_compiler takes no arguments: 'x' 'y' ignored\n(.*\n)*OBJECT: quillby_playable -> " "NOT_EXPECT=ASSERT|COULD NOT"
  PRESENT_FILE=${CMAKE_BINARY_DIR}/program-utility-ignored-object-compiler/data/compiled/objects/quillby_playable.cfg)
# correct_solidity rewrites every level file of the game: it tells each one.
set(correct_solidity_wrote "")
foreach(level IN ITEMS cottage-cellar lantern-garden long-meadow pond stairway-to-the-sky test titlescreen to-the-cottage)
  string(APPEND correct_solidity_wrote "correct_solidity: wrote data/level/${level}\\.cfg\n")
endforeach()
quillby_program_test(utility_correct_solidity_with_an_argument
  "ARGS=${program_userdata} --no-tests --utility=correct_solidity x"
  GAME_DIR=${CMAKE_BINARY_DIR}/program-utility-ignored-correct-solidity
  "EXPECT=^correct_solidity takes no arguments: 'x' ignored\n${correct_solidity_wrote}$")
quillby_program_test(utility_generate_scaling_code_with_an_argument
  "ARGS=${program_userdata} --no-tests --utility=generate_scaling_code x"
  "EXPECT=PixelUnion pu[^\n]*\n(.*\n)*generate_scaling_code takes no arguments: 'x' ignored\n$")
# "object_editor goblin extra" edits goblin: here an id without a file, told as without the extra word.
quillby_program_test(utility_object_editor_with_two_objects
  "ARGS=${program_userdata} --no-tests --utility=object_editor no_such_object extra" EXIT_CODE=1
  "EXPECT=^object_editor takes at most 1 argument: 'extra' ignored\nOBJECT NOT FOUND\nDATA ERROR: Could not find file for object 'no_such_object'\n$")
# A first level the game refuses is told once, by its data error.
quillby_program_test(first_level_refused_is_told_once
  "ARGS=${program_userdata} --no-tests --level=zz-refused.cfg" GAME_DIR=${CMAKE_BINARY_DIR}/program-first-level-refused
  BREAK_FILE=data/level/zz-refused.cfg "BREAK_TEXT=[level]\nid=\"zz-refused.cfg\"\nsub_levels=\"nothere\"\n[/level]\n"
  EXIT_CODE=1 STDOUT_EMPTY=ON
  "EXPECT=^DATA ERROR: data/level/zz-refused\\.cfg line 3: the sub-level nothere has no level file data/level/nothere\\.cfg\n$")
# A GUI script the level names but that is not there is named where the level names it.
quillby_program_test(level_gui_script_missing
  "ARGS=${program_userdata} --no-tests --level=zz-gui.cfg" GAME_DIR=${CMAKE_BINARY_DIR}/program-level-gui-missing
  BREAK_FILE=data/level/zz-gui.cfg "BREAK_TEXT=[level]\nid=\"zz-gui.cfg\"\ngui=\"nosuch\"\n[/level]\n"
  EXIT_CODE=1 STDOUT_EMPTY=ON
  "EXPECT=^DATA ERROR: data/level/zz-gui\\.cfg line 3: Could not read file: data/gui/nosuch\\.cfg\n$")
# An id that is a path names what was given.
quillby_program_test(utility_object_definition_path
  "ARGS=${program_userdata} --no-tests --utility=object_definition ../../etc/passwd" EXIT_CODE=1
  "EXPECT=(^|\n)DATA ERROR: Could not find file for object '\\.\\./\\.\\./etc/passwd'\n$")
# An unknown benchmark is reported, the others still run, and the run fails.
quillby_program_test(unknown_benchmark "ARGS=${program_userdata} --no-tests --benchmarks=no_such_benchmark,variant_assign"
  EXIT_CODE=1
  "EXPECT=BENCHMARK no_such_benchmark NOT FOUND\nthe benchmarks are: [^\n]*, variant_assign(, [^\n]*)?\nand, each given an argument as NAME:ARGUMENT: [^\n]*level_particles_cycle[^\n]*\nRUNNING BENCHMARK variant_assign\\.\\.\\.\nBENCH variant_assign: ")
# A benchmark that exists, given an argument it does not take or without the one it needs, is told so.
quillby_program_test(benchmark_asked_for_wrongly
  "ARGS=${program_userdata} --no-tests --benchmarks=variant_assign:5,level_particles_cycle" EXIT_CODE=1
  "EXPECT=BENCHMARK variant_assign TAKES NO ARGUMENT: --benchmarks=variant_assign\nBENCHMARK level_particles_cycle NEEDS AN ARGUMENT: --benchmarks=level_particles_cycle:ARGUMENT\n"
  "NOT_EXPECT=NOT FOUND|RUNNING")
# Without a sound device the program says so and goes on, silent.
quillby_program_test(without_sound_device "ARGS=${program_userdata} --tests" ENV_VARS=SDL_AUDIODRIVER=no_such_driver
  "EXPECT=failed to open audio!\n(.*\n)*ALL [0-9]+ TESTS PASSED\n")
# SDL itself cannot start: a plain report with SDL's own reason, -1, and nothing written.
quillby_program_test(sdl_cannot_start "ARGS=--config-path=${CMAKE_BINARY_DIR}/program-userdata-nosdl --tests"
  NO_DISPLAY=ON ENV_VARS=SDL_VIDEODRIVER=no_such_driver EXIT_CODE=255 STDOUT_EMPTY=ON "EXPECT=^could not init SDL: [^\n]*[a-z][^\n]*\n$"
  ABSENT_FILE=${CMAKE_BINARY_DIR}/program-userdata-nosdl/preferences.cfg)
# The real program with a few additions only tests need.
if(TARGET quillby)
  add_executable(quillby_with_test_additions ${CMAKE_SOURCE_DIR}/game/main.cpp
                 ${CMAKE_SOURCE_DIR}/tests/game/program_test_additions.cpp)
  quillby_link_engine(quillby_with_test_additions)
endif()
# A start-up self-test that fails ends the program before the game, with -1,
# and the settings are not rewritten.
quillby_program_test_of(quillby_with_test_additions failing_selftest
  "ARGS=--config-path=${CMAKE_BINARY_DIR}/program-userdata-failing" EXIT_CODE=255
  "EXPECT=TEST always_fails_at_start_up FAILED!!\n(.*\n)*[0-9]+ TESTS PASSED, 1 TESTS FAILED\n"
  "NOT_EXPECT=game loop" ABSENT_FILE=${CMAKE_BINARY_DIR}/program-userdata-failing/preferences.cfg)
# A data file read after start-up by a caller without a handler: main reports
# it and fails instead of ending without a word.
quillby_program_test_of(quillby_with_test_additions unhandled_data_error
  "ARGS=${program_userdata} --no-tests --utility=read_data_file_without_handler data/later.cfg"
  GAME_DIR=${CMAKE_BINARY_DIR}/program-unhandled-game BREAK_FILE=data/later.cfg "BREAK_TEXT=[level]\n[object]\n"
  EXIT_CODE=1
  "EXPECT=(^|\n)DATA ERROR: Error parsing ZML in data/later\\.cfg: data/later\\.cfg line 3: unexpected end of zml document\n$")
# A starting level that is not there ends the program before the game runs,
# so the settings are not rewritten. It is said once, as the data error it is.
quillby_program_test(game_missing_level
  "ARGS=--config-path=${CMAKE_BINARY_DIR}/program-userdata-game --no-tests --level first.cfg" EXIT_CODE=1
  "EXPECT=(^|\n)DATA ERROR: FAILED TO LOAD data/level/first\\.cfg\n$" "NOT_EXPECT=(^|\n)FAILED TO LOAD"
  ABSENT_FILE=${CMAKE_BINARY_DIR}/program-userdata-game/preferences.cfg)
# The first level of a run that cannot be loaded has no level to go back to: it ends the program with
# its data error, naming the file and the line, as a level cut short or naming an unknown type.
quillby_program_test(game_broken_first_level
  "ARGS=--config-path=${CMAKE_BINARY_DIR}/program-userdata-broken-first --no-tests --level stairway-to-the-sky.cfg"
  GAME_DIR=${CMAKE_BINARY_DIR}/program-broken-first-level BREAK_FILE=data/level/stairway-to-the-sky.cfg
  "BREAK_TEXT=[level]\ntitle=\"Cut\"\n[tile_map]\n" EXIT_CODE=1
  "EXPECT=(^|\n)DATA ERROR: ERROR PARSING LEVEL ZML: data/level/stairway-to-the-sky\\.cfg line 4: unexpected end of zml document\n$"
  ABSENT_FILE=${CMAKE_BINARY_DIR}/program-userdata-broken-first/preferences.cfg)
quillby_program_test(game_first_level_of_an_unknown_type
  "ARGS=--config-path=${CMAKE_BINARY_DIR}/program-userdata-unknown-first --no-tests --level stairway-to-the-sky.cfg"
  GAME_DIR=${CMAKE_BINARY_DIR}/program-unknown-first-level BREAK_FILE=data/level/stairway-to-the-sky.cfg
  "BREAK_TEXT=[level]\ntitle=\"Odd\"\n[character]\ntype=\"no_such_type\"\nx=\"0\"\ny=\"0\"\n[/character]\n[/level]\n"
  EXIT_CODE=1
  "EXPECT=(^|\n)DATA ERROR: data/level/stairway-to-the-sky\\.cfg line 4: Could not find file for object 'no_such_type'\n$"
  ABSENT_FILE=${CMAKE_BINARY_DIR}/program-userdata-unknown-first/preferences.cfg)
# What a placed object or a stored value of a level or an object type gets wrong ends the game naming
# the file and the line: a stored value that is a formula with a type error (with the name it is
# stored under), a sub-object its type lacks, a text's font no font has, a text eval() cannot read and a
# function body reading a name it was not given; never the engine's own source.
set(odd_level_start "[level]\ntitle=\"Odd\"\n")
foreach(case IN ITEMS
    "level_stored_value_type_error@data/level/stairway-to-the-sky.cfg@${odd_level_start}[vars]\nsegment_difficulty_start_0=\"'a'*2\"\n[/vars]\n[/level]\n@\nFORMULA: 'a'\\*2\ndata/level/stairway-to-the-sky\\.cfg line 4: reading the value of 'segment_difficulty_start_0'\n$"
    "type_stored_value_type_error@data/objects/enemies/ant_black.cfg@[custom_object]\nid=\"ant_black\"\n[vars]\nsegment_difficulty_start_0=\"'a'*2\"\n[/vars]\n[animation]\nid=\"normal\"\nimage=\"objects/crate.png\"\nrect=\"0,0,31,31\"\n[/animation]\n[/custom_object]\n@\nFORMULA: 'a'\\*2\ndata/objects/enemies/ant_black\\.cfg line 4: reading the value of 'segment_difficulty_start_0'\n$"
    "unknown_sub_object@data/level/stairway-to-the-sky.cfg@${odd_level_start}[character]\nx=\"0\"\ny=\"0\"\ntype=\"signpost.lid\"\n[/character]\n[/level]\n@(^|\n)DATA ERROR: data/level/stairway-to-the-sky\\.cfg line 6: UNKNOWN OBJECT TYPE: 'signpost\\.lid'\n$"
    "unknown_text_font@data/level/stairway-to-the-sky.cfg@${odd_level_start}[character]\ntype=\"crate\"\nx=\"0\"\ny=\"0\"\n[text]\ntext=\"hi\"\nfont=\"white_outfine\"\n[/text]\n[/character]\n[/level]\n@(^|\n)DATA ERROR: data/level/stairway-to-the-sky\\.cfg line 9: UNKNOWN FONT: white_outfine\n$"
    "eval_of_no_formula@data/level/stairway-to-the-sky.cfg@${odd_level_start}[character]\ntype=\"crate\"\nx=\"0\"\ny=\"0\"\non_create=\"eval(')')\"\n[/character]\n[/level]\n@^\nERROR WHILE PARSING FORMULA AT data/level/stairway-to-the-sky\\.cfg line 7 \\(a formula text made there\\) UNEXPECTED TOKEN: \\)\n")
  string(REPLACE "@" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 file)
  list(GET fields 2 text)
  list(GET fields 3 told)
  quillby_program_test(game_${name}
    "ARGS=--config-path=${CMAKE_BINARY_DIR}/program-userdata-${name} --no-tests --level stairway-to-the-sky.cfg"
    GAME_DIR=${CMAKE_BINARY_DIR}/program-${name} BREAK_FILE=${file} "BREAK_TEXT=${text}" EXIT_CODE=1
    "EXPECT=${told}" "NOT_EXPECT=ASSERTION|\\.cpp:|UNKNOWN:")
endforeach()
# Its ";" would split the test's arguments: the level is a file of its own.
quillby_program_test(game_function_reading_no_argument
  "ARGS=--config-path=${CMAKE_BINARY_DIR}/program-userdata-function-reading --no-tests --level stairway-to-the-sky.cfg"
  GAME_DIR=${CMAKE_BINARY_DIR}/program-function-reading BREAK_FILE=data/level/stairway-to-the-sky.cfg
  BREAK_FROM=${CMAKE_SOURCE_DIR}/tests/game/data/function_reading_no_argument.cfg EXIT_CODE=1
  "EXPECT=^ERROR: data/level/stairway-to-the-sky\\.cfg line 7: GET VALUE f FROM SLOT CALLABLE\n"
  "NOT_EXPECT=ASSERTION|\\.cpp:")
quillby_program_test(broken_data_file "ARGS=${program_userdata}" GAME_DIR=${CMAKE_BINARY_DIR}/program-broken-game
  BREAK_FILE=data/gui.cfg "BREAK_TEXT=[gui]\n[section]\n" EXIT_CODE=1 "EXPECT=gui\\.cfg" "NOT_EXPECT=TEST ")
# A compiled one of random bytes the same: its status, and its line quoted by the start, with no byte
# that would drive the terminal (a ";" of the quote would split the test's arguments: "." stands for it).
quillby_program_test(binary_compiled_gui "ARGS=${program_userdata} --compiled"
  GAME_DIR=${CMAKE_BINARY_DIR}/program-binary-gui BREAK_FILE=data/compiled/gui.cfg
  BREAK_FROM=${CMAKE_SOURCE_DIR}/tests/fuzz/regressions/zml/random-bytes-with-terminal-escapes.cfg EXIT_CODE=1
  "EXPECT=^ERROR PARSING ZML IN data/compiled/gui\\.cfg on line 1:\n\\\\x1b\\[2J\\\\x1b\\]0.title\\\\x07[^\n]*\\.\\.\\.\n\\^\nDATA ERROR: data/compiled/gui\\.cfg line 1: unexpected characters in zml document: '\\\\x1b[^\n]*\\.\\.\\.'\n$"
  PLAIN_OUTPUT_AT_MOST=1000 "NOT_EXPECT=TEST ")
# A user function whose formula does not compile stops start-up the same way: where it is, what it
# ended, and neither the tests nor the game run.
quillby_program_test(broken_user_function "ARGS=${program_userdata}" GAME_DIR=${CMAKE_BINARY_DIR}/program-broken-functions
  BREAK_FILE=data/functions.cfg "BREAK_TEXT=[functions]\n[function]\nname=\"t_broken\"\nformula=\"1 +\"\n[/function]\n[/functions]\n"
  EXIT_CODE=1 "EXPECT=ERROR WHILE PARSING AT data/functions\\.cfg:4::\n1 \\+\n.*a formula of the start-up data does not compile\n" "NOT_EXPECT=TEST |game loop")
# A GUI script animation that cannot be read ends the game on the error that stopped it, naming the
# script's file and line.
quillby_program_test(broken_gui_animation "ARGS=--config-path=${CMAKE_BINARY_DIR}/program-userdata-gui --no-tests --level pond.cfg"
  GAME_DIR=${CMAKE_BINARY_DIR}/program-broken-gui BREAK_FILE=data/gui/default.cfg
  "BREAK_TEXT=[gui]\n[animation]\nid=\"heart\"\nimage=\"gui/gui-sheet.png\"\nrect=\"32,64,47,79\"\nframes=\"0\"\n[/animation]\n[/gui]\n"
  EXIT_CODE=1
  "EXPECT=\ndata/gui/default\\.cfg line 6: GUI script animation: ERROR IN ANIMATION 'heart': \"frames\" MUST BE AT LEAST 1, NOT 0\n$"
  "NOT_EXPECT=unknown error")
# Chains of data files naming one another, thousands deep (once the end of the stack, a signal and
# nothing said): each stops at 64 files and ends the game at its start with the data error, naming the
# file that would read the next and the one it names. A GUI script's includes, the markup's "@import",
# and object prototypes.
set(chain_ends_at_start "--config-path=${CMAKE_BINARY_DIR}/program-userdata-chain --no-tests --level pond.cfg")
quillby_program_test(gui_includes_chain "ARGS=${chain_ends_at_start}"
  GAME_DIR=${CMAKE_BINARY_DIR}/program-gui-includes-chain BREAK_FILE=data/gui/default.cfg
  "BREAK_TEXT=[gui]\nincludes=\"c0\"\n[/gui]\n" CHAIN_FILE=data/gui/c{N}.cfg
  "CHAIN_TEXT=[gui]\nincludes=\"c{NEXT}\"\n[/gui]\n" CHAIN_LENGTH=6600 EXIT_CODE=1
  "EXPECT=(^|\n)data/gui/c62\\.cfg line 2: GUI scripts include one another more than 64 deep at 'c63'\n$")
quillby_program_test(import_chain "ARGS=${chain_ends_at_start}"
  GAME_DIR=${CMAKE_BINARY_DIR}/program-import-chain BREAK_FILE=data/gui/default.cfg
  "BREAK_TEXT=[gui]\n@import c0.cfg\n[/gui]\n" CHAIN_FILE=data/c{N}.cfg
  "CHAIN_TEXT=[c]\n@import c{NEXT}.cfg\n[/c]\n" CHAIN_LENGTH=6600 EXIT_CODE=1
  "EXPECT=(^|\n)DATA ERROR: data/c62\\.cfg line 2: @import of 'data/c63\\.cfg' nests files more than 64 deep\n$")
quillby_program_test(prototype_chain "ARGS=${chain_ends_at_start}"
  GAME_DIR=${CMAKE_BINARY_DIR}/program-prototype-chain BREAK_FILE=data/object_prototypes/hittable.cfg
  "BREAK_TEXT=[hittable]\nprototype=\"p0\"\n[/hittable]\n" CHAIN_FILE=data/object_prototypes/chain/p{N}.cfg
  "CHAIN_TEXT=[p{N}]\nprototype=\"p{NEXT}\"\n[/p{N}]\n" CHAIN_LENGTH=12000 EXIT_CODE=1
  "EXPECT=(^|\n)DATA ERROR: data/object_prototypes/chain/p62\\.cfg line 2: PROTOTYPES NESTED MORE THAN 64 DEEP AT 'p63' \\(data/object_prototypes/chain/p63\\.cfg\\)\n$")
# Object types: both loading benchmarks, and the utility printing merged definitions (an unknown id
# ends the program with the loader's text).
quillby_program_test(benchmark_object_types
  "ARGS=${program_userdata} --no-tests --benchmarks=custom_object_type_load,custom_object_type_quillby_load"
  "EXPECT=RUNNING BENCHMARK custom_object_type_load\\.\\.\\.\nBENCH custom_object_type_load: [0-9]+ iterations, [0-9]+(ns|us|ms|s)/iteration.*RUNNING BENCHMARK custom_object_type_quillby_load\\.\\.\\.\nBENCH custom_object_type_quillby_load: [0-9]+ iterations"
  "NOT_EXPECT=ASSERTION")
quillby_program_test(utility_object_definition
  "ARGS=${program_userdata} --no-tests --utility=object_definition quillby_playable ant_black"
  "EXPECT=OBJECT quillby_playable\n---\n[^@]*\n\\[hittable\\]\n[^@]*id=\"quillby_playable\"[^@]*prototype=\"hittable\"[^@]*\\[/hittable\\]\n+---\nOBJECT ant_black\n---\n[^@]*on_end_walk_anim=\"\\[\\[\\], \\[\\]\\]\"[^@]*traction=\"800\"[^@]*\\[/hittable\\]\n+---\n$"
  "NOT_EXPECT=ASSERTION")
quillby_program_test(utility_object_definition_unknown
  "ARGS=${program_userdata} --no-tests --utility=object_definition ant_black x" EXIT_CODE=1
  "EXPECT=^OBJECT ant_black\n---\n.*\n---\n.*DATA ERROR: Could not find file for object 'x'\n$")
# The level benchmarks and utilities, each on its own copy of the sample (they rewrite level files and
# write compiled data).
foreach(bench IN ITEMS load_all_levels load_cottage level_solid)
  quillby_program_test(benchmark_${bench}
    "ARGS=${program_userdata} --no-tests --benchmarks=${bench}"
    GAME_DIR=${CMAKE_BINARY_DIR}/program-levels-${bench}
    "EXPECT=RUNNING BENCHMARK ${bench}\\.\\.\\.\nBENCH ${bench}: [0-9]+ iterations"
    "NOT_EXPECT=ASSERTION")
endforeach()
quillby_program_test(benchmark_load_and_save_all_levels
  "ARGS=${program_userdata} --no-tests --benchmarks=load_and_save_all_levels"
  GAME_DIR=${CMAKE_BINARY_DIR}/program-levels-save
  "EXPECT=RUNNING BENCHMARK load_and_save_all_levels\\.\\.\\.\nBENCH load_and_save_all_levels: [0-9]+ iterations"
  "NOT_EXPECT=ASSERTION|COULD NOT" SAME_AS_SAMPLE=data/level)
quillby_program_test(utility_compile_levels
  "ARGS=${program_userdata} --no-tests --utility=compile_levels"
  GAME_DIR=${CMAKE_BINARY_DIR}/program-levels-compile
  "NOT_EXPECT=ASSERTION|COULD NOT"
  PRESENT_FILE=${CMAKE_BINARY_DIR}/program-levels-compile/data/compiled/level_index.cfg)
# A save killed while writing leaves its temporary file beside the level: it is no level, and the
# compiler passes it by. A level that does not parse (sorting after every other) ends the run before
# anything is written.
quillby_program_test(utility_compile_levels_passes_a_save_s_temporary_file
  "ARGS=${program_userdata} --no-tests --utility=compile_levels"
  GAME_DIR=${CMAKE_BINARY_DIR}/program-levels-compile-temporary
  BREAK_FILE=data/level/long-meadow.cfg.tmp-4242-0 "BREAK_TEXT=[level]\nid=\"long-meadow.cfg\"\n[tile_map]\ntiles=\"\n,,g"
  "EXPECT=(^|\n)compile_levels: wrote [0-9]+ levels in data/compiled/level/"
  "NOT_EXPECT=ASSERTION|COULD NOT|tmp-4242")
quillby_program_test(utility_compile_levels_writes_nothing_when_a_level_fails
  "ARGS=${program_userdata} --no-tests --utility=compile_levels"
  GAME_DIR=${CMAKE_BINARY_DIR}/program-levels-compile-failing
  BREAK_FILE=data/level/zz-cut-short.cfg "BREAK_TEXT=[level]\nid=\"zz-cut-short.cfg\"\n[tile_map]\n" EXIT_CODE=1
  "EXPECT=zz-cut-short\\.cfg" "NOT_EXPECT=compile_levels: wrote"
  ABSENT_FILE=${CMAKE_BINARY_DIR}/program-levels-compile-failing/data/compiled)
quillby_program_test(utility_correct_solidity
  "ARGS=${program_userdata} --no-tests --utility=correct_solidity"
  GAME_DIR=${CMAKE_BINARY_DIR}/program-levels-solidity
  "EXPECT=^${correct_solidity_wrote}$" "NOT_EXPECT=ASSERTION|COULD NOT")

# Each named session of a script in tests/game/ as the test play_session_NAME: the real program in its own
# Xvfb, run on the sample.
function(quillby_play_sessions script)
  foreach(session ${ARGN})
    add_test(NAME play_session_${session}
      COMMAND ${QUILLBY_XVFB} python3 ${CMAKE_SOURCE_DIR}/tests/game/${script} $<TARGET_FILE:quillby>
              ${QUILLBY_SAMPLE_DIR} ${session})
    set_tests_properties(play_session_${session} PROPERTIES TIMEOUT 300)
    quillby_keep_modules_under_sanitizer(play_session_${session})
  endforeach()
endfunction()

# Scripted game sessions: the real program in its own Xvfb, driven with XTest
# keys and a window manager's close request, user data in a temporary folder.
if(TARGET quillby)
  quillby_play_sessions(play_session.py
    title death pond dialog pause walk speech controls save_sign saved_game broken_save neighbour
    broken_preload broken_portal no_player_save dying_jump falling_save kept_keys held_values
    deep_values unsaveable_values)
endif()

# Crafted levels that once froze the game (tests/game/hang_sessions.py): exits that land in exits, a
# fault quoting a name of megabytes, a title of megabytes; the end screen, which a hot key once ended; a
# chain of a thousand attached objects.
if(TARGET quillby)
  quillby_play_sessions(hang_sessions.py
    portal_to_itself portals_into_each_other long_type_name long_title end_screen attached_chain)
endif()

# What a player meets at a game's end and between games (tests/game/held_key_sessions.py): a key held
# into the end screen and onto the title, the music volume over three starts, and an object attached to
# one drawn below it.
if(TARGET quillby)
  quillby_play_sessions(held_key_sessions.py
    end_screen_held pond_exit_held volume_kept attached_over_holder)
endif()

# User functions, eval and solid in a real run: a copy of the sample with the files of
# tests/objects/data/user_functions_game laid over it.
if(TARGET quillby)
  add_test(NAME play_session_user_functions
    COMMAND ${QUILLBY_XVFB} python3 ${CMAKE_SOURCE_DIR}/tests/objects/user_functions_session.py $<TARGET_FILE:quillby>
            ${QUILLBY_SAMPLE_DIR} ${CMAKE_SOURCE_DIR}/tests/objects/data/user_functions_game)
  set_tests_properties(play_session_user_functions PROPERTIES TIMEOUT 300)
  quillby_keep_modules_under_sanitizer(play_session_user_functions)
endif()

# Where a death comes back to (the last save, the stone's or Ctrl+S's, in the level or the next; the save
# gone on from on the title; a stone whose save failed; the save before a Ctrl+W), the hot keys in a
# conversation, the status line's hit points, and a save holding a second player.
if(TARGET quillby)
  quillby_play_sessions(last_save_sessions.py
    key_then_death key_then_death_next_level gone_on_death conversation_keys status_line unreadable_save
    failed_stone_save jump_then_death two_players_save)
endif()

# A death whose save point names a saved game cut short since: told, and the game goes on at the title.
if(TARGET quillby)
  add_test(NAME play_session_death_reload_of_a_broken_save
    COMMAND ${QUILLBY_XVFB} python3 ${CMAKE_SOURCE_DIR}/tests/game/death_reload_session.py $<TARGET_FILE:quillby>
            ${QUILLBY_SAMPLE_DIR})
  set_tests_properties(play_session_death_reload_of_a_broken_save PROPERTIES TIMEOUT 300)
  quillby_keep_modules_under_sanitizer(play_session_death_reload_of_a_broken_save)
endif()

# Values that grow in play and while an object type loads, in a real run held to 1.5 GB of data: a value
# past the bound of range() ends the game on its formula error, memory that runs out names what was being
# done. The sanitizers map their shadow memory as data and refuse huge allocations their own way: their
# builds leave it out.
if(TARGET quillby AND NOT QUILLBY_SANITIZE AND NOT QUILLBY_SANITIZE_THREAD)
  add_test(NAME play_session_growing_values
    COMMAND ${QUILLBY_XVFB} python3 ${CMAKE_SOURCE_DIR}/tests/objects/growing_values_session.py $<TARGET_FILE:quillby>
            ${QUILLBY_SAMPLE_DIR} ${CMAKE_SOURCE_DIR}/tests/objects/data/growing_game)
  set_tests_properties(play_session_growing_values PROPERTIES TIMEOUT 600)
endif()

# The default GUI script's drawing over the title level.
quillby_bench_test(gui_algorithm_bench)
# The level cycle benchmark with an object count of its own; a count that is
# not a whole number of objects stops it, saying so.
quillby_bench_arg_test(object_functions_set_cycle "250")
if(TARGET quillby_selftests)
  add_test(NAME bench_object_functions_set_cycle_bad_count
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:quillby_selftests> -DSAMPLE_DIR=${QUILLBY_SAMPLE_DIR}
            "-DARG=--benchmarks=object_functions_set_cycle:12x" -DEXIT_CODE=1
            "-DEXPECT=object_functions_set_cycle: the object count must be a whole number from 1 to [0-9]+, not '12x'"
            "-DNOT_EXPECT=BENCH object_functions_set_cycle"
            -P ${CMAKE_SOURCE_DIR}/tests/run_program.cmake
    WORKING_DIRECTORY ${QUILLBY_SAMPLE_DIR})
  set_tests_properties(bench_object_functions_set_cycle_bad_count PROPERTIES TIMEOUT 300
    ENVIRONMENT "${quillby_test_environment}")
endif()

# quillby_compile_session(<test> <script>): a session of tests/tools/<script>.py, run on the real program
# against a copy of the sample in the build folder's <test> folder (its "_" written "-").
function(quillby_compile_session name script)
  string(REPLACE "_" "-" folder ${name})
  add_test(NAME ${name}
    COMMAND ${QUILLBY_XVFB} python3 ${CMAKE_SOURCE_DIR}/tests/tools/${script}.py $<TARGET_FILE:quillby>
            ${QUILLBY_SAMPLE_DIR} ${CMAKE_BINARY_DIR}/${folder})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600 ENVIRONMENT "SDL_AUDIODRIVER=dummy")
endfunction()

# The sample compiled by the real program and played from the compiled data: the sheets hold every
# frame, and the same recorded controls give the same screenshots as the loose data.
if(TARGET quillby)
  add_executable(quillby_with_compiled_game_checks ${CMAKE_SOURCE_DIR}/game/main.cpp
                 ${CMAKE_SOURCE_DIR}/tests/tools/compiled_game_additions.cpp)
  quillby_link_engine(quillby_with_compiled_game_checks)
  add_test(NAME play_session_compiled_game
    COMMAND ${QUILLBY_XVFB} python3 ${CMAKE_SOURCE_DIR}/tests/tools/compiled_game_session.py $<TARGET_FILE:quillby>
            $<TARGET_FILE:quillby_with_compiled_game_checks> ${QUILLBY_SAMPLE_DIR})
  set_tests_properties(play_session_compiled_game PROPERTIES TIMEOUT 600 ENVIRONMENT "SDL_AUDIODRIVER=dummy")
  quillby_keep_modules_under_sanitizer(play_session_compiled_game)
endif()
# Both compilers as a script or CI runs them, with no display, on one copy of the sample, then the game
# played briefly from what they wrote: each compiler says in one line what it wrote, and nothing
# asks for a window or a picture that was not written.
set(compiled_copy ${CMAKE_BINARY_DIR}/program-compiled-copy)
quillby_program_test(compile_levels_without_display
  "ARGS=${program_userdata} --no-tests --utility=compile_levels" NO_DISPLAY=ON GAME_DIR=${compiled_copy}
  "EXPECT=(^|\n)compile_levels: wrote [0-9]+ levels in data/compiled/level/ with their index data/compiled/level_index\\.cfg, [0-9]+ tile definition files? in data/compiled/tiles/ and [0-9]+ tile sheets? \\(images/tiles-compiled-0\\.png[^)]*\\)\n$"
  "NOT_EXPECT=WRITING PALETTE|could not set video mode|ASSERT|COULD NOT"
  PRESENT_FILE=${compiled_copy}/images/tiles-compiled-0.png)
quillby_program_test(object_compiler_without_display
  "ARGS=${program_userdata} --no-tests --utility=object_compiler" NO_DISPLAY=ON RUN_DIR=${compiled_copy}
  "EXPECT=OBJECT: quillby_playable -> (.*\n)*object_compiler: wrote [0-9]+ objects in data/compiled/objects/, [0-9]+ GUI files? in data/compiled/gui/ with data/compiled/gui\\.cfg and [0-9]+ sheets? \\(images/compiled-0\\.png[^)]*\\)\n$"
  "NOT_EXPECT=could not set video mode|ASSERT|COULD NOT"
  PRESENT_FILE=${compiled_copy}/data/compiled/objects/quillby_playable.cfg)
# An object whose sheet is no picture: a data error naming the file and line where the image is given,
# exit 1, nothing compiled.
quillby_program_test(object_compiler_broken_image
  "ARGS=${program_userdata} --no-tests --utility=object_compiler" NO_DISPLAY=ON
  GAME_DIR=${CMAKE_BINARY_DIR}/program-broken-image BREAK_FILE=images/objects/grasshopper.png
  "BREAK_TEXT=this is no picture" EXIT_CODE=1
  "EXPECT=\nDATA ERROR: data/objects/enemies/grasshopper\\.cfg line 33: could not load image images/objects/grasshopper\\.png of the animation 'stand'\n$"
  "NOT_EXPECT=ASSERTION FAILED|could not load image images/objects/grasshopper\\.png.*could not load image images/objects/grasshopper\\.png"
  ABSENT_FILE=${CMAKE_BINARY_DIR}/program-broken-image/data/compiled/objects/grasshopper.cfg)
if(TEST program_compile_levels_without_display AND TEST program_object_compiler_without_display)
  set_tests_properties(program_compile_levels_without_display PROPERTIES FIXTURES_SETUP compiled_copy_levels)
  set_tests_properties(program_object_compiler_without_display PROPERTIES
    FIXTURES_REQUIRED compiled_copy_levels FIXTURES_SETUP compiled_copy_objects)
  add_test(NAME play_session_compiled_copy
    COMMAND ${QUILLBY_XVFB} python3 ${CMAKE_SOURCE_DIR}/tests/game/play_session.py $<TARGET_FILE:quillby>
            ${compiled_copy} compiled)
  set_tests_properties(play_session_compiled_copy PROPERTIES TIMEOUT 300 FIXTURES_REQUIRED compiled_copy_objects)
  quillby_keep_modules_under_sanitizer(play_session_compiled_copy)
endif()
# Both compilers killed at each of their renames in turn (strace's fault injection), and under a file-size
# limit, on a compiled copy of the sample: the game started on the compiled data afterwards finds exactly
# the old data, or after a compile that finished exactly the new.
if(TARGET quillby)
  quillby_compile_session(program_compilers_interrupted compile_interrupted)
  # Who owns a commit, with the compilers killed in PID namespaces where process numbers repeat: a
  # stopped commit is put back whatever the numbers, two compiles take turns, a game waits for a commit
  # and a compile refuses while a game plays, and a foreign journal or a cut level index is told.
  quillby_compile_session(program_compile_owner compile_owner)
  # A game folder with symbolic links in it, and journals the next run must put back: no link leads a
  # compile, a put-back or a lock outside the folder, a journal that cannot be read or put back is kept
  # and told, a source no journal could name is refused, and a folder a list of outputs names stays.
  quillby_compile_session(program_compile_links compile_links)
  # Waiting for the lock, with a compile stopped half-way holding it: a second compile waits through the
  # whole of it, Ctrl+C and SIGTERM end a wait at once, a lock the system refuses is told with its
  # reason; a data file that is a device or a FIFO is refused, a journal line quoted, and the compilers'
  # last lines say what they did.
  quillby_compile_session(program_compile_waiting compile_waiting)
  # Sources that are there but cannot be reached (a link to a disk not mounted or to itself, a source
  # folder missing): refused by name with nothing compiled, the game still reading the last good compile;
  # only a source removed takes its compiled file with it.
  quillby_compile_session(program_compile_sources compile_sources)
  # Both compilers sent Ctrl+C or SIGTERM while they read, while they write and at each rename of their
  # commit: each ends at once by the signal, saying so, with the compiled data and its folders as they were.
  quillby_compile_session(program_compile_stopped compile_stopped)
endif()
# The object editor on an id without an object file: it says so and stops with the data error, writing
# nothing.
quillby_program_test(object_editor_unknown_object
  "ARGS=${program_userdata} --no-tests --utility=object_editor no_such_object" EXIT_CODE=1
  "EXPECT=(^|\n)OBJECT NOT FOUND\nDATA ERROR: Could not find file for object 'no_such_object'\n")
# quillby_editor_session(<test name> <script of tests/editor/>): a session of the real program, driven
# through XTest in its own display, on a temporary copy of the sample the script makes.
function(quillby_editor_session name script)
  add_test(NAME ${name}
    COMMAND ${QUILLBY_XVFB} python3 ${CMAKE_SOURCE_DIR}/tests/editor/${script} $<TARGET_FILE:quillby>
            ${QUILLBY_SAMPLE_DIR})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300)
  quillby_keep_modules_under_sanitizer(${name})
endfunction()
# The level editor as a designer uses it, on a temporary copy of the sample: tools, undo and redo,
# saves, Escape, then the game on the saved level.
if(TARGET quillby)
  quillby_editor_session(play_session_editor editor_session.py)
  # Untouched levels saved in separate runs, and saved again, give the same bytes.
  quillby_editor_session(play_session_editor_saves editor_save_runs.py)
  # Under a file-size limit the editor's "s", the game's Ctrl+S and the preferences at exit fail with their
  # reason, leave no temporary file, and the program goes on.
  quillby_editor_session(play_session_failed_saves editor_failed_saves.py)
  # A scripts file that cannot be read, and an object's handler that fails in the ghost object, are told
  # while the editor goes on: the unsaved paint is asked about at Escape and saved.
  quillby_editor_session(play_session_editor_data_errors editor_data_errors.py)
  # A level saved without its player is warned of, and the game started on it says so and draws it.
  quillby_editor_session(play_session_editor_no_player editor_no_player.py)
  # The order of the writes, syncs and renames (strace's record) of both compilers, the game's Ctrl+S and
  # preferences and the editor's "s": every file is on the disk, its bytes and then its name, before the
  # program goes on or says it wrote, and a commit's journal is on the disk before the commit replaces
  # anything.
  add_test(NAME play_session_durable_writes
    COMMAND ${QUILLBY_XVFB} python3 ${CMAKE_SOURCE_DIR}/tests/core/durable_writes.py $<TARGET_FILE:quillby>
            ${QUILLBY_SAMPLE_DIR} ${CMAKE_BINARY_DIR}/durable-writes)
  set_tests_properties(play_session_durable_writes PROPERTIES TIMEOUT 600 ENVIRONMENT "SDL_AUDIODRIVER=dummy")
  quillby_keep_modules_under_sanitizer(play_session_durable_writes)
endif()
