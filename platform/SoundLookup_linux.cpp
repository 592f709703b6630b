#include "platform/SoundLookup_linux.h"

#include "platform/Os.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace soundlookup {

QStringList searchDirectories()
{
    QStringList directories {QDir::currentPath()};
    // A path is bytes in the file system's encoding, whatever the locale says of text.
    const QString programDirectory = QFile::decodeName(os::executableDirectory().c_str());
    if (!programDirectory.isEmpty()) {
        directories << programDirectory;
        directories << QDir::cleanPath(
            programDirectory + u'/' + QStringLiteral(DICE_DATA_FROM_BIN));
    }
    return directories;
}

QString find(const QString &name, const QStringList &directories)
{
    if (name.isEmpty() || name.contains(u'/') || name == u"." || name == u"..")
        return {};
    for (const QString &directory : directories) {
        const QDir dir(directory);
        const QFileInfo exact(dir, name);
        if (exact.isFile())
            return exact.filePath();
        // Sound files copied from elsewhere often change case ("har233.wav"); take the first such
        // name in a fixed order, so the choice does not depend on the directory's layout.
        // Regular files only: reading a FIFO or a device of that name might never end.
        const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden, QDir::Name);
        for (const QString &entry : entries) {
            if (entry.compare(name, Qt::CaseInsensitive) == 0 && QFileInfo(dir, entry).isFile())
                return dir.filePath(entry);
        }
    }
    return {};
}

} // namespace soundlookup
