/*
 * Builds one send-log line, either from a filled SendLogEntry or from the current row of a log
 * dataset.
 */
#include "reports/SendLogLines.h"

#include "common/GbText.h"
#include "desk/db/Dataset.h"
#include "desk/db/Sql.h"

namespace reports {

QString sendLogLine(SendLog log, const SendLogEntry& e) {
    // Only a trimmed "Y", in either case, counts as sent; an empty, null or other flag gives 失败.
    const bool sent = e.Send_Flag.trimmed().toUpper() == QLatin1String("Y");
    // The address column is 24 wide for mail and 14 for a mobile.
    return QStringLiteral("发送到：") + gb::rightAlign(e.Rec_Man.trimmed(), 10) + u' ' +
           gb::rightAlign(e.address.trimmed(), log == SendLog::Mail ? 24 : 14) + u' ' +
           gb::rightAlign(e.Subject.trimmed(), 24) + u' ' +
           e.Send_Time.toString(QStringLiteral("yyyy.MM.dd HH:mm:ss")) + u' ' +
           (sent ? QStringLiteral("成功") : QStringLiteral("失败"));
}

QString sendLogLine(SendLog log, const Dataset& ds) {
    const auto text = [&ds](const char* field) {
        const QVariant v = ds.fieldByName(QLatin1String(field));
        // A null field becomes an empty string rather than a text that depends on its type.
        return v.isNull() ? QString() : v.toString();
    };
    SendLogEntry e;
    e.Rec_Man = text("Rec_Man");
    e.address = text(log == SendLog::Mail ? "Rec_Mail" : "Mobile");
    e.Subject = text("Subject");
    const QVariant when = ds.fieldByName(QStringLiteral("Send_Time"));
    // A native date-time value is used as it is; any other value is read as stored text through
    // sql::parseStored.
    e.Send_Time = when.typeId() == QMetaType::QDateTime ? when.toDateTime() : sql::parseStored(when.toString());
    e.Send_Flag = text("Send_Flag");
    return sendLogLine(log, e);
}

} // namespace reports
