# Precompiled headers. Most of the build's time goes into parsing the same Qt
# and standard headers in every file, so each family of targets that compiles
# with the same flags and Qt modules precompiles them once: the family's first
# target hosts the headers and the others reuse them.
#
#   tarvel_precompile_headers(<target> <family>)
#
# Families: core (QtCore only), link (QtCore, Network, SerialPort), ui (widget
# libraries), tests_displayfree and tests_widgets (the test programs, which
# are compiled with their own options). A family's members must agree on the
# macros that the headers test (QT_*_LIB, QT_NO_CAST_*); GCC's -Winvalid-pch,
# an error under TARVEL_WERROR, says when they do not.

option(TARVEL_PRECOMPILE_HEADERS "Precompile the Qt and standard headers most files include" ON)

set(tarvel_pch_headers_core
    <algorithm> <array> <chrono> <cstddef> <cstdint> <cstring> <functional> <limits> <memory>
    <optional> <string_view> <utility> <vector>
    <QByteArray> <QByteArrayView> <QCoreApplication> <QDateTime> <QDir> <QFile> <QFileInfo> <QList>
    <QObject> <QPointer> <QString> <QStringList> <QStringView> <QTimer> <pugixml.hpp>)
set(tarvel_pch_headers_link ${tarvel_pch_headers_core} <QTcpSocket> <QSerialPort>)
set(tarvel_pch_headers_ui
    ${tarvel_pch_headers_core} <QAction> <QApplication> <QCheckBox> <QComboBox> <QDialog>
    <QHBoxLayout> <QKeyEvent> <QLabel> <QLineEdit> <QMenu> <QMouseEvent> <QPainter> <QPushButton>
    <QScreen> <QVBoxLayout> <QWidget>)
set(tarvel_pch_headers_tests_displayfree
    ${tarvel_pch_headers_link} <QSignalSpy> <QTemporaryDir> <QTcpServer> <QTest>)
set(tarvel_pch_headers_tests_widgets
    ${tarvel_pch_headers_ui} <QMenuBar> <QSignalSpy> <QTemporaryDir> <QTcpServer> <QTcpSocket>
    <QTest>)

function(tarvel_precompile_headers target family)
  if(NOT TARVEL_PRECOMPILE_HEADERS)
    return()
  endif()
  if(NOT DEFINED tarvel_pch_headers_${family})
    message(FATAL_ERROR "tarvel_precompile_headers: no header family '${family}'")
  endif()
  get_property(host GLOBAL PROPERTY TARVEL_PCH_HOST_${family})
  if(host)
    target_precompile_headers(${target} REUSE_FROM ${host})
  else()
    target_precompile_headers(${target} PRIVATE ${tarvel_pch_headers_${family}})
    set_property(GLOBAL PROPERTY TARVEL_PCH_HOST_${family} ${target})
  endif()
endfunction()
