# For the script-mode tests of the build rules: fixture trees written from "path|text" entries.

# velto_write_fixture_files(<root> <entries...>)
# Writes each entry's text, with a line end, to <root>/<path>, making the folders. An entry's text
# may hold semicolons: each is taken whole from its own argument.
function(velto_write_fixture_files root)
  math(EXPR last "${ARGC} - 1")
  foreach(index RANGE 1 ${last})
    set(entry "${ARGV${index}}")
    string(FIND "${entry}" "|" bar)
    string(SUBSTRING "${entry}" 0 ${bar} path)
    math(EXPR bar "${bar} + 1")
    string(SUBSTRING "${entry}" ${bar} -1 text)
    file(WRITE ${root}/${path} "${text}\n")
  endforeach()
endfunction()
