#include "window/AccessibleForm.h"

#include "window/Form1.h"

namespace {

QAccessibleInterface *accessibleForm(const QString &className, QObject *object)
{
    if (className == QLatin1String(Form1::staticMetaObject.className()))
        return new AccessibleForm(static_cast<Form1 *>(object));
    return nullptr;
}

} // namespace

// Qt describes a top-level QWidget as a client area (a "filler" on Linux): screen readers find
// no frame above the controls, and Orca's command that reads the title bar says nothing. As a
// frame it has what a QMainWindow has: its title as its name, read by that command and by
// "where am I". Its states (active, movable) and its window events are Qt's as before.
AccessibleForm::AccessibleForm(Form1 *window)
    : QAccessibleWidget(window, QAccessible::Window)
{ }

void AccessibleForm::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(accessibleForm);
        return true;
    }();
    Q_UNUSED(installed);
}
