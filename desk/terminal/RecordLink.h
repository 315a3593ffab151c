#pragma once
// The NV820 terminal as the record download and the clock check use it: its stored swipes and its
// clock. TervoxRecordLink calls the terminal library on its one port; tests put it over the simulated
// terminal on a pseudo-terminal.

#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>

namespace terminal {

struct StoredSwipe {
    std::uint32_t card = 0; // 0: past the last stored record
    QDateTime at;           // to the minute
};

constexpr int kPageSize = 6;
using RecordPage = std::array<StoredSwipe, kPageSize>;

class RecordLink {
public:
    virtual ~RecordLink() = default;
    // The library's results: 1 success, anything else a failure.
    virtual int openPort(const QString& path) = 0;
    virtual int closePort() = 0;
    virtual int recordCount(int address, int& count) = 0;
    // Records k..k+5 (numbered from 1); slots past the last record have card 0.
    virtual int records(int address, int k, RecordPage& page) = 0;
    virtual int deleteRecords(int address) = 0;
    virtual int dateTime(int address, QDateTime& at) = 0;
    virtual int setDateTime(int address, const QDateTime& at) = 0;
};

class TervoxRecordLink : public RecordLink {
public:
    int openPort(const QString& path) override;
    int closePort() override;
    int recordCount(int address, int& count) override;
    int records(int address, int k, RecordPage& page) override;
    int deleteRecords(int address) override;
    int dateTime(int address, QDateTime& at) override;
    int setDateTime(int address, const QDateTime& at) override;
};

// The library's date-times: days since 1899-12-30, the time of day as the fraction.
double toDayCount(const QDateTime& dt);
QDateTime fromDayCount(double days);

} // namespace terminal
