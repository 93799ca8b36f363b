#pragma once

#include <QObject>
#include <QString>
#include <gtest/gtest.h>

// A control of a window, found by its object name (a window keeps its controls private).
template <class T> T* controllo(const QObject& finestra, const char* nome) {
    T* c = finestra.findChild<T*>(QString::fromLatin1(nome));
    EXPECT_NE(c, nullptr) << nome;
    return c;
}
