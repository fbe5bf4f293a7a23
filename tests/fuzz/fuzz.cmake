# Fuzz targets: each tests/fuzz/<name>_target.cpp defines LLVMFuzzerTestOneInput over the engine.
#
# Every build links each target with a small replay main (fuzz_replay_<name>), and ctest replays
# the seed corpus (tests/fuzz/corpus/<name>/) and every input that once failed
# (tests/fuzz/regressions/<name>/) through it; in the sanitizer build that replay is what catches a
# memory fault again. A build configured with QUILLBY_FUZZ=ON (clang, see `make fuzz`) also links
# each target with libFuzzer as fuzz_<name>, with the engine built for coverage, AddressSanitizer
# and UndefinedBehaviorSanitizer.
set(QUILLBY_FUZZ_TARGETS zml formula level saved_game compiled_level)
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
