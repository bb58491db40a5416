# What every target of the project gets, in one place: each target calls
# quirk_set_options(<target>) right after it is made, and links only the layers below
# it. Nothing is set for the whole directory tree, so a target's include path and flags
# are its own.
#
#   add_library(menu STATIC ...)
#   quirk_set_options(menu)
#   target_link_libraries(menu PUBLIC common)
#
# - C++20 without extensions;
# - the source folder as the include root, so headers are named "machine/screen.h";
# - -Wall -Wextra -Wshadow -Wmissing-declarations, and -Werror with QUIRK_WERROR (CI turns
#   it on, the package's build too);
# - with GCC's optimised builds with debug info, no variable-location tracking: a sixth
#   less compile time for the same types and lines in the debugger (left out with
#   QUIRK_CLANG_TIDY, which reads the same command line and knows no such flag);
# - with QUIRK_CLANG_TIDY, clang-tidy on each target's files as they compile, its warnings
#   errors with QUIRK_WERROR; each target then compiles as one unit (a unity build), so
#   the standard headers are read and checked once a target, not once a file;
# - AddressSanitizer and UndefinedBehaviorSanitizer with QUIRK_SANITIZE or QUIRK_FUZZ,
#   and libFuzzer's coverage with QUIRK_FUZZ;
# - for the web, exceptions: the programs chain by exception, across the waits that
#   yield to the browser.
# Which folder may include which is kept by the Layers test (tests/layers).
get_filename_component(QUIRK_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

# A module quirk loads when a run needs it: quirk-<name>.so beside quirk, made of its
# entry file and the library behind it. quirk is built after it and installed with it
# (the global property QUIRK_MODULES lists them).
function(quirk_add_module target name entry library)
  add_library(${target} MODULE ${entry})
  quirk_set_options(${target})
  target_link_libraries(${target} PRIVATE ${library})
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME quirk-${name}
                        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/app)
  set_property(GLOBAL APPEND PROPERTY QUIRK_MODULES ${target})
endfunction()

function(quirk_set_options target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  set_target_properties(${target} PROPERTIES CXX_EXTENSIONS OFF)
  target_include_directories(${target} PRIVATE ${QUIRK_ROOT})
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wmissing-declarations
                                           $<$<BOOL:${QUIRK_WERROR}>:-Werror>)
  if(QUIRK_CLANG_TIDY)
    set(tidy ${QUIRK_CLANG_TIDY_PROGRAM} --quiet --config-file=${QUIRK_ROOT}/.clang-tidy)
    if(QUIRK_WERROR)
      list(APPEND tidy --warnings-as-errors=*)
    endif()
    set_target_properties(${target} PROPERTIES CXX_CLANG_TIDY "${tidy}" UNITY_BUILD ON)
  else()
    target_compile_options(
      ${target} PRIVATE $<$<AND:$<CXX_COMPILER_ID:GNU>,$<CONFIG:RelWithDebInfo>>:-fno-var-tracking-assignments>)
    # GCC 12 and 13, optimising as the package is built (-O3), see overlapping copies
    # inside libstdc++'s own std::string code where there are none (GCC bugs 105329,
    # 105651): -Wrestrict is off for them alone.
    target_compile_options(
      ${target} PRIVATE $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,14>>:-Wno-restrict>)
  endif()
  if(QUIRK_SANITIZE OR QUIRK_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                                             -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
  if(QUIRK_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
  if(EMSCRIPTEN)
    target_compile_options(${target} PRIVATE -fexceptions)
    target_link_options(${target} PRIVATE -fexceptions)
  endif()
endfunction()
