# Reading Markdown in CMake scripts, for the zip's README (zip_readme.cmake) and its check
# (check_zip.cmake).

# CMake lists split at ';', not inside brackets and not after a backslash, so a text's lines
# travel as a list with those four characters swapped for control characters no text here holds.
string(ASCII 28 markdown_backslash)
string(ASCII 29 markdown_semicolon)
string(ASCII 30 markdown_open_bracket)
string(ASCII 31 markdown_close_bracket)
string(ASCII 27 markdown_code)

# OUT: the lines of TEXT as a list (CR LF read as LF); markdown_line gives each back.
function(markdown_lines text out)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\\" "${markdown_backslash}" text "${text}")
    string(REPLACE ";" "${markdown_semicolon}" text "${text}")
    string(REPLACE "[" "${markdown_open_bracket}" text "${text}")
    string(REPLACE "]" "${markdown_close_bracket}" text "${text}")
    string(REPLACE "\n" ";" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(markdown_line element out)
    string(REPLACE "${markdown_backslash}" "\\" element "${element}")
    string(REPLACE "${markdown_semicolon}" ";" element "${element}")
    string(REPLACE "${markdown_open_bracket}" "[" element "${element}")
    string(REPLACE "${markdown_close_bracket}" "]" element "${element}")
    set(${out} "${element}" PARENT_SCOPE)
endfunction()

# The anchor a Markdown viewer gives a heading: lower case, punctuation dropped, '-' for spaces.
function(markdown_anchor title out)
    string(TOLOWER "${title}" anchor)
    string(REGEX REPLACE "[^a-z0-9 _-]" "" anchor "${anchor}")
    string(REPLACE " " "-" anchor "${anchor}")
    set(${out} "${anchor}" PARENT_SCOPE)
endfunction()

# OUT: LINES (a markdown_lines list) with each line of a fenced code block, its fences included,
# replaced by a mark that is neither prose nor a heading, so the two lists match line for line.
function(markdown_prose lines out)
    set(prose "")
    set(separator "")
    set(fenced FALSE)
    foreach(line IN LISTS lines)
        if(line MATCHES "^```")
            if(fenced)
                set(fenced FALSE)
            else()
                set(fenced TRUE)
            endif()
            set(line "${markdown_code}")
        elseif(fenced)
            set(line "${markdown_code}")
        endif()
        string(APPEND prose "${separator}${line}")
        set(separator ";")
    endforeach()
    set(${out} "${prose}" PARENT_SCOPE)
endfunction()

# OUT: the headings of TEXT outside fenced code blocks, each as "LEVEL TITLE" (LEVEL the number
# of '#'), in the list form of markdown_lines.
function(markdown_headings text out)
    markdown_lines("${text}" lines)
    markdown_prose("${lines}" prose)
    set(headings "")
    foreach(line IN LISTS prose)
        if(line MATCHES "^(#+) +(.*[^ ]) *$")
            string(LENGTH "${CMAKE_MATCH_1}" level)
            list(APPEND headings "${level} ${CMAKE_MATCH_2}")
        endif()
    endforeach()
    set(${out} "${headings}" PARENT_SCOPE)
endfunction()
