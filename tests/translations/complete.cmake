# Every text of the window's sources has a finished translation in TS: lupdate takes
# the sources into a copy of TS, which then must hold no unfinished message.
# cmake -DLUPDATE=... -DTS=... -DSOURCES_DIR=... -DWORK=... -P complete.cmake
file(MAKE_DIRECTORY ${WORK})
get_filename_component(name ${TS} NAME)
set(copy ${WORK}/${name})
file(COPY_FILE ${TS} ${copy})
file(GLOB sources ${SOURCES_DIR}/*.cpp ${SOURCES_DIR}/*.h)
execute_process(COMMAND ${LUPDATE} -silent -locations none -no-obsolete ${sources} -ts ${copy}
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "lupdate failed: ${status}")
endif()
file(READ ${copy} text)
string(REGEX MATCHALL "<source>[^<]*</source>[ \n]*<translation type=\"unfinished\"" unfinished
    "${text}")
if(unfinished)
    string(REGEX REPLACE "<translation[^\n]*" "" unfinished "${unfinished}")
    message(FATAL_ERROR "texts without a translation in ${name} "
        "(cmake --build build --target update_translations, then translate them):\n${unfinished}")
endif()
