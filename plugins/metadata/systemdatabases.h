#pragma once

#include <QString>
#include <QStringList>

namespace vesmira::metadata {

// The folder names of a system on the database and thumbnail servers, in the
// order they are tried; the first is the name of the system's metadata
// database files. Looked up by the exact (lower-case) system id of the core
// table; an unknown id gives an empty list.
QStringList systemDatabaseNames(const QString& systemId);

// The first of systemDatabaseNames(), or "" when the system has none.
QString databaseName(const QString& systemId);

} // namespace vesmira::metadata
