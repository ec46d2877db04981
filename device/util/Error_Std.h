#pragma once
// The layout of a conversion error text.
#include <QString>

// Text := Msg, an empty line, "Unit: " UnitName, "Function: " FunctionName;
// the lines are broken by CR alone.
void FormatStdError(const QString& Msg, const QString& UnitName, const QString& FunctionName, QString& Text);
