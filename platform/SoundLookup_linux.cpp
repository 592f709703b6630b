#include "platform/SoundLookup_linux.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <climits>
#include <string>

#include <unistd.h>

namespace soundlookup {

namespace {

// The directory that holds the running program, or "" when it cannot be told. The kernel's
// link, not Qt's application path: the lookup also runs where no application object exists.
std::string executableDirectory()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    const std::string file(path, std::size_t(length));
    const std::size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash == 0 ? 1 : slash);
}

} // namespace

QStringList searchDirectories()
{
    QStringList directories {QDir::currentPath()};
    // A path is bytes in the file system's encoding, whatever the locale says of text.
    const QString programDirectory = QFile::decodeName(executableDirectory().c_str());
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
