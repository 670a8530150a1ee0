# torvex_cached_command(OUTPUT FILE... COMMAND ARG... [DEPENDS FILE...] [TOOLS TARGET...]
#                       [PACKAGES PKG...] [COMMENT TEXT])
# A build step whose outputs depend on nothing but what it is given, made through the asset
# cache outside the build tree (tools/assetcache/asset_cache.py, TORVEX_ASSET_CACHE): a fresh
# clone copies them in instead of making them again. The entry's key takes the command and its
# arguments, the contents of the DEPENDS files, the sources of the TOOLS programs it runs (each
# built from its own sources and Debian's libraries alone) with the compiler that builds them,
# and the installed versions of the Debian PACKAGES whose code makes the outputs (fontTools,
# Qt, zlib, ...). Ninja's dependencies are the step's own: the DEPENDS files and the TOOLS.
# The script runs with /usr/bin/python3, the Python that sees Debian's modules.
set(TORVEX_ASSET_CACHE_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/../tools/assetcache/asset_cache.py")
get_filename_component(TORVEX_ASSET_CACHE_SCRIPT "${TORVEX_ASSET_CACHE_SCRIPT}" ABSOLUTE)
function(torvex_cached_command)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "COMMENT" "OUTPUT;COMMAND;DEPENDS;TOOLS;PACKAGES")
  set(key_args "")
  foreach(file IN LISTS arg_DEPENDS)
    list(APPEND key_args --input "${file}")
  endforeach()
  foreach(tool IN LISTS arg_TOOLS)
    get_target_property(tool_sources ${tool} SOURCES)
    get_target_property(tool_dir ${tool} SOURCE_DIR)
    foreach(src IN LISTS tool_sources)
      get_filename_component(src "${src}" ABSOLUTE BASE_DIR "${tool_dir}")
      list(APPEND key_args --input "${src}")
    endforeach()
    list(APPEND key_args --key "${tool}: ${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION}")
  endforeach()
  foreach(pkg IN LISTS arg_PACKAGES)
    list(APPEND key_args --package "${pkg}")
  endforeach()
  foreach(out IN LISTS arg_OUTPUT)
    list(APPEND key_args --output "${out}")
  endforeach()
  add_custom_command(
    OUTPUT ${arg_OUTPUT}
    COMMAND /usr/bin/python3 "${TORVEX_ASSET_CACHE_SCRIPT}" --root "build=${CMAKE_BINARY_DIR}"
            --root "source=${CMAKE_SOURCE_DIR}" ${key_args} -- ${arg_COMMAND}
    DEPENDS "${TORVEX_ASSET_CACHE_SCRIPT}" ${arg_DEPENDS} ${arg_TOOLS}
    COMMENT "${arg_COMMENT}"
    VERBATIM)
endfunction()
