#include "window/TotalLabel.h"

#include <QAccessibleWidget>

namespace {

// A label's name changes with every frame, and Qt 6.4 tells such a change by the object alone,
// without the new text; Orca then has nothing to speak, and it speaks no label that does not
// have the focus anyway. A notification that shows is spoken whole, name and all, wherever the
// focus is.
class AccessibleTotal : public QAccessibleWidget
{
public:
    explicit AccessibleTotal(TotalLabel *total)
        : QAccessibleWidget(total, QAccessible::Notification)
    { }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<TotalLabel *>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *accessibleTotal(const QString &className, QObject *object)
{
    if (className == QLatin1String(TotalLabel::staticMetaObject.className()))
        return new AccessibleTotal(static_cast<TotalLabel *>(object));
    return nullptr;
}

} // namespace

// Made without a text: setting one tells assistive technologies, which would then describe the
// label as a plain QLabel, before this constructor has made it a TotalLabel.
TotalLabel::TotalLabel(QWidget *parent)
    : QLabel(parent)
{
    static const bool described = [] {
        QAccessible::installFactory(accessibleTotal);
        return true;
    }();
    Q_UNUSED(described);
}

void TotalLabel::announce()
{
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}
