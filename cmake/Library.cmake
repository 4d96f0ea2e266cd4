# zynvc_shared_library(<target> <name on Linux> <name on Windows>)
# Linked by the C driver, so that a stray use of the C++ runtime is a link error. On Linux the soname carries the major
# version, so that versions can be installed side by side.
function(zynvc_shared_library target linux_name windows_name)
    add_library(${target} SHARED)
    set_target_properties(${target} PROPERTIES
        OUTPUT_NAME ${linux_name}
        SOVERSION ${PROJECT_VERSION_MAJOR}
        LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}
        RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}
        ARCHIVE_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}
        INSTALL_RPATH "$ORIGIN")
    if(WIN32)
        set_target_properties(${target} PROPERTIES PREFIX "" RUNTIME_OUTPUT_NAME ${windows_name})
    endif()
    if(NOT ZYNVC_SANITIZERS)
        set_target_properties(${target} PROPERTIES LINKER_LANGUAGE C)
        target_link_options(${target} PRIVATE LINKER:--no-undefined LINKER:--as-needed)
    endif()
endfunction()

zynvc_shared_library(zynvc raduru6 raduru6-6.1)
add_library(zynvc::zynvc ALIAS zynvc)
target_include_directories(zynvc INTERFACE
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
target_link_libraries(zynvc PRIVATE zyncore)
if(NOT WIN32)
    target_link_options(zynvc PRIVATE LINKER:-Bsymbolic-functions LINKER:-z,relro,-z,now)
endif()

# The same objects as an archive, through which tests reach what the shared library hides.
add_library(zynvc_internals STATIC EXCLUDE_FROM_ALL)
set_target_properties(zynvc_internals PROPERTIES LINKER_LANGUAGE CXX)
target_compile_definitions(zynvc_internals INTERFACE ZYN_API=)

# zynvc_module(<name> [INTERNAL] [INSTRUCTIONS AVX|SSE2|SCALAR] SOURCES <file>... [OPTIONS <flag>...])
# Adds sources to the library. An INTERNAL module is one that no export reaches: it goes into zynvc_internals only.
function(zynvc_module name)
    cmake_parse_arguments(PARSE_ARGV 1 module INTERNAL INSTRUCTIONS "SOURCES;OPTIONS")
    if(NOT module_INSTRUCTIONS)
        set(module_INSTRUCTIONS AVX)
    endif()
    add_library(${name} OBJECT EXCLUDE_FROM_ALL ${module_SOURCES})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include)
    target_compile_definitions(${name} PRIVATE ZYNVC_BUILDING)
    target_compile_options(${name} PRIVATE
        ${ZYNVC_FLAGS_${module_INSTRUCTIONS}} -fno-exceptions -fno-rtti -Wmissing-declarations ${module_OPTIONS})
    target_sources(zynvc_internals PRIVATE $<TARGET_OBJECTS:${name}>)
    if(NOT module_INTERNAL)
        target_sources(zynvc PRIVATE $<TARGET_OBJECTS:${name}>)
    endif()
endfunction()
