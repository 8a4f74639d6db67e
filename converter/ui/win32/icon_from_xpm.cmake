# Turns the window icon both windows use (a 32 x 32 XPM) into the resource lines of a
# Windows icon: the group entry and one 32-bit image with its mask, written as numbers so that
# the resource compiler takes them as raw resource data and no binary file has to be kept.
#   cmake -DXPM=icon.xpm -DOUT=icon.rc -DICON_ID=128 -P icon_from_xpm.cmake
file(STRINGS "${XPM}" lines REGEX "^\"")
set(strings "")
foreach(line IN LISTS lines)
  string(REGEX MATCH "^\"([^\"]*)\"" _ "${line}")
  list(APPEND strings "${CMAKE_MATCH_1}")
endforeach()

list(POP_FRONT strings header)
string(REPLACE " " ";" header "${header}")
list(GET header 0 width)
list(GET header 1 height)
list(GET header 2 colour_count)
list(GET header 3 chars_per_pixel)
if(NOT width EQUAL 32 OR NOT height EQUAL 32 OR NOT chars_per_pixel EQUAL 1)
  message(FATAL_ERROR "${XPM}: a 32 x 32 icon with one character per pixel is expected")
endif()

# Colour keys are single characters; a space is a valid key, so keep them by position.
set(keys "")
set(values "")
foreach(i RANGE 1 ${colour_count})
  list(POP_FRONT strings entry)
  string(SUBSTRING "${entry}" 0 1 key)
  string(REGEX MATCH "c (#[0-9A-Fa-f]+|None)" _ "${entry}")
  string(HEX "${key}" key)
  list(APPEND keys "${key}")
  if(CMAKE_MATCH_1 STREQUAL "None")
    list(APPEND values "none")
  else()
    string(SUBSTRING "${CMAKE_MATCH_1}" 1 6 rgb)
    list(APPEND values "0xFF${rgb}L")
  endif()
endforeach()

# Rows bottom-up, as device-independent bitmaps store them.
list(REVERSE strings)
set(pixels "")
set(mask "")
foreach(row IN LISTS strings)
  set(row_mask 0)
  foreach(x RANGE 0 31)
    string(SUBSTRING "${row}" ${x} 1 key)
    string(HEX "${key}" key)
    list(FIND keys "${key}" index)
    if(index LESS 0)
      message(FATAL_ERROR "${XPM}: unknown colour key in row '${row}'")
    endif()
    list(GET values ${index} value)
    if(value STREQUAL "none")
      string(APPEND pixels " 0x00000000L,")
      # Mask bits run from the most significant bit of each byte; bytes are little-endian.
      math(EXPR byte "${x} / 8")
      math(EXPR bit "${byte} * 8 + 7 - (${x} % 8)")
      math(EXPR row_mask "${row_mask} | (1 << ${bit})" OUTPUT_FORMAT HEXADECIMAL)
    else()
      string(APPEND pixels " ${value},")
    endif()
  endforeach()
  math(EXPR row_mask "${row_mask}" OUTPUT_FORMAT HEXADECIMAL)
  string(APPEND mask " ${row_mask}L,")
endforeach()
string(REGEX REPLACE ",$" "" mask "${mask}")

# Image: BITMAPINFOHEADER (height doubled for the mask), 32 x 32 BGRA pixels, 32 x 32 mask bits:
# 40 + 4096 + 128 = 4264 (0x10A8) bytes. Group: one entry of 32 x 32, 1 plane, 32 bits, image 1.
file(WRITE "${OUT}" "// Generated from ${XPM}; do not edit.\n\
1 3\nBEGIN\n 40L, 32L, 64L, 0x00200001L, 0L, 0L, 0L, 0L, 0L, 0L,\n${pixels}\n${mask}\nEND\n\
${ICON_ID} 14\nBEGIN\n 0x00010000L, 0x20200001L, 0x00010000L, 0x10A80020L, 0x00010000L\nEND\n")
