# fuzz/fuzz.cmake - the fuzz targets. Every test build replays their kept
# corpus (fuzz/corpus/NAME) as a test; with -DKESTA_FUZZ=ON and clang they
# are also built for libFuzzer (`make fuzz`).
option(KESTA_FUZZ "Build the libFuzzer targets (clang)" OFF)

set(FUZZ_SUPPORT fuzz/fuzz_support.cpp fuzz/quiet_console.cpp)
set(FUZZ_TARGETS scanner comparison word_diff office)
# The comparison target runs the whole program in-process, its ends caught
# here and its match runs recorded by a sink of its own.
set(comparison_FUZZ_LINK -Wl,--wrap=exit)
# The office target packs fuzzed parts into archives with the tests' writer.
set(office_FUZZ_LINK test_zip)

foreach(name IN LISTS FUZZ_TARGETS)
  if(KESTA_BUILD_TESTS)
    add_executable(fuzz_replay_${name} fuzz/${name}_fuzzer.cpp
                   fuzz/replay_main.cpp ${FUZZ_SUPPORT})
    target_link_libraries(fuzz_replay_${name} PRIVATE core
                          ${${name}_FUZZ_LINK})
    add_test(NAME fuzz_corpus_${name}
             COMMAND fuzz_replay_${name} ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
  endif()
  if(KESTA_FUZZ)
    add_executable(${name}_fuzzer fuzz/${name}_fuzzer.cpp ${FUZZ_SUPPORT})
    target_compile_options(${name}_fuzzer PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name}_fuzzer PRIVATE core ${${name}_FUZZ_LINK}
                          -fsanitize=fuzzer)
    set_target_properties(${name}_fuzzer PROPERTIES
                          RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
  endif()
endforeach()

if(KESTA_FUZZ)
  # Coverage for the program's code, which the engine steers by.
  target_compile_options(core PRIVATE -fsanitize=fuzzer-no-link)
endif()
