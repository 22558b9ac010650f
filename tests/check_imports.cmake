# What a Windows DLL imports, read from its import table with objdump: nothing needs to run.
#   -DLIBRARY=path -DOBJDUMP=objdump, then one or both of
#   -DALLOWED=KERNEL32.dll,msvcrt.dll,...  the system DLLs it imports, exactly (case does not
#       matter): no MinGW runtime DLL (libgcc, libstdc++, winpthread), which a player lacks.
#   -DREVIEWED=path/xp_imports.txt  the 32-bit game DLLs: every imported function is on that
#       reviewed list, and the PE header asks for Windows XP (5.1) or older. Windows XP's loader
#       refuses a DLL that imports a function its system DLLs lack, or whose header asks for a
#       later Windows, and the game then binds nothing. Wine cannot show either: its KERNEL32
#       exports Vista's functions whatever Windows its prefix claims.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND "${OBJDUMP}" -p "${LIBRARY}" OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "could not read the import table of ${LIBRARY}")
endif()
get_filename_component(library_name "${LIBRARY}" NAME)

# The import tables: "DLL Name: X" starts each DLL's rows "<tab>vma<tab> hint  name"; a function
# imported by ordinal only shows "<none>" for its name. The section's lines are indented or blank.
string(REGEX MATCH "The Import Tables[^\n]*\n(([ \t][^\n]*)?\n)*" section "${dump}")
string(REPLACE ";" "," section "${section}")
string(REGEX MATCHALL "[^\n]+" lines "${section}")
set(imported_dlls "")
set(imports "")
set(dll "")
foreach(line IN LISTS lines)
    if(line MATCHES "DLL Name: ([^ \t]+)")
        set(dll "${CMAKE_MATCH_1}")
        string(TOUPPER "${dll}" dll_upper)
        list(APPEND imported_dlls "${dll_upper}")
    elseif(line MATCHES "^\t[0-9a-fA-F]+\t +([0-9]+)  (.+)$")
        set(function "${CMAKE_MATCH_2}")
        if(function STREQUAL "<none>")
            set(function "ordinal ${CMAKE_MATCH_1}")
        endif()
        list(APPEND imports "${dll}|${function}")
    endif()
endforeach()
list(REMOVE_DUPLICATES imported_dlls)
list(SORT imported_dlls)

set(failures "")

if(DEFINED ALLOWED)
    string(REPLACE "," ";" allowed_list "${ALLOWED}")
    set(allowed "")
    foreach(name IN LISTS allowed_list)
        if(name)
            string(TOUPPER "${name}" name)
            list(APPEND allowed "${name}")
        endif()
    endforeach()
    list(REMOVE_DUPLICATES allowed)
    list(SORT allowed)
    if(NOT imported_dlls STREQUAL allowed)
        list(APPEND failures "imports DLLs ${imported_dlls}, expected exactly ${allowed}")
    endif()
endif()

if(DEFINED REVIEWED)
    # The list: "DLL function how-it-was-checked" a line; '#' starts a comment.
    file(STRINGS "${REVIEWED}" list_lines)
    set(reviewed "")
    set(line_number 0)
    foreach(line IN LISTS list_lines)
        math(EXPR line_number "${line_number} + 1")
        string(REGEX REPLACE "#.*$" "" line "${line}")
        string(STRIP "${line}" line)
        if(line STREQUAL "")
            continue()
        endif()
        if(NOT line MATCHES "^([^ \t]+)[ \t]+([^ \t]+)[ \t]+[^ \t]")
            list(APPEND failures
                "${REVIEWED}:${line_number}: '${line}' does not say how it was checked")
            continue()
        endif()
        string(TOUPPER "${CMAKE_MATCH_1}" listed_dll)
        list(APPEND reviewed "${listed_dll}|${CMAKE_MATCH_2}")
    endforeach()

    set(unreviewed "")
    foreach(import IN LISTS imports)
        string(REGEX REPLACE "\\|.*" "" import_dll "${import}")
        string(REGEX REPLACE "^[^|]*\\|" "" function "${import}")
        string(TOUPPER "${import_dll}" import_dll_upper)
        if(NOT "${import_dll_upper}|${function}" IN_LIST reviewed)
            list(APPEND unreviewed "${import_dll} ${function}")
        endif()
    endforeach()
    if(unreviewed)
        list(LENGTH unreviewed count)
        list(JOIN unreviewed "\n    " named)
        list(APPEND failures "${count} imported function(s) not on the reviewed list ${REVIEWED}; \
Windows XP SP2 may lack them, and then its loader refuses the DLL:\n    ${named}")
    endif()

    # The header's lowest Windows: XP is 5.1.
    foreach(field OSystemVersion SubsystemVersion)
        if(NOT dump MATCHES "Major${field}[ \t]+([0-9]+)\n.*Minor${field}[ \t]+([0-9]+)\n")
            list(APPEND failures "no ${field} fields in the PE header")
            continue()
        endif()
        set(asked "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}")
        set(${field} "${asked}")
        if(asked VERSION_GREATER 5.1)
            list(APPEND failures "the PE header's ${field} is ${asked}: Windows XP (5.1) refuses it")
        endif()
    endforeach()
endif()

if(failures)
    list(JOIN failures "\n  " report)
    message(FATAL_ERROR "${library_name}:\n  ${report}")
endif()
list(LENGTH imports import_count)
message(STATUS "${library_name} imports ${import_count} functions from ${imported_dlls}")
if(DEFINED REVIEWED)
    message(STATUS "${library_name}: every import is on ${REVIEWED}; PE header OS version "
        "${OSystemVersion}, subsystem version ${SubsystemVersion}")
endif()
