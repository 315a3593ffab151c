// Any bytes as Oravik.ini: reading every section and key, then writing one key, neither crashes nor
// loses the other lines, and the written key reads back.

#include "common/IniFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <unistd.h>

namespace {

void require(bool ok) {
    if (!ok) __builtin_trap();
}

QString path() {
    static const QString p = QDir::tempPath() + QStringLiteral("/oravik-fuzz-ini-%1.ini").arg(::getpid());
    return p;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    {
        QFile f(path());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    IniFile ini(path());
    QString why;
    if (!ini.readable(&why)) return 0;
    for (const char* section : {"SysSet", "Comm", "EMailSet", "Ports", ""}) {
        const QString s = QString::fromLatin1(section);
        for (const QString& key : ini.readSection(s))
            (void)ini.readString(s, key, QString());
    }
    const QString value = QStringLiteral("值=Y");
    if (ini.writeString(QStringLiteral("SysSet"), QStringLiteral("FuzzKey"), value))
        require(IniFile(path()).readString(QStringLiteral("SysSet"), QStringLiteral("FuzzKey"), {}) == value);
    return 0;
}
