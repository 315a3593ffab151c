#include "personnel/exchange/TDataFun.h"

QStringList TDataFun::SplitText(const QString& text, QChar separator) {
    QStringList parts = text.split(separator);
    // split gives one part more than there are separators; a text that is empty or ends in the
    // separator has that last part empty, and it is not one.
    if (text.isEmpty() || text.endsWith(separator)) parts.removeLast();
    return parts;
}
