# Checks a release zip as a game developer would use it:
#   cmake -DZIP=path/SkelvaneDunmoral-win32.zip -DVERSION=1.2.3 -P check_zip.cmake
# Every file the README names is inside and every file inside is named in it, so is everything a
# game and a C host need, both DLLs carry the version resource of VERSION, and both load on
# Windows XP SP2 as far as their import tables and PE headers show.
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/markdown.cmake")
get_filename_component(name "${ZIP}" NAME_WE)
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar tf "${ZIP}"
    OUTPUT_VARIABLE listing RESULT_VARIABLE listed)
if(NOT listed EQUAL 0)
    message(FATAL_ERROR "cannot list ${ZIP}")
endif()
string(REPLACE "\n" ";" entries "${listing}")
message(STATUS "${ZIP} holds:\n${listing}")

set(failures "")
macro(expect_entry path why)
    if(NOT "${name}/${path}" IN_LIST entries)
        list(APPEND failures "${path} (${why}) is not in the zip")
    endif()
endmacro()

foreach(path
        Binaries/Win32/UserCode/Skelvane.dll Binaries/Win32/UserCode/Dunmoral.dll
        lib/Skelvane.def lib/Dunmoral.def include/skelvane.h include/dunmoral.h
        bindings/SkelvaneBinding.uc bindings/DunmoralBinding.uc bindings/SkelvaneFlightExample.uc
        samples/TestTruss.txt examples/host_example.c README.md THIRD-PARTY-NOTICES.txt)
    expect_entry("${path}" "part of every release")
endforeach()

