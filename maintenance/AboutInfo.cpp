/*
 * Fills the about box's five supplier texts from the [About_Info] keys of the settings file, each
 * key falling back to its built-in text.
 */
#include "maintenance/AboutInfo.h"

#include "common/IniFile.h"
#include "desk/settings/SettingsKeys.h"

namespace maintenance {

namespace {
// Every read passes the key's built-in text as the default.
QString readKey(const IniFile& ini, const settings::Key& k) {
    return ini.readString(k.sectionName(), k.keyName(), k.defaultValue());
}
} // namespace

AboutInfo builtInAbout() {
    using namespace settings::About_Info;
    return {Apellation.defaultValue(), Telephone.defaultValue(), WebSite.defaultValue(), Fax.defaultValue(),
            EMail.defaultValue()};
}

AboutInfo readAbout(const IniFile& ini) {
    using namespace settings::About_Info;
    if (!ini.exists()) return builtInAbout();
    AboutInfo a;
    a.company = readKey(ini, Apellation);
    a.telephone = readKey(ini, Telephone);
    a.website = readKey(ini, WebSite);
    a.hotline = readKey(ini, Fax);
    a.email = readKey(ini, EMail);
    return a;
}

} // namespace maintenance
