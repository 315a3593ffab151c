#pragma once
// A desk home in a temporary folder, laid out by the same code as `oravik --init-home`, with helpers to
// change the settings file and fill the database.

#include "common/AppHome.h"
#include "desk/board/SignInRecord.h"
#include "tests/support/Waits.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <vector>

class TestHome {
public:
    TestHome();

    const QString& dir() const { return dir_; }
    AppHome home() const { return AppHome(dir_); }
    QString iniPath() const;

    void set(const QString& section, const QString& key, const QString& value);
    // The key's value, or "<none>" when it is missing.
    QString get(const QString& section, const QString& key) const;
    QByteArray iniBytes() const;

    // Runs statements on the home's database (through its own connection); fails the test on an error.
    void sql(const QStringList& statements);
    // Stores swipes as the desk does, through its swipe store on the home's database; fails the test
    // when one is refused.
    void swipes(const std::vector<SignInRecord>& rows);

private:
    QTemporaryDir tmp_;
    QString dir_;
};
