#pragma once
// The supplier details of the about box: [About_Info] of Oravik.ini over built-in placeholders.

#include <QString>

class IniFile;

namespace maintenance {

struct AboutInfo {
    QString company;   // Company
    QString telephone; // Tel, "电话总机："
    QString website;   // WebSite
    QString hotline;   // Fax, "服务热线：" (kept under the key Fax)
    QString email;     // EMail
};

// The built-in texts.
AboutInfo builtInAbout();
// The five keys in the order Apellation, Telephone, WebSite, Fax, EMail, each over its built-in text;
// all built-in when the file is missing. A key present with no value gives an empty text.
AboutInfo readAbout(const IniFile& ini);

} // namespace maintenance
