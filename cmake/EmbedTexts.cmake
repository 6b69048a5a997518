# cmake -DOUTPUT=<file.cpp> -DPREFIX=<name prefix> -DTEXTS=<a.fx;b.fx...> -P EmbedTexts.cmake
# Writes one C++ source holding each text file as a zero-terminated char array named
# <PREFIX><FILE STEM IN CAPITALS>, byte for byte, so that a text kept once as a file is compiled in.
set(text "// Written by cmake/EmbedTexts.cmake from the files named below; edit those instead.\n")
foreach(path IN LISTS TEXTS)
  get_filename_component(stem ${path} NAME_WE)
  string(TOUPPER "${PREFIX}${stem}" name)
  file(READ ${path} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  # One source line per text line.
  string(REPLACE "'\\x0a'," "'\\x0a',\n    " bytes "${bytes}")
  get_filename_component(file ${path} NAME)
  string(APPEND text "\n// ${file}\nextern const char ${name}[];\nconst char ${name}[] = {\n    ${bytes}0};\n")
endforeach()
file(WRITE ${OUTPUT}.new "${text}")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