# Unpacked beside the zip, so the texts and the DLLs are read as the user gets them.
get_filename_component(unpacked "${ZIP}" DIRECTORY)
set(unpacked "${unpacked}/${name}-unpacked")
file(REMOVE_RECURSE "${unpacked}")
file(MAKE_DIRECTORY "${unpacked}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar xf "${ZIP}" WORKING_DIRECTORY "${unpacked}")

# The files the README names: the targets of its links and pictures ([text](target), web
# addresses aside) and the relative paths it writes in backticks (`samples/TestTruss.txt`; a
# path ending in '/' is a folder), outside its code blocks. Each is in the zip, and each link to
# an anchor (#section) leads to one of the README's headings. The text is scanned in the form of
# markdown_lines, whose brackets cannot upset CMake's lists.
file(READ "${unpacked}/${name}/README.md" readme)
string(REPLACE "\r\n" "\n" readme "${readme}")
markdown_lines("${readme}" lines)
markdown_prose("${lines}" prose)
list(JOIN prose "\n" prose)
markdown_headings("${readme}" headings)
set(anchors "")
foreach(heading IN LISTS headings)
    markdown_line("${heading}" heading)
    string(REGEX REPLACE "^[0-9]+ " "" title "${heading}")
    markdown_anchor("${title}" anchor)
    list(APPEND anchors "${anchor}")
endforeach()
set(names "")
string(REGEX MATCHALL "${markdown_close_bracket}\\([^) ]+\\)" links "${prose}")
foreach(link IN LISTS links)
    string(REGEX MATCH "^.\\(([^)#]*)(#(.*))?\\)$" link "${link}")
    set(target "${CMAKE_MATCH_1}")
    set(anchor "${CMAKE_MATCH_3}")
    if(target STREQUAL "" AND NOT anchor IN_LIST anchors)
        list(APPEND failures "README.md links to #${anchor}, which no heading of it has")
    endif()
    if(target STREQUAL "" OR target MATCHES "^[a-z]+:")
        continue()
    endif()
    string(REGEX REPLACE "^\\./" "" target "${target}")
    list(APPEND names "${target}")
endforeach()
string(REGEX MATCHALL "`[^`\n]+`" quoted "${prose}")
foreach(code IN LISTS quoted)
    string(REGEX REPLACE "^`(.*)`$" "\\1" code "${code}")
    if(code MATCHES "^[A-Za-z0-9_.-]+(/[A-Za-z0-9_.-]+)*/?$")
        list(APPEND names "${code}")
    endif()
endforeach()
list(REMOVE_DUPLICATES names)
foreach(named IN LISTS names)
    if(named MATCHES "/$")
        set(inside FALSE)
        foreach(entry IN LISTS entries)
            string(FIND "${entry}" "${name}/${named}" at)
            if(at EQUAL 0 AND NOT entry STREQUAL "${name}/${named}")
                set(inside TRUE)
                break()
            endif()
        endforeach()
        if(NOT inside)
            list(APPEND failures "${named} (a folder named in README.md) holds nothing in the zip")
        endif()
    elseif(named MATCHES "/")
        expect_entry("${named}" "named in README.md")
    endif()
endforeach()

# The other way round: the README names every file of the zip, by its path or its name.
foreach(entry IN LISTS entries)
    string(REGEX REPLACE "^${name}/" "" path "${entry}")
    if(path STREQUAL "" OR path MATCHES "/$")
        continue()  # a folder
    endif()
    get_filename_component(file_name "${path}" NAME)
    if(NOT path IN_LIST names AND NOT file_name IN_LIST names)
        list(APPEND failures "${path} is in the zip, but README.md does not name it")
    endif()
endforeach()

# The version resource holds each name and its value as UTF-16 strings, the value after the
# name's terminating zero and up to one more zero unit of alignment.
function(utf16_hex text out)
    string(HEX "${text}" hex)
    string(REGEX REPLACE "(..)" "\\100" hex "${hex}")
    set(${out} "${hex}" PARENT_SCOPE)
endfunction()
foreach(dll Skelvane Dunmoral)
    file(READ "${unpacked}/${name}/Binaries/Win32/UserCode/${dll}.dll" image HEX)
    foreach(key_value "FileVersion|${VERSION}" "ProductVersion|${VERSION}"
            "OriginalFilename|${dll}.dll" "CompanyName|" "FileDescription|")
        string(REGEX REPLACE "\\|.*" "" key "${key_value}")
        string(REGEX REPLACE "^[^|]*\\|" "" value "${key_value}")
        utf16_hex("${key}" key_hex)
        utf16_hex("${value}" value_hex)
        if(value STREQUAL "")
            set(value_hex "([0-9a-f][1-9a-f]|[1-9a-f][0-9a-f])00")  # any non-empty value
        endif()
        if(NOT image MATCHES "${key_hex}0000(0000)?${value_hex}")
            list(APPEND failures "${dll}.dll's version resource has no ${key} '${value}'")
        endif()
    endforeach()
endforeach()

# The DLLs as a player gets them import only what Windows XP SP2 has, and their PE header asks
# for no later Windows: the win32 leg's check (tests/check_imports.cmake) on the zip's copies.
find_program(OBJDUMP i686-w64-mingw32-objdump REQUIRED)
foreach(dll Skelvane Dunmoral)
    execute_process(COMMAND "${CMAKE_COMMAND}"
            "-DLIBRARY=${unpacked}/${name}/Binaries/Win32/UserCode/${dll}.dll"
            "-DOBJDUMP=${OBJDUMP}"
            "-DREVIEWED=${CMAKE_CURRENT_LIST_DIR}/../tests/xp_imports.txt"
            -P "${CMAKE_CURRENT_LIST_DIR}/../tests/check_imports.cmake"
        RESULT_VARIABLE imports_checked OUTPUT_VARIABLE report ERROR_VARIABLE report)
    if(NOT imports_checked EQUAL 0)
        list(APPEND failures "${report}")
    endif()
endforeach()
file(REMOVE_RECURSE "${unpacked}")

if(failures)
    list(JOIN failures "\n  " report)
    message(FATAL_ERROR "${ZIP}:\n  ${report}")
endif()
message(STATUS "${ZIP}: every file its README names is inside, every file inside is named; "
    "both DLLs carry version ${VERSION} and import only what Windows XP SP2 has")
