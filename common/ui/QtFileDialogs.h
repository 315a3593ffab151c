#pragma once
// The FileDialogs of the running desk: the standard QFileDialog, modal over the given parent.

#include "common/FileDialogs.h"

class QWidget;

class QtFileDialogs : public FileDialogs {
public:
    explicit QtFileDialogs(QWidget* parent = nullptr) : parent_(parent) {}

    QString getSaveFileName(const Request& request, QString* selectedFilter = nullptr) override;
    QString getOpenFileName(const Request& request, QString* selectedFilter = nullptr) override;

private:
    QWidget* parent_;
};
