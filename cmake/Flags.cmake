set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_C_STANDARD 99)
set(CMAKE_C_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

# Several results depend on the order of float operations. std::array<__m128i, N> drops an attribute that nothing needs.
add_compile_options(-Wall -Wextra -Wno-ignored-attributes -ffp-contract=off $<$<BOOL:${ZYNVC_WERROR}>:-Werror>)

if(ZYNVC_SANITIZERS)
    add_compile_options(-fsanitize=${ZYNVC_SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_compile_definitions(ZYNVC_SANITIZED)
    add_link_options(-fsanitize=${ZYNVC_SANITIZERS})
endif()

if(MINGW)
    # Keeps the compiler's own runtime DLLs out of the imports.
    add_link_options(-static)
endif()

# The instruction sets that a module can be compiled for. MinGW misaligns 32-byte stack slots, so vectors stay at 128 bits.
set(ZYNVC_FLAGS_AVX -mavx -mprefer-vector-width=128)
set(ZYNVC_FLAGS_SSE2 -msse2 -mno-sse3)
set(ZYNVC_FLAGS_SCALAR -mno-sse -mno-mmx)
