# Makes one document of the packages from its source, at build time:
#   cmake -DKIND=windows_text -DIN=README.md -DOUT=README.txt [-DBOM=ON] -P make_document.cmake
#     the text with CR LF line ends (and a UTF-8 byte order mark with BOM),
#     as Windows editors expect it;
#   cmake -DKIND=manual_html -DMANDOC=mandoc -DIN=man/korvid.1 -DOUT=korvid.html -P ...
#     the manual page as a standalone HTML page, refused if mandoc finds a
#     fault in the page;
#   cmake -DKIND=gzip -DGZIP=gzip -DIN=man/korvid.1 -DOUT=korvid.1.gz -P ...
#     compressed as Debian's policy asks: best compression, no name or time
#     stamp in the header, so that two builds give the same bytes.
cmake_minimum_required(VERSION 3.25)

if(KIND STREQUAL windows_text)
  file(READ ${IN} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  if(BOM)
    string(ASCII 239 187 191 bom)
    string(PREPEND text "${bom}")
  endif()
  file(WRITE ${OUT} "${text}")
elseif(KIND STREQUAL manual_html)
  execute_process(COMMAND ${MANDOC} -Thtml -Wwarning ${IN} OUTPUT_FILE ${OUT}.part
                  RESULT_VARIABLE status ERROR_VARIABLE messages)
  if(NOT status EQUAL 0)
    file(REMOVE ${OUT}.part)
    message(FATAL_ERROR "mandoc could not render ${IN} cleanly (status ${status}):\n${messages}")
  endif()
  file(RENAME ${OUT}.part ${OUT})
elseif(KIND STREQUAL gzip)
  execute_process(COMMAND ${GZIP} -9 -n -c ${IN} OUTPUT_FILE ${OUT}.part RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    file(REMOVE ${OUT}.part)
    message(FATAL_ERROR "gzip failed on ${IN} (status ${status})")
  endif()
  file(RENAME ${OUT}.part ${OUT})
else()
  message(FATAL_ERROR "make_document.cmake: unknown KIND '${KIND}'")
endif()
