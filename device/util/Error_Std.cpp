/*
 * Joins a message with its unit and function lines, separated by bare CR characters.
 */
#include "device/util/Error_Std.h"

void FormatStdError(const QString& Msg, const QString& UnitName, const QString& FunctionName, QString& Text) {
  const QChar cr(u'\r');
  Text = Msg + cr + cr + "Unit: " + UnitName + cr + "Function: " + FunctionName;
}
