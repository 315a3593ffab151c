/*
 * Lays out a desk home folder step by step: the home itself, the ini file with default settings,
 * the data-link file, the database folder and a new database, then the other working folders. A
 * step whose target already exists is skipped, so a second run on a partly built home only fills
 * the gaps. Each item made is added to the report's created list. The first failure sets ok to
 * false, writes an error text and returns at once, and what was already made stays in place.
 */
#include "desk/app/HomeLayout.h"

#include "common/AppHome.h"
#include "desk/db/Database.h"
#include "desk/settings/SettingsKeys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace home {

namespace {

// An existing folder passes at once. A file or other non-folder at the path, or a failing mkpath,
// fails the report. Only the folder itself is restricted and listed, not any parent folders mkpath
// made along the way.
bool makeDir(const QString& path, InitReport& r) {
    if (QFileInfo(path).isDir()) return true;
    if (QFileInfo::exists(path) || !QDir().mkpath(path)) {
        r.ok = false;
        r.error = QStringLiteral("cannot create the folder %1").arg(path);
        return false;
    }
    // The home holds the mail password and the database: its folders are the owner's alone.
    ::chmod(QFile::encodeName(path).constData(), 0700);
    r.created << path;
    return true;
}

} // namespace

InitReport initHome(const QString& dir) {
    InitReport r;
    const AppHome home(QFileInfo(dir).absoluteFilePath());
    if (!makeDir(home.dir(), r)) return r;

    if (!QFileInfo::exists(home.iniPath())) {
        // Oravik.ini holds the mail password: readable by the owner only, whatever the umask.
        const QByteArray text = settings::defaultIniText().toUtf8();
        const int fd = ::open(QFile::encodeName(home.iniPath()).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        bool written = fd >= 0 && ::fchmod(fd, 0600) == 0 &&
                       ::write(fd, text.constData(), size_t(text.size())) == text.size() && ::fsync(fd) == 0;
        // The && chain stops at the first call that fails, so errno taken here belongs to that
        // call, before close can change it.
        const int err = errno;
        if (fd >= 0) ::close(fd);
        if (!written) {
            r.ok = false;
            r.error = QStringLiteral("cannot write %1: %2")
                          .arg(home.iniPath(), QString::fromLocal8Bit(strerror(err)));
            return r;
        }
        r.created << home.iniPath();
    }

    if (!QFileInfo::exists(home.udlPath())) {
        if (!Database::writeDataLink(home.udlPath())) {
            r.ok = false;
            r.error = QStringLiteral("cannot write %1").arg(home.udlPath());
            return r;
        }
        r.created << home.udlPath();
    }

    if (!makeDir(home.mdbDir(), r)) return r;
    if (!QFileInfo::exists(home.databasePath())) {
        QString error;
        if (!Database::createFile(home.databasePath(), &error)) {
            r.ok = false;
            r.error = QStringLiteral("cannot create %1: %2").arg(home.databasePath(), error);
            return r;
        }
        r.created << home.databasePath();
    }

    for (const QString& folder :
         {home.addShiftDir(), home.empSoundDir(), home.downDataDir(), home.videoDir(), home.backupDir()})
        if (!makeDir(folder, r)) return r;
    return r;
}

} // namespace home
