#pragma once
// The console over the simulated terminal on a real pseudo-terminal, with a scripted prompter, a fixed
// clock and a settings file in a temporary folder.

#include "tools/nv820-sim/Nv820Simulator.h"
#include "common/Clock.h"
#include "common/Prompter.h"
#include "console/Nv820Console.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

class ConsoleTest : public ::testing::Test {
protected:
    explicit ConsoleTest(nv820::Options options = {}) : sim(options) {}
    void SetUp() override {
        ASSERT_TRUE(sim.start());
        ASSERT_EQ(console.openPort(QString::fromStdString(sim.devicePath())), 1);
        console.clearLog();
        sim.clearRequests();
    }
    void TearDown() override {
        console.closeWindow();
        sim.stop();
    }
    // Codes of the requests the terminal received, in order.
    std::vector<int> codes() const {
        std::vector<int> out;
        for (const auto& r : sim.requests())
            out.push_back(r[4]);
        return out;
    }

    QTemporaryDir dir;
    QString ini = dir.filePath(QStringLiteral("Oravik.ini"));
    nv820::Nv820Simulator sim;
    ScriptedPrompter prompter;
    FixedClock clock{QDateTime(QDate(2026, 3, 8), QTime(9, 30, 15))};
    console::Nv820Console console{prompter, clock, ini};
};
