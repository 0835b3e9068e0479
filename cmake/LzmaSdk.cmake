# The LZMA SDK decoder and encoder as Debian's lzma-dev installs them (sources under
# /usr/include/lzma), compiled here; nothing of them is kept in the repository.
find_path(LZMA_SDK_DIR LzmaDec.c PATHS /usr/include/lzma NO_DEFAULT_PATH REQUIRED)
add_library(TavixLzmaSdk STATIC ${LZMA_SDK_DIR}/LzmaDec.c ${LZMA_SDK_DIR}/LzmaEnc.c ${LZMA_SDK_DIR}/LzFind.c)
# Third-party C: built without the project's warning set.
target_compile_options(TavixLzmaSdk PRIVATE -w)
target_compile_definitions(TavixLzmaSdk PUBLIC _7ZIP_ST)
target_include_directories(TavixLzmaSdk SYSTEM PUBLIC ${LZMA_SDK_DIR})
