# Fuzz targets: each tests/fuzz/<name>_target.cpp defines LLVMFuzzerTestOneInput over the engine.
#
# Every build links each target with a small replay main (fuzz_replay_<name>), and ctest replays
# the seed corpus (tests/fuzz/corpus/<name>/) and every input that once failed
# (tests/fuzz/regressions/<name>/) through it; in the sanitizer build that replay is what catches a
# memory fault again. A build configured with QUILLBY_FUZZ=ON (clang, see `make fuzz`) also links
# each target with libFuzzer as fuzz_<name>, with the engine built for coverage, AddressSanitizer
# and UndefinedBehaviorSanitizer.
set(QUILLBY_FUZZ_TARGETS zml formula level saved_game compiled_level journal)
set(QUILLBY_FUZZ_DIR ${CMAKE_SOURCE_DIR}/tests/fuzz)

foreach(name IN LISTS QUILLBY_FUZZ_TARGETS)
  set(sources ${QUILLBY_FUZZ_DIR}/${name}_target.cpp ${QUILLBY_FUZZ_DIR}/fuzz_support.cpp)
  add_executable(fuzz_replay_${name} ${sources} ${QUILLBY_FUZZ_DIR}/replay_main.cpp)
  quillby_link_engine(fuzz_replay_${name})
  target_compile_definitions(fuzz_replay_${name} PRIVATE "QUILLBY_SAMPLE_DIR=\"${QUILLBY_SAMPLE_DIR}\"")
  add_test(NAME fuzz_replay_${name}
    COMMAND fuzz_replay_${name} ${QUILLBY_FUZZ_DIR}/corpus/${name} ${QUILLBY_FUZZ_DIR}/regressions/${name}
    WORKING_DIRECTORY ${QUILLBY_SAMPLE_DIR})
  set_tests_properties(fuzz_replay_${name} PROPERTIES TIMEOUT 600 ENVIRONMENT "SDL_AUDIODRIVER=dummy")
  if(QUILLBY_FUZZ)
    add_executable(fuzz_${name} EXCLUDE_FROM_ALL ${sources})
    quillby_link_engine(fuzz_${name})
    target_compile_definitions(fuzz_${name} PRIVATE "QUILLBY_SAMPLE_DIR=\"${QUILLBY_SAMPLE_DIR}\"")
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  endif()
endforeach()

# The level target loads the levels an input names on either side, as the game does: a neighbour's
# name leading out of the level folder is met, reported, and ends that input alone.
add_test(NAME fuzz_replay_level_loads_the_neighbours
  COMMAND fuzz_replay_level ${QUILLBY_FUZZ_DIR}/regressions/level/neighbour-leading-out-of-the-level-folder.cfg
  WORKING_DIRECTORY ${QUILLBY_SAMPLE_DIR})
set_tests_properties(fuzz_replay_level_loads_the_neighbours PROPERTIES TIMEOUT 600 ENVIRONMENT "SDL_AUDIODRIVER=dummy"
  PASS_REGULAR_EXPRESSION "DATA ERROR: UNRECOGNIZED LEVEL PATH FORMAT: \\.\\./outside\\.cfg\n(.*\n)*replayed 1 inputs")

# A level whose neighbour, loaded as the game loads the one the player walks to, starts reading its own
# neighbour ahead on a loader thread: the input ends with that loader, which would otherwise read the level
# folder's name while the replay's static teardown frees it. Under AddressSanitizer the loaders start late,
# so that one left at work is met every time.
if(QUILLBY_SANITIZE)
  add_test(NAME fuzz_replay_compiled_level_ends_its_loaders
    COMMAND fuzz_replay_compiled_level
            ${QUILLBY_FUZZ_DIR}/regressions/compiled_level/neighbour-whose-neighbour-is-read-ahead.cfg
    WORKING_DIRECTORY ${QUILLBY_SAMPLE_DIR})
  set_tests_properties(fuzz_replay_compiled_level_ends_its_loaders PROPERTIES TIMEOUT 600
    ENVIRONMENT "SDL_AUDIODRIVER=dummy;LD_PRELOAD=$<TARGET_FILE:late_thread_start>;ASAN_OPTIONS=verify_asan_link_order=0"
    PASS_REGULAR_EXPRESSION "replayed 1 inputs" FAIL_REGULAR_EXPRESSION "AddressSanitizer")
endif()

# A fuzzing time that is not a whole number of seconds above 0 is refused before any fuzzer runs: libFuzzer
# would take it as no limit. The build folder given does not exist, so a run that went on would fail otherwise.
foreach(seconds IN ITEMS 0 abc -5 1.5)
  string(MAKE_C_IDENTIFIER "fuzz_runner_refuses_${seconds}" test_name)
  add_test(NAME ${test_name}
    COMMAND bash ${QUILLBY_FUZZ_DIR}/run-fuzzers.sh ${CMAKE_BINARY_DIR}/no-such-fuzz-build "${seconds}" zml)
  set_tests_properties(${test_name} PROPERTIES
    PASS_REGULAR_EXPRESSION "^FUZZ_SECONDS must be a whole number of seconds above 0, not '${seconds}'\n$")
endforeach()
add_test(NAME fuzz_runner_takes_a_whole_time COMMAND bash ${QUILLBY_FUZZ_DIR}/run-fuzzers.sh --check 10)
