# Writes a C++ source defining a std::string_view with a script's text, so that
# page scripts stay .js files. Rewrites OUTPUT only when its text changes.
#   cmake -DINPUT=bridge.js -DOUTPUT=x.cpp -DNAMESPACE=pexo::fw::bridge -DSYMBOL=name -P embed_script.cmake
file(READ "${INPUT}" content)
set(delimiter "pexo_js")
string(FIND "${content}" ")${delimiter}\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} contains the raw-string delimiter )${delimiter}\"")
endif()
get_filename_component(name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${name}; edit that file instead.\n"
  "#include <string_view>\n\n"
  "namespace ${NAMESPACE} {\n\n"
  "extern const std::string_view ${SYMBOL};\n"
  "const std::string_view ${SYMBOL} = R\"${delimiter}(${content})${delimiter}\";\n\n"
  "}  // namespace ${NAMESPACE}\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
