# Instrumented builds. SKIFFLINE_SANITIZE builds every target with AddressSanitizer and
# UndefinedBehaviorSanitizer; SKIFFLINE_TSAN with ThreadSanitizer (which excludes the other two),
# for the code that runs threads of its own (the transfer queue) and the cancels that come from
# other threads; SKIFFLINE_BUILD_FUZZ adds libFuzzer's coverage instrumentation to
# every target, so the fuzz targets see the library's branches (clang only).
if(SKIFFLINE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # clang links its sanitizer runtime statically into executables only, which leaves the
    # shared library and the dialog module (linked with --no-undefined) without it. The shared
    # runtime serves every object of a process instead; programs find it through their RUNPATH.
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-runtime-dir
                    OUTPUT_VARIABLE SKIFFLINE_SANITIZER_RUNTIME_DIR
                    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    add_link_options(-shared-libasan "LINKER:-rpath,${SKIFFLINE_SANITIZER_RUNTIME_DIR}")
  endif()
endif()
if(SKIFFLINE_TSAN)
  if(SKIFFLINE_SANITIZE)
    message(FATAL_ERROR "SKIFFLINE_TSAN and SKIFFLINE_SANITIZE cannot be built together")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  # clang 14's shared ThreadSanitizer runtime crashes at start-up here, so each program links
  # the static one and exports its symbols to the library and the dialog module, which are
  # linked without --no-undefined in this build (library/CMakeLists.txt).
endif()
if(SKIFFLINE_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "The fuzz targets need clang: configure with CXX=clang++ CC=clang")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
