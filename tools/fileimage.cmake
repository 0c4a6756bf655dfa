# The engine's file image: made at build time by qx_makefileimage (skins
# drawn, fonts read from the X11 misc bitmap fonts with FreeType, which only
# that tool links, and the standard script header) and linked into the program as bytes by an assembler
# .incbin. The library qx_fileimage carries the bytes; engine code reads them
# through engine/gui/qx_fileimage.h.
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
target_link_libraries(qx_makefileimage PRIVATE PkgConfig::FREETYPE)

# The standard script header, made in three steps: the declarations written
# from the modules' binding lists, compiled into a precompiled header and
# packed, then carried as the image's last members: the precompiled header
# the compiler reads and, packed beside it, the source lines the script
# editor's help tree lists.
set(QX_KESHEADER ${CMAKE_BINARY_DIR}/fileimage/qx_morvatin.keh)
set(QX_KESHEADER_PACKED ${CMAKE_BINARY_DIR}/fileimage/qx_morvatin.khz)
set(QX_KESHEADER_SOURCE ${CMAKE_BINARY_DIR}/fileimage/qx_morvatin.khs)
add_custom_command(
  OUTPUT ${QX_KESHEADER}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/fileimage
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:qx_makekesheader> ${QX_KESHEADER}
  DEPENDS qx_makekesheader
  COMMENT "Writing the standard script header"
  VERBATIM)
add_custom_command(
  OUTPUT ${QX_KESHEADER_PACKED} ${QX_KESHEADER_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:qx_makekespch> ${QX_KESHEADER}
          ${QX_KESHEADER_PACKED} ${QX_KESHEADER_SOURCE}
  DEPENDS qx_makekespch ${QX_KESHEADER}
  COMMENT "Compiling the standard script header"
  VERBATIM)

set(QX_FILEIMAGE ${CMAKE_BINARY_DIR}/fileimage/morvatin_filebuffer.dat)
set(QX_FILEIMAGE_NOTICE ${CMAKE_BINARY_DIR}/fileimage/THIRD_PARTY_NOTICES.txt)
add_custom_command(
  OUTPUT ${QX_FILEIMAGE} ${QX_FILEIMAGE_NOTICE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/fileimage
  # A sanitizer build of the tool reports no leaks of its own driver heap.
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:qx_makefileimage>
          ${QX_FILEIMAGE} ${QX_FILEIMAGE_NOTICE} ${QX_KESHEADER_PACKED} ${QX_KESHEADER_SOURCE}
  DEPENDS qx_makefileimage ${QX_KESHEADER_PACKED} ${QX_KESHEADER_SOURCE}
  COMMENT "Making the engine's file image"
  VERBATIM)

enable_language(ASM)
set(QX_FILEIMAGE_ASM ${CMAKE_BINARY_DIR}/fileimage/qx_fileimage.S)
file(WRITE ${QX_FILEIMAGE_ASM}.in
"/* The engine's file image as read-only bytes (made by qx_makefileimage). */
    .section .rodata.qx_fileimage,\"a\"
    .balign 16
    .globl qx_fileimage_start
    .globl qx_fileimage_end
qx_fileimage_start:
    .incbin \"@QX_FILEIMAGE@\"
qx_fileimage_end:
    .section .note.GNU-stack,\"\",@progbits
")
configure_file(${QX_FILEIMAGE_ASM}.in ${QX_FILEIMAGE_ASM} @ONLY)
set_source_files_properties(${QX_FILEIMAGE_ASM} PROPERTIES OBJECT_DEPENDS ${QX_FILEIMAGE})
add_library(qx_fileimage STATIC ${QX_FILEIMAGE_ASM} ${QX_FILEIMAGE})
set_target_properties(qx_fileimage PROPERTIES LINKER_LANGUAGE C)
# Everything that links the game (the program and the test suites) carries
# the image; the host tools link the engine alone.
target_link_libraries(zerlan_game ${QX_zerlan_game_KIND} qx_fileimage)
