# The release zip for game developers, from the game DLLs' own build tree (cmake/XpDlls.cmake):
#   cmake -DSOURCE_DIR=repo -DBUILD_DIR=repo/build/win32/xp-dlls -DOUTPUT_DIR=dist \
#       -DVERSION=1.2.3 -P make_zip.cmake
# Stages OUTPUT_DIR/SkelvaneDunmoral-win32/ and zips it as OUTPUT_DIR/SkelvaneDunmoral-win32.zip
# with CMake's own archiver (no zip program needed). Its README.md, the guide for game developers,
# is made from the repository's own texts by zip_readme.cmake, so the two never differ.
cmake_minimum_required(VERSION 3.25)
foreach(variable SOURCE_DIR BUILD_DIR OUTPUT_DIR VERSION)
    if(NOT ${variable})
        message(FATAL_ERROR "make_zip.cmake needs -D${variable}=...")
    endif()
endforeach()

set(name SkelvaneDunmoral-win32)
set(stage "${OUTPUT_DIR}/${name}")
file(REMOVE_RECURSE "${stage}" "${OUTPUT_DIR}/${name}.zip")

# Copies FROM (a file) to the stage as TO; text files are given CR LF line ends when asked, so
# that every Windows editor shows their lines.
function(stage_file from to)
    cmake_parse_arguments(ARG "CRLF" "" "" ${ARGN})
    if(NOT EXISTS "${from}")
        message(FATAL_ERROR "missing for the release zip: ${from}")
    endif()
    get_filename_component(folder "${stage}/${to}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    if(ARG_CRLF)
        file(READ "${from}" text)
        string(REPLACE "\r\n" "\n" text "${text}")
        string(REPLACE "\n" "\r\n" text "${text}")
        file(WRITE "${stage}/${to}" "${text}")
    else()
        file(COPY_FILE "${from}" "${stage}/${to}")
    endif()
endfunction()

stage_file("${BUILD_DIR}/bin/Skelvane.dll" Binaries/Win32/UserCode/Skelvane.dll)
stage_file("${BUILD_DIR}/bin/Dunmoral.dll" Binaries/Win32/UserCode/Dunmoral.dll)
# The export lists as module-definition files, for a host that wants an import library.
stage_file("${BUILD_DIR}/solver/Skelvane.def" lib/Skelvane.def CRLF)
stage_file("${BUILD_DIR}/fileaccess/Dunmoral.def" lib/Dunmoral.def CRLF)
foreach(header skelvane.h dunmoral.h)
    stage_file("${SOURCE_DIR}/include/${header}" include/${header})
endforeach()
foreach(class SkelvaneBinding DunmoralBinding SkelvaneFlightExample)
    stage_file("${SOURCE_DIR}/bindings/${class}.uc" bindings/${class}.uc)
endforeach()
file(GLOB docs RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/docs/*.md")
foreach(doc IN LISTS docs)
    stage_file("${SOURCE_DIR}/${doc}" "${doc}" CRLF)
endforeach()
stage_file("${SOURCE_DIR}/tools/demo/data/dunmoral-truss.txt" samples/TestTruss.txt CRLF)
stage_file("${SOURCE_DIR}/examples/host_example.c" examples/host_example.c)
stage_file("${SOURCE_DIR}/release/THIRD-PARTY-NOTICES.txt" THIRD-PARTY-NOTICES.txt CRLF)

set(readme "${OUTPUT_DIR}/${name}-README.md")
execute_process(COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${SOURCE_DIR}" "-DVERSION=${VERSION}"
        "-DOUTPUT=${readme}" -P "${CMAKE_CURRENT_LIST_DIR}/zip_readme.cmake"
    RESULT_VARIABLE written)
if(NOT written EQUAL 0)
    message(FATAL_ERROR "the zip's README could not be made")
endif()
stage_file("${readme}" README.md CRLF)
file(REMOVE "${readme}")

execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${name}.zip" --format=zip "${name}"
    WORKING_DIRECTORY "${OUTPUT_DIR}" RESULT_VARIABLE zipped)
if(NOT zipped EQUAL 0)
    message(FATAL_ERROR "zipping ${stage} failed")
endif()
message(STATUS "${OUTPUT_DIR}/${name}.zip")
