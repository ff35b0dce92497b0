# tovel_gzip(TARGET SOURCE OUTPUT): OUTPUT is SOURCE compressed as Debian ships
# man pages and changelogs, gzip -9n: the same text always makes the same bytes
# (no name, no time in the header). TARGET builds it with everything else.
find_program(GZIP gzip REQUIRED)

function(tovel_gzip target source output)
    add_custom_command(OUTPUT ${output}
        COMMAND sh -c "\"$0\" -9n -c \"$1\" > \"$2\"" ${GZIP} ${source} ${output}
        DEPENDS ${source}
        VERBATIM)
    add_custom_target(${target} ALL DEPENDS ${output})
endfunction()
