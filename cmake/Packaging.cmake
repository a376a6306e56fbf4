# The packages the laboratory receives, made by CPack from the install rules:
# eeg-lab-VERSION-win64.zip from the Windows build, eeg-lab-VERSION-Linux.tar.gz
# from a native one. Each holds bin/ (every program installed to the bin
# folder), stand-ins/ (the kit's stand-in library and companion, kept apart
# from the programs) and LAB-GUIDE.txt.

# The guide's text lives once, in docs/; the copy for Windows gets the line
# ends Windows editors expect.
if(WIN32)
  set(EEG_GUIDE_LINE_ENDS CRLF)
else()
  set(EEG_GUIDE_LINE_ENDS UNIX)
endif()
set(EEG_GUIDE ${CMAKE_BINARY_DIR}/LAB-GUIDE.txt)
configure_file(${PROJECT_SOURCE_DIR}/docs/LAB-GUIDE.txt ${EEG_GUIDE} @ONLY
               NEWLINE_STYLE ${EEG_GUIDE_LINE_ENDS})
install(FILES ${EEG_GUIDE} DESTINATION . COMPONENT ${EEG_KIT_COMPONENT} EXCLUDE_FROM_ALL)

set(CPACK_PACKAGE_NAME eeg-lab)
set(CPACK_PACKAGE_VENDOR "EEG laboratory")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "EEG recorder and analyser with stand-ins for trying them out")
if(WIN32)
  set(CPACK_SYSTEM_NAME win64)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_SYSTEM_NAME ${CMAKE_SYSTEM_NAME})
  set(CPACK_GENERATOR TGZ)
endif()
# The name also of the folder the archive unpacks into; kept apart, since
# include(CPack) leaves the source package's name in CPACK_PACKAGE_FILE_NAME.
set(EEG_PACKAGE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
set(CPACK_PACKAGE_FILE_NAME ${EEG_PACKAGE_NAME})
# The programs (the default component, which takes in every program a folder
# installs to bin/) and the kit, which a plain install leaves out.
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${CMAKE_BINARY_DIR};${PROJECT_NAME};${CMAKE_INSTALL_DEFAULT_COMPONENT_NAME};/"
    "${CMAKE_BINARY_DIR};${PROJECT_NAME};${EEG_KIT_COMPONENT};/")
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git" "/build/")
include(CPack)
