#pragma once

#include <QObject>
#include <QString>
#include <QWidget>
#include <QtGlobal>

/// The widget of type T called `name` below `root`. A missing one ends the test program, naming
/// it: a renamed control must fail loudly, not turn a check into a null dereference.
template<typename T = QWidget>
T *findWidget(const QObject &root, const QString &name)
{
    T *widget = root.findChild<T *>(name);
    if (!widget)
        qFatal("no widget called %s", qPrintable(name));
    return widget;
}
