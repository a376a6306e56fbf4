# Writes page_files.cpp: the page's files as byte arrays, and the table that
# names them. Run at configure time; the files are configure dependencies.
#   embed_page(OUTPUT "/" page.html text/html ...), each served as UTF-8
function(embed_page output)
  set(arrays "")
  set(table "")
  set(index 0)
  list(LENGTH ARGN count)
  while(index LESS count)
    list(GET ARGN ${index} url)
    math(EXPR at "${index} + 1")
    list(GET ARGN ${at} file)
    math(EXPR at "${index} + 2")
    list(GET ARGN ${at} type)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    file(READ ${file} hex HEX)
    string(LENGTH "${hex}" digits)
    math(EXPR size "${digits} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(APPEND arrays "const unsigned char FILE_${index}[] = {${bytes}};\n")
    string(APPEND table "    {\"${url}\", \"${type}; charset=utf-8\", FILE_${index}, ${size}},\n")
    math(EXPR index "${index} + 3")
  endwhile()
  file(WRITE ${output}.new "// Made by embed_page.cmake from the page's files; do not edit.
#include \"watch/page_files.h\"

namespace {

${arrays}
const PageFile FILES[] = {
${table}};

}  // namespace

const PageFile* pageFile(const std::string& path) {
    for (const PageFile& file : FILES) {
        if (path == file.path) return &file;
    }
    return nullptr;
}
")
  file(COPY_FILE ${output}.new ${output} ONLY_IF_DIFFERENT)
endfunction()
