#pragma once

#include <QString>

#include "platform/sql/SqlConnection.h"

/// The ODBC connection string for SQL Server through FreeTDS. Every value is wrapped in braces with
/// "}" doubled, so no value can end its field and add an option of its own.
QString OdbcConnectionString(const TSQLConnectionSettings& settings);

/// The value of a "name=value" parameter line (name compared without case), or `fallback`.
QString ParamValue(const QStringList& params, const QString& name, const QString& fallback = QString());
