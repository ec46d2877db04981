# Precompiled headers: the Qt and GoogleTest headers that nearly every source
# of a target includes are parsed once per target instead of once per file.
# Only toolkit and test-framework headers are precompiled, never the
# project's own, so a file still has to include what it uses from them to
# build with ZOLT_PCH off.

set(ZOLT_PCH_CORE
  <QByteArray> <QDateTime> <QDir> <QFile> <QObject> <QString> <QStringList> <QTimer>
  <algorithm> <cstdint> <functional> <memory> <optional> <vector>)
set(ZOLT_PCH_WIDGETS ${ZOLT_PCH_CORE}
  <QApplication> <QComboBox> <QDialog> <QGroupBox> <QLabel> <QLineEdit> <QListWidget>
  <QPlainTextEdit> <QPushButton> <QTableWidget> <QWidget>)

# zolt_precompile(<target> CORE|WIDGETS [GTEST])
function(zolt_precompile target kind)
  if(NOT TARGET ${target})
    return()
  endif()
  set(headers ${ZOLT_PCH_${kind}})
  if("GTEST" IN_LIST ARGN)
    list(PREPEND headers <gtest/gtest.h>)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
