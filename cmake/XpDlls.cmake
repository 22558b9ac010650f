# The 32-bit game DLLs, Skelvane.dll and Dunmoral.dll, from a build tree of their own: the win32
# preset's tests and tools need the posix-threads compiler (std::thread, std::mutex), the DLLs
# must not have it (its winpthread imports Vista-only functions, and XP's loader refuses them).
# The tree <build>/xp-dlls is configured with SKELVANE_DLL_TOOLCHAIN and builds only the two
# DLLs; they are copied beside the tests, which load them by name. Here Skelvane and Dunmoral
# are imported targets: $<TARGET_FILE:...> names the copies, and depending on them builds them.
include(ExternalProject)

set(xp_dll_tree "${CMAKE_BINARY_DIR}/xp-dlls")
set(xp_dll_copies "")
foreach(dll Skelvane Dunmoral)
    list(APPEND xp_dll_copies "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${dll}.dll")
endforeach()

if(CMAKE_GENERATOR MATCHES "Makefiles")
    # A recursive make shares the outer build's job slots (-j); cmake --build would run at -j1.
    set(build_the_dlls $(MAKE) Skelvane Dunmoral)
else()
    set(build_the_dlls "${CMAKE_COMMAND}" --build "${xp_dll_tree}" --target Skelvane Dunmoral)
endif()

ExternalProject_Add(xp-dlls
    SOURCE_DIR "${PROJECT_SOURCE_DIR}"
    BINARY_DIR "${xp_dll_tree}"
    CMAKE_ARGS
        "-DCMAKE_TOOLCHAIN_FILE=${SKELVANE_DLL_TOOLCHAIN}"
        "-DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}"
        -DBUILD_TESTING=OFF
        -DSKELVANE_BUILD_TOOLS=OFF
    BUILD_COMMAND ${build_the_dlls}
    # The tree's own make decides what is out of date.
    BUILD_ALWAYS ON
    INSTALL_COMMAND "${CMAKE_COMMAND}" -E copy_if_different
        "${xp_dll_tree}/bin/Skelvane.dll" "${xp_dll_tree}/bin/Dunmoral.dll"
        "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}"
    BUILD_BYPRODUCTS ${xp_dll_copies}
)

foreach(dll Skelvane Dunmoral)
    add_library(${dll} SHARED IMPORTED GLOBAL)
    set_target_properties(${dll} PROPERTIES
        IMPORTED_LOCATION "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${dll}.dll")
    add_dependencies(${dll} xp-dlls)
endforeach()
