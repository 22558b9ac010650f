# A Windows version resource for each DLL, from the project's one version number (project() in
# the top CMakeLists.txt): file and product version, company, description and original file
# name, so Explorer's file properties and a host can tell which build is installed. Other
# platforms get nothing.
if(WIN32)
    enable_language(RC)
endif()

# add_version_resource(TARGET "description"): compiles a generated .rc file into the target.
function(add_version_resource target description)
    if(NOT WIN32)
        return()
    endif()
    get_target_property(VERSION_FILE_BASE ${target} OUTPUT_NAME)
    if(NOT VERSION_FILE_BASE)
        set(VERSION_FILE_BASE ${target})
    endif()
    set(VERSION_DESCRIPTION "${description}")
    set(rc_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc")
    configure_file("${PROJECT_SOURCE_DIR}/cmake/version.rc.in" "${rc_file}" @ONLY)
    target_sources(${target} PRIVATE "${rc_file}")
endfunction()
