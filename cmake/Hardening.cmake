# The hardening flags Debian builds its packages with, asked of dpkg-buildflags
# with every hardening feature on (bind now among them): fortified functions,
# the stack protector, format checks, a read-only relocation table resolved at
# start. Optimisation and debug information stay the build type's, so only the
# hardening flags are taken from its answer. Programs are position independent.
# The fuzz build leaves them out: the sanitizers bring checks of their own, and
# fortified functions hide overflows from them.
option(TOVEL_HARDENING "Build with the hardening flags Debian uses" ON)

include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

if(NOT TOVEL_HARDENING OR TOVEL_FUZZ)
    return()
endif()

# What dpkg-buildflags answers on Debian 12, for a machine without it.
set(_tovel_hardening_CPPFLAGS -Wdate-time -D_FORTIFY_SOURCE=2)
set(_tovel_hardening_CXXFLAGS -fstack-protector-strong -Wformat -Werror=format-security)
set(_tovel_hardening_LDFLAGS -Wl,-z,relro -Wl,-z,now)

find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(DPKG_BUILDFLAGS)
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
        execute_process(
            COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                ${DPKG_BUILDFLAGS} --get ${kind}
            OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
            RESULT_VARIABLE failed)
        if(NOT failed)
            separate_arguments(flags UNIX_COMMAND "${flags}")
            list(FILTER flags EXCLUDE REGEX "^-(g.*|O.*|ffile-prefix-map=.*)$")
            set(_tovel_hardening_${kind} ${flags})
        endif()
    endforeach()
endif()

# Fortified functions need an optimising build: glibc warns in every file of a
# build without, so a Debug build leaves them out.
foreach(flag IN LISTS _tovel_hardening_CPPFLAGS)
    if(flag MATCHES "^-D_FORTIFY_SOURCE")
        add_compile_options($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:${flag}>)
    else()
        add_compile_options(${flag})
    endif()
endforeach()
add_compile_options(${_tovel_hardening_CXXFLAGS})
add_link_options(${_tovel_hardening_LDFLAGS})
