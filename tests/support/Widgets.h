#pragma once
// Window tests reach controls by object name, so a control may move between pages without a test
// noticing. A missing control fails the test at once.

#include <QObject>
#include <QString>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

template <class T> T* child(const QObject* root, const char* name) {
    T* found = root ? root->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    if (!found) {
        // GoogleTest reports the exception as the test's failure and goes on with the next test.
        throw std::runtime_error(std::string("no control named ") + name);
    }
    return found;
}
