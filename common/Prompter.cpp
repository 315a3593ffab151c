/*
 * ScriptedPrompter records each message and question as an Entry, in call order, and answers
 * questions from the front of its queue, so a test can script the answers and then check texts()
 * or entries.
 */
#include "common/Prompter.h"

void ScriptedPrompter::message(const QString& text, const QString& title, Icon icon) {
    entries.push_back(Entry{text, title, false, icon, Buttons::Ok, std::nullopt});
}

Prompter::Answer ScriptedPrompter::ask(const QString& text, const QString& title, Buttons buttons,
                                       Icon icon, std::optional<Answer> defaultAnswer) {
    entries.push_back(Entry{text, title, true, icon, buttons, defaultAnswer});
    if (answers.empty()) {
        // As if the box were closed: the negative answer of its buttons.
        switch (buttons) {
        case Buttons::Ok:
            return Answer::Ok;
        case Buttons::OkCancel:
            return Answer::Cancel;
        case Buttons::YesNo:
            return Answer::No;
        }
        return Answer::No;
    }
    // Each queued answer is used once, whatever the buttons: a Yes queued for an OK/Cancel
    // question comes back as Yes.
    const Answer a = answers.front();
    answers.pop_front();
    return a;
}

QStringList ScriptedPrompter::texts() const {
    QStringList out;
    for (const Entry& e : entries)
        out << e.text;
    return out;
}
