// Any bytes as Oravikmdb.udl: finding the data source never crashes, and what it finds is a path.

#include "desk/db/Database.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const QString path = QDir::tempPath() + QStringLiteral("/oravik-fuzz-%1.udl").arg(::getpid());
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    QString error;
    const QString source = Database::dataSourceOf(path, QStringLiteral("/home/desk"), &error);
    if (!source.isEmpty() && source.contains(QChar(0))) __builtin_trap();
    return 0;
}
