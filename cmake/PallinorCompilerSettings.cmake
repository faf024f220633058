# Warnings, sanitizers and compiler caching shared by every target.

add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
                    -Woverloaded-virtual -Wformat=2 -Wimplicit-fallthrough)
# Compressed debug sections halve the build folder (CI's disk holds two of them); debuggers and the sanitizers'
# symbolizer read them as they are.
add_compile_options(-gz)
add_link_options(-gz)
if(PALLINOR_WERROR)
    add_compile_options(-Werror)
endif()

# Test code (test executables and the fuzz targets' corpus replays) compiles unoptimised whatever the build type:
# it is half of the build's compiling, and at -O2 most of that went to the optimiser. Its debug information is the
# build type's: line tables in the default build (a third of a test batch's compile with full information), all
# of it in the sanitizer build, where a failing case is stepped through. What it tests, the libraries, the
# programs and the fakes they run, keeps the build type's flags.
set(PALLINOR_TEST_CODE_OPTIONS -O0)
# Test executables and the fakes they start link at a fixed address. Every test case is a process of its own,
# and a position-independent executable has each of its pointers rewritten when it starts: under the sanitizers
# that is four million of them, in 120 MB of the undefined-behaviour checks' data, written on every start.
set(PALLINOR_TEST_LINK_OPTIONS -no-pie)

set(PALLINOR_SANITIZE "" CACHE STRING "Sanitizers to build with, for example address,undefined")
if(PALLINOR_SANITIZE)
    add_compile_options(-fsanitize=${PALLINOR_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${PALLINOR_SANITIZE})
endif()
# The undefined-behaviour checks are for the code under test. In test code they were a third of its sanitizer
# build's compiling and most of its executables' data, rewritten at the start of every case; the address checks stay.
if(PALLINOR_SANITIZE MATCHES "undefined")
    list(APPEND PALLINOR_TEST_CODE_OPTIONS -fno-sanitize=undefined)
endif()

# Paths compiled into objects and debug information are written relative to the source and build roots, so a
# clone in another folder produces the same objects and ccache can reuse them.
add_compile_options("-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=" "-ffile-prefix-map=${CMAKE_BINARY_DIR}/=")

# mold links in a fraction of the time of the default linker; without it the default one serves.
find_program(MOLD_PROGRAM mold)
if(MOLD_PROGRAM)
    add_link_options(-fuse-ld=mold)
endif()

# A launcher given on the command line (a wrapper of the developer's own) is kept.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    # Precompiled headers need these sloppiness settings, or ccache never hits. base_dir makes the absolute paths
    # under the source root relative in the hash, and hash_dir off leaves the working folder out of it (the
    # prefix maps above already keep it out of the objects), so every clone of the project shares one cache.
    set(launcher "${CMAKE_COMMAND}" -E env
                 "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
                 "CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}" "CCACHE_NOHASHDIR=1" "${CCACHE_PROGRAM}")
    set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
endif()
