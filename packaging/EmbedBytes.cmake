# Writes a C++ header holding a file's bytes as an array.
# cmake -DINPUT=file -DOUTPUT=header.h -DNAME=ArrayName -P EmbedBytes.cmake
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(([^,]*,){16})" "\\1\n    " bytes "${bytes}")
file(WRITE ${OUTPUT}.tmp "// Generated from ${INPUT}.\n#pragma once\n\n"
     "inline constexpr unsigned char ${NAME}[] = {\n    ${bytes}\n};\n")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
