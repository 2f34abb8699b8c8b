# gpu_shaders(<target> <file.comp> ...)
# Compiles GLSL compute shaders ("#version 450") to SPIR-V with glslc at build time and
# links the bytes into <target>. A shader "blur_h.comp" is read back with
#   BASE_EMBEDDED(shader_blur_h, blur_h_spirv)   // base/embed.h
# so the symbol is "shader_" plus the file name without extension, with every
# character that is not a letter, digit or underscore turned into "_".
find_program(GLSLC_PROGRAM glslc REQUIRED)

function(gpu_shaders target)
  foreach(source IN LISTS ARGN)
    get_filename_component(source "${source}" ABSOLUTE)
    get_filename_component(stem "${source}" NAME_WE)
    string(MAKE_C_IDENTIFIER "${stem}" symbol)
    set(spirv "${CMAKE_CURRENT_BINARY_DIR}/shaders/${stem}.spv")
    add_custom_command(
      OUTPUT "${spirv}"
      COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/shaders"
      COMMAND "${GLSLC_PROGRAM}" --target-env=vulkan1.1 -O -Werror
              -MD -MF "${spirv}.d" -o "${spirv}" "${source}"
      DEPENDS "${source}"
      DEPFILE "${spirv}.d"
      COMMENT "glslc ${stem}"
      VERBATIM)
    # Listing the SPIR-V among the target's sources makes it build first.
    target_sources(${target} PRIVATE "${spirv}")
    set_source_files_properties("${spirv}" PROPERTIES HEADER_FILE_ONLY ON GENERATED ON)
    varnel_embed(${target} shader_${symbol} "${spirv}")
  endforeach()
endfunction()
