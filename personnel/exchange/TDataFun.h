#pragma once
// The splitter of a text at a separator, as the exchange files are read.

#include <QString>
#include <QStringList>

class TDataFun {
public:
    // The parts between separators. An empty text gives no part; a trailing separator gives no empty
    // last part ("a,b," is a and b); ",a" is an empty part and a; "a,,b" is a, an empty part and b.
    static QStringList SplitText(const QString& text, QChar separator);
};
