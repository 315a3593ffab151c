#pragma once
// The seam for the standard file dialogs, like the Prompter for message boxes: the windows ask for a
// file name through it, the running desk shows QFileDialog (common/ui), tests answer from a script.

#include <QString>
#include <deque>
#include <vector>

class FileDialogs {
public:
    struct Request {
        QString caption;
        QString dir;    // the starting folder or file
        QString filter; // e.g. "文本文件 (*.txt);;Excel 文件 (*.xls)"
    };
    // The chosen file, or an empty text when the operator cancelled. `selectedFilter`, when given, is
    // set to the filter the operator chose.
    struct Answer {
        QString file;
        QString selectedFilter;
    };

    virtual ~FileDialogs() = default;
    virtual QString getSaveFileName(const Request& request, QString* selectedFilter = nullptr) = 0;
    virtual QString getOpenFileName(const Request& request, QString* selectedFilter = nullptr) = 0;
};

// Answers from a queue and records what was asked. An empty queue answers as a cancelled dialog.
class ScriptedFileDialogs : public FileDialogs {
public:
    struct Asked {
        bool save = false;
        Request request;
    };
    QString getSaveFileName(const Request& request, QString* selectedFilter = nullptr) override;
    QString getOpenFileName(const Request& request, QString* selectedFilter = nullptr) override;

    void queue(const QString& file, const QString& selectedFilter = {}) {
        answers.push_back({file, selectedFilter});
    }

    std::deque<Answer> answers;
    std::vector<Asked> asked;

private:
    QString answer(bool save, const Request& request, QString* selectedFilter);
};
