# Precompiled headers: the Qt, GoogleTest and standard headers that nearly
# every source of a kind includes, parsed once per kind instead of once per
# source. A kind is a set of targets whose compile flags and definitions agree
# for these headers: one target of the kind builds the header, the others
# reuse it. GCC rejects a header built with other flags and falls back to
# parsing; -Winvalid-pch says so, and with -Werror a target added to the
# wrong kind fails to build instead of building slowly.
# Clang refuses any difference in definitions, so there (the fuzzing build)
# each source parses its headers as before.
set(STOLVEX_PCH OFF)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(STOLVEX_PCH ON)
  add_compile_options(-Winvalid-pch)
endif()

set(STOLVEX_PCH_STD
  <algorithm> <atomic> <chrono> <cstdint> <cstring> <exception> <functional> <map> <memory> <mutex>
  <stdexcept> <string> <thread> <utility> <vector>)
set(STOLVEX_PCH_QT_CORE
  <QCoreApplication> <QDateTime> <QDir> <QFile> <QMap> <QMetaType> <QObject> <QPointer> <QString>
  <QStringList> <QThread> <QTimer>)
set(STOLVEX_PCH_QT_WIDGETS
  <QApplication> <QDialog> <QHBoxLayout> <QLabel> <QLineEdit> <QPainter> <QPixmap> <QPushButton>
  <QStackedWidget> <QStandardItemModel> <QVBoxLayout> <QWidget>)
set(STOLVEX_PCH_TEST <gtest/gtest.h>)
set(STOLVEX_PCH_QT_TEST <QElapsedTimer> <QSignalSpy> <QTemporaryDir> <QTest>)

# The kinds: name, then the header lists it precompiles.
set(STOLVEX_PCH_KIND_qt_library STOLVEX_PCH_STD STOLVEX_PCH_QT_CORE STOLVEX_PCH_QT_WIDGETS)
set(STOLVEX_PCH_KIND_qt_core_library STOLVEX_PCH_STD STOLVEX_PCH_QT_CORE)
set(STOLVEX_PCH_KIND_qt_test STOLVEX_PCH_STD STOLVEX_PCH_TEST STOLVEX_PCH_QT_CORE STOLVEX_PCH_QT_WIDGETS
  STOLVEX_PCH_QT_TEST)
set(STOLVEX_PCH_KIND_qt_program_test STOLVEX_PCH_STD STOLVEX_PCH_TEST STOLVEX_PCH_QT_CORE
  STOLVEX_PCH_QT_WIDGETS)
set(STOLVEX_PCH_KIND_qt_core_test STOLVEX_PCH_STD STOLVEX_PCH_TEST STOLVEX_PCH_QT_CORE STOLVEX_PCH_QT_TEST)
set(STOLVEX_PCH_KIND_test STOLVEX_PCH_STD STOLVEX_PCH_TEST)

# stolvex_precompile(<target> <kind>): the first target of a kind builds its
# header, the later ones reuse it.
function(stolvex_precompile target kind)
  if(NOT STOLVEX_PCH)
    return()
  endif()
  if(NOT DEFINED STOLVEX_PCH_KIND_${kind})
    message(FATAL_ERROR "stolvex_precompile: no header kind ${kind}")
  endif()
  get_property(owner GLOBAL PROPERTY STOLVEX_PCH_OWNER_${kind})
  if(owner)
    target_precompile_headers(${target} REUSE_FROM ${owner})
  else()
    set(headers)
    foreach(list IN LISTS STOLVEX_PCH_KIND_${kind})
      list(APPEND headers ${${list}})
    endforeach()
    target_precompile_headers(${target} PRIVATE ${headers})
    set_property(GLOBAL PROPERTY STOLVEX_PCH_OWNER_${kind} ${target})
  endif()
endfunction()
