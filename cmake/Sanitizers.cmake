# Instrumented builds. SKIFFLINE_SANITIZE builds every target with AddressSanitizer and
# UndefinedBehaviorSanitizer; SKIFFLINE_BUILD_FUZZ adds libFuzzer's coverage instrumentation to
# every target, so the fuzz targets see the library's branches (clang only).
if(SKIFFLINE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(SKIFFLINE_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "The fuzz targets need clang: configure with CXX=clang++ CC=clang")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
