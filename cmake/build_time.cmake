# Compile time. Nearly every file pulls in the standard library, Qt or
# GoogleTest, and with the sanitizers and debug information their headers cost
# more than most files' own code; CI builds the whole tree cold on two cores.
# So, for every target of the tree, applied here once after all folders are
# read (a new folder or file needs nothing of its own):
#
# Unity batches, for the test programs: the GoogleTest programs (a test
# folder's files, linked into one program already) and the window test
# programs (tests/*/ui, one per folder, made by td_add_folder_qtests: each test
# source and tool is compiled through a file of its own that renames its main,
# and those files share the batches; the generated main that picks the test
# stays out). Their files are compiled eight to a batch, so the headers are
# read and their templates instantiated once per batch instead of once per
# file. A batch sees the names of all its files, and what each of them brings
# in at file level (a using-declaration or using-directive, a macro): when a
# new file clashes with a neighbour (both define one name in their anonymous
# namespaces, or a name of one hides a name another calls), the compiler stops
# at the batch with "redefinition of" or "is ambiguous". Move a fixture or
# helper two files repeat into the folder's support header (for the window
# tests of app/ui, dialog_test_support.h has the private folder, the recording
# user interface and progress window), or give the name a spelling of its own
# that says what it makes; where neither is wanted, keep the file out of the
# batches in its folder's CMakeLists.txt:
#   set_source_files_properties(foo_test.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
# (for a window test, the file to name is its renaming file,
# ${CMAKE_CURRENT_BINARY_DIR}/<program>_entries/foo_test.cpp).
# One clash does not stop the compiler: a file-level function of one file with
# other parameters than a function of the same name another file calls
# unqualified joins its overloads, and may be the better match. So a new
# file-level helper gets a name no neighbour uses; in doubt, build the program
# with -DTD_UNITY=OFF too and compare the results test by test.
# Names that clash across batches are still found: the batches are separate
# objects, and scripts/check-odr.sh compares them. The libraries under src/
# and the simulator compile file by file: their files keep file-local names of
# one spelling by design (each adapter family its own kPasswordByte).
# -DTD_UNITY=OFF compiles the test programs file by file too (to find a
# missing include, say).
#
# Precompiled headers. One per kind of target, built once per tree and reused
# by every target of its kind (REUSE_FROM), since its flags must match theirs:
# Qt windows and their tests, GoogleTest programs, the rest. Which kinds get
# one is a cache list (TD_PCH_KINDS), set by measurement per compiler: with
# GCC, loading a precompiled header of the standard library alone, made with
# the sanitizers and -g, costs about what parsing it does, so GCC trees
# precompile only the Qt and GoogleTest headers; Clang reads from one only
# what a file uses, so Clang trees (the sanitizer tree of ./test.sh and the
# fuzz tree) precompile the standard library too.
#
# The compiler. ./test.sh builds its sanitizer tree with Clang: it compiles
# these files in about 60 % of GCC's time. The program's Release tree
# (./run.sh) is GCC's, so the sources under src/ must build without a warning
# under both.

option(TD_UNITY "Compile the test programs' files in unity batches" ON)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(td_pch_default qt gtest)
else()
  set(td_pch_default qt gtest std)
endif()
set(TD_PCH_KINDS "${td_pch_default}" CACHE STRING "Kinds of targets given a precompiled header (qt gtest std)")

set(TD_PCH_STD
  <algorithm> <array> <chrono> <cstddef> <cstdint> <cstring> <functional>
  <map> <memory> <optional> <span> <string> <string_view> <utility> <vector>)
set(TD_PCH_QT
  ${TD_PCH_STD}
  <QApplication> <QCheckBox> <QComboBox> <QDialog> <QHBoxLayout> <QLabel>
  <QLineEdit> <QPushButton> <QSpinBox> <QString> <QTimer> <QVBoxLayout> <QWidget>)
set(TD_PCH_GTEST ${TD_PCH_STD} <gtest/gtest.h> <gmock/gmock.h>)

