#pragma once

#include <QString>
#include <QStringList>

/// Where a sound named without a directory is looked for.
namespace soundlookup {

/// The directories searched, in order: the working directory, the program's directory, and the
/// program's installed data directory.
QStringList searchDirectories();

/// The path of the first regular file called `name`, compared case-insensitively, in the first
/// directory of `directories` that has one; "" when none has. A name with a directory part is
/// never looked up.
QString find(const QString &name, const QStringList &directories);

} // namespace soundlookup
