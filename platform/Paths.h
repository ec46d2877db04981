#pragma once
// Program data paths are written Windows-style ("SYSTEM\prgdef.ini") and
// resolved case-insensitively with '\' as separator.
#include <QString>

namespace plat {

// The program's folder (the running executable's folder) with a trailing '/'.
QString AppPath();
// Tests point the program folder elsewhere.
void SetAppPath(const QString& folder);

// Maps '\' to '/', then matches each component case-insensitively against
// what exists on disk. Components that do not exist keep the case given, so a
// file about to be created takes the case of an existing match, else the case
// given. Relative paths are taken against the current folder.
QString ResolvePath(const QString& path);

// AppPath() + resolved relative Windows-style path ("SYSTEM\prgdef.ini").
QString ProgramFile(const QString& relativeWindowsPath);

}  // namespace plat
