#pragma once
// A new employee code or card number for the employee list's current row. A new code is written to the
// register only. A new card number is written to the register row, carried into the six attendance
// tables that store card numbers and logged in MH_ChangeCardRec, all in one transaction: when any step
// fails, nothing has changed and the failure is reported.

#include <QString>
#include <functional>

class Clock;
class EmployeeRegister;
class Prompter;

class CardChanges {
public:
    // Refused: a message was shown, the overlay stays open with the focus in its box.
    // Unchanged: the new value equals the old one; nothing happens and the overlay stays open.
    // Declined: Cancel on the question; the overlay stays open.
    // Changed / Failed: reported; the overlay closes.
    enum class Outcome { Refused, Unchanged, Declined, Changed, Failed };

    CardChanges(EmployeeRegister& reg, Prompter& prompter, Clock& clock);

    // The overlay's progress label: a text while a table is being changed, an empty text to hide it.
    std::function<void(const QString& text)> progress;

    Outcome changeCode(const QString& boxText);
    Outcome changeCard(const QString& boxText);

    // The attendance tables that take a card change, in the order they are changed, with their card
    // column and the progress text shown while each is changed.
    struct CardTable {
        const char* table;
        const char* column;
        const char* progress;
    };
    static const CardTable* cardTables(int* count);

private:
    void show(const QString& text) {
        if (progress) progress(text);
    }

    EmployeeRegister& reg_;
    Prompter& prompter_;
    Clock& clock_;
};
