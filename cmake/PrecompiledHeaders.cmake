# Every file of a target includes much the same Qt and standard headers; compiling them
# once per target instead of once per file is most of what a cold build saves. Each
# target gets the set its own link libraries allow, so that no layer sees a header of a
# layer above it (a QtCore-only library is never given QtWidgets).

set(NORVA_PCH_STANDARD
  <algorithm> <array> <cmath> <functional> <map> <memory> <optional> <set>
  <string> <utility> <vector>)
set(NORVA_PCH_CORE
  <QByteArray> <QByteArrayView> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash>
  <QList> <QObject> <QPointer> <QString> <QStringList> <QTimer> <QUrl> <QVariant>)
set(NORVA_PCH_GUI
  <QColor> <QFont> <QImage> <QPainter> <QRectF> <QTextCursor> <QTextDocument>)
set(NORVA_PCH_WIDGETS
  <QAction> <QApplication> <QCheckBox> <QDialog> <QHBoxLayout> <QLabel> <QLineEdit>
  <QMenu> <QPushButton> <QVBoxLayout> <QWidget>)

# The libraries TARGET links, directly or through the targets it links, into OUT.
function(norva_link_closure target out)
  set(seen ${${out}})
  get_target_property(type ${target} TYPE)
  set(links)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(direct ${target} LINK_LIBRARIES)
    if(direct)
      list(APPEND links ${direct})
    endif()
  endif()
  get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
  if(interface)
    list(APPEND links ${interface})
  endif()
  foreach(link IN LISTS links)
    if(link IN_LIST seen OR link MATCHES "^\\$<")
      continue()
    endif()
    list(APPEND seen ${link})
    if(TARGET ${link})
      norva_link_closure(${link} seen)
    endif()
  endforeach()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Gives every executable and library of FOLDER with more than one source its headers.
function(norva_precompile_folder folder)
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources count)
    if(count LESS 2)
      continue()
    endif()
    set(closure)
    norva_link_closure(${target} closure)
    if(NOT "Qt6::Core" IN_LIST closure)
      continue()
    endif()
    set(headers ${NORVA_PCH_STANDARD} ${NORVA_PCH_CORE})
    if("Qt6::Gui" IN_LIST closure)
      list(APPEND headers ${NORVA_PCH_GUI})
    endif()
    if("Qt6::Widgets" IN_LIST closure)
      list(APPEND headers ${NORVA_PCH_WIDGETS})
    endif()
    if("GTest::gtest" IN_LIST closure)
      list(APPEND headers <gtest/gtest.h>)
    endif()
    if("Qt6::Test" IN_LIST closure)
      list(APPEND headers <QTest>)
    endif()
    target_precompile_headers(${target} PRIVATE ${headers})
  endforeach()
endfunction()
