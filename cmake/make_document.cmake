# Makes one document of the packages from its source, at build time:
#   cmake -DKIND=windows_text -DIN=README.md -DOUT=README.txt [-DBOM=ON] -P make_document.cmake
#     the text with CR LF line ends (and a UTF-8 byte order mark with BOM),
#     as Windows editors expect it;
#   cmake -DKIND=manual_html -DMANDOC=mandoc -DIN=man/korvid.1 -DOUT=korvid.html -P ...
#     the manual page as a standalone HTML page of the Windows build, refused
#     if mandoc finds a fault in the page: what the page says of the POSIX
#     build alone (between the comment lines `.\" posix-only:begin` and
#     `.\" posix-only:end`) is left out, and what it says of the Windows
#     build alone (comment lines `.\" windows-only: TEXT`) is put in;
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
  file(READ ${IN} page)
  set(begin_mark ".\\\" posix-only:begin\n")
  set(end_mark ".\\\" posix-only:end\n")
  string(LENGTH "${end_mark}" end_length)
  while(TRUE)
    string(FIND "${page}" "${begin_mark}" begin)
    string(FIND "${page}" "${end_mark}" end)
    if(begin EQUAL -1 AND end EQUAL -1)
      break()
    endif()
    if(begin EQUAL -1 OR end LESS begin)
      message(FATAL_ERROR "${IN}: posix-only:begin and posix-only:end do not pair")
    endif()
    math(EXPR after "${end} + ${end_length}")
    string(SUBSTRING "${page}" 0 ${begin} head)
    string(SUBSTRING "${page}" ${after} -1 tail)
    set(page "${head}${tail}")
  endwhile()
  string(REPLACE ".\\\" windows-only: " "" page "${page}")
  file(WRITE ${OUT}.windows.1 "${page}")
  execute_process(COMMAND ${MANDOC} -Thtml -Wwarning ${OUT}.windows.1 OUTPUT_FILE ${OUT}.part
                  RESULT_VARIABLE status ERROR_VARIABLE messages)
  file(REMOVE ${OUT}.windows.1)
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
