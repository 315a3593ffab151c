#pragma once
// The lines of the two send-log panes: one per attempt, laid out in CP936 bytes so the columns line up
// in a fixed-width font.
//   "发送到：" name(10) ' ' address(24, or the mobile in 14) ' ' subject(24) ' ' yyyy.mm.dd hh:mm:ss ' ' 成功|失败
// Each value is trimmed, cut to its width and padded with blanks on the left. A cut never splits a
// Chinese character: the half is dropped and a blank keeps the width.

#include <QDateTime>
#include <QString>

class Dataset;

namespace reports {

struct SendLogEntry {
    QString Rec_Man;
    QString address; // Rec_Mail, or Mobile for the SMS log
    QString Subject;
    QDateTime Send_Time;
    QString Send_Flag;
};

enum class SendLog { Mail, Sms };

QString sendLogLine(SendLog log, const SendLogEntry& e);

// The line of the dataset's current row (MH_SendMail or MH_SmsRecord fields).
QString sendLogLine(SendLog log, const Dataset& ds);

} // namespace reports