# Every target defined in dir and below it.
function(td_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    td_targets_below(${sub} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Whether target links library, itself or through its libraries.
function(td_links target library out)
  set(seen "")
  set(queue ${target})
  set(found OFF)
  while(queue AND NOT found)
    list(POP_FRONT queue item)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    if(item STREQUAL library)
      set(found ON)
    elseif(TARGET ${item} AND NOT item IN_LIST seen)
      list(APPEND seen ${item})
      get_target_property(type ${item} TYPE)
      if(NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(libs ${item} LINK_LIBRARIES)
        if(libs)
          list(APPEND queue ${libs})
        endif()
      endif()
      get_target_property(libs ${item} INTERFACE_LINK_LIBRARIES)
      if(libs)
        list(APPEND queue ${libs})
      endif()
    endif()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The target holding the precompiled header of a kind, made on first use.
function(td_pch_holder kind out)
  set(holder td_pch_${kind})
  if(NOT TARGET ${holder})
    set(source ${PROJECT_BINARY_DIR}/td_pch_holder.cpp)
    if(NOT EXISTS ${source})
      file(WRITE ${source} "// Compiled only to make the precompiled headers that other targets reuse.\n")
    endif()
    add_library(${holder} OBJECT EXCLUDE_FROM_ALL ${source})
    set_target_properties(${holder} PROPERTIES AUTOMOC OFF)
    if(CCACHE_PROGRAM AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      # Without it ccache cannot cache the files that use a Clang one.
      target_compile_options(${holder} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
    endif()
    if(kind STREQUAL "qt")
      target_link_libraries(${holder} PRIVATE Qt6::Widgets)
      target_precompile_headers(${holder} PRIVATE ${TD_PCH_QT})
    elseif(kind STREQUAL "gtest")
      target_link_libraries(${holder} PRIVATE GTest::gtest GTest::gmock)
      target_precompile_headers(${holder} PRIVATE ${TD_PCH_GTEST})
    else()
      target_precompile_headers(${holder} PRIVATE ${TD_PCH_STD})
    endif()
  endif()
  set(${out} ${holder} PARENT_SCOPE)
endfunction()

# moc through cmake/moc.in, which leaves out the compiler's own include
# directories (see there why its output stays the same).
function(td_moc_wrapper out)
  set(${out} "" PARENT_SCOPE)
  if(NOT TARGET Qt6::moc)
    return()
  endif()
  get_target_property(TD_MOC_REAL Qt6::moc LOCATION)
  # Qt's own directories stay even where the compiler searches them anyway
  # (Qt installed under /usr/include itself, say).
  set(qt_dirs "")
  foreach(module IN ITEMS Core Gui Widgets PrintSupport Test)
    if(TARGET Qt6::${module})
      get_target_property(dirs Qt6::${module} INTERFACE_INCLUDE_DIRECTORIES)
      list(APPEND qt_dirs ${dirs})
    endif()
  endforeach()
  set(TD_MOC_SKIP "")
  foreach(dir IN LISTS CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
    if(NOT dir IN_LIST qt_dirs)
      string(APPEND TD_MOC_SKIP " '${dir}'")
    endif()
  endforeach()
  set(wrapper ${PROJECT_BINARY_DIR}/td_moc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/moc.in ${wrapper} @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(${out} ${wrapper} PARENT_SCOPE)
endfunction()

function(td_speed_up_compilation)
  td_moc_wrapper(TD_MOC)
  td_targets_below(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY|SHARED_LIBRARY)$" OR target MATCHES "^td_pch_")
      continue()
    endif()
    td_links(${target} Qt6::Core qt)
    if(NOT qt)
      # moc has nothing to do there, and its step would wait for the libraries.
      set_property(TARGET ${target} PROPERTY AUTOMOC OFF)
    elseif(TD_MOC)
      set_property(TARGET ${target} PROPERTY AUTOMOC_EXECUTABLE ${TD_MOC})
    endif()
    get_target_property(libs ${target} LINK_LIBRARIES)
    td_links(${target} Qt6::Widgets widgets)
    if(widgets)
      set(kind qt)
      if(TD_UNITY AND libs MATCHES "Qt6::Test")
        set_property(TARGET ${target} PROPERTY UNITY_BUILD ON)
      endif()
    elseif(libs MATCHES "GTest::")
      set(kind gtest)
      if(TD_UNITY)
        set_property(TARGET ${target} PROPERTY UNITY_BUILD ON)
      endif()
    else()
      set(kind std)
    endif()
    if(kind IN_LIST TD_PCH_KINDS)
      td_pch_holder(${kind} holder)
      target_precompile_headers(${target} REUSE_FROM ${holder})
      if(CCACHE_PROGRAM AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # GCC's preprocessor then names the precompiled header instead of
        # expanding it, so ccache hashes the header once, not its text per file.
        target_compile_options(${target} PRIVATE -fpch-preprocess)
      endif()
    endif()
  endforeach()
endfunction()
