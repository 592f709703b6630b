#include "window/TextField.h"

#include <QAccessibleWidget>
#include <QVariant>

namespace {

// Qt's own description of a line edit answers every offset with an attribute run that ends
// where it starts. Orca joins the runs to find the stretches of one language and speaks only
// what they cover: every character but the last. A field has no attributes, so one run spans
// its whole text. Qt's also loops for good when asked for the word or sentence at the end of
// the text, as Orca asks when the caret moves by a word to the end: the program hangs.
class AccessibleField : public QAccessibleWidget,
                        public QAccessibleTextInterface,
                        public QAccessibleEditableTextInterface
{
public:
    explicit AccessibleField(TextField *field)
        : QAccessibleWidget(field, QAccessible::EditableText)
    {
        addControllingSignal(QStringLiteral("textChanged(const QString&)"));
        addControllingSignal(QStringLiteral("returnPressed()"));
    }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (t == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value && !field()->text().isEmpty())
            return field()->text();
        return QAccessibleWidget::text(t);
    }

    void setText(QAccessible::Text t, const QString &text) override
    {
        if (t == QAccessible::Value)
            field()->setText(text);
        else
            QAccessibleWidget::setText(t, text);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = field()->isReadOnly();
        state.editable = !field()->isReadOnly();
        state.selectableText = true;
        return state;
    }

    // Text

    QString text(int startOffset, int endOffset) const override
    {
        const QString all = field()->text();
        startOffset = qBound(0, startOffset, int(all.size()));
        endOffset = qBound(0, endOffset, int(all.size()));
        if (startOffset >= endOffset)
            return QString();
        return all.mid(startOffset, endOffset - startOffset);
    }

    int characterCount() const override { return int(field()->text().size()); }

    int cursorPosition() const override { return field()->cursorPosition(); }

    void setCursorPosition(int position) override { field()->setCursorPosition(position); }

    int selectionCount() const override { return field()->hasSelectedText() ? 1 : 0; }

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        if (selectionIndex != 0 || !field()->hasSelectedText()) {
            *startOffset = *endOffset = 0;
            return;
        }
        *startOffset = field()->selectionStart();
        *endOffset = field()->selectionEnd();
    }

    void addSelection(int startOffset, int endOffset) override
    {
        setSelection(0, startOffset, endOffset);
    }

    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            field()->deselect();
    }

    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex == 0)
            field()->setSelection(startOffset, endOffset - startOffset);
    }

    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        if (offset < 0 || offset > characterCount()) {
            *startOffset = *endOffset = -1;
            return QString();
        }
        *startOffset = 0;
        *endOffset = characterCount();
        return QString();
    }

    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
        int *startOffset, int *endOffset) const override
    {
        return QAccessibleTextInterface::textBeforeOffset(
            resolved(offset), boundaryType, startOffset, endOffset);
    }

    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
        int *startOffset, int *endOffset) const override
    {
        return QAccessibleTextInterface::textAfterOffset(
            resolved(offset), boundaryType, startOffset, endOffset);
    }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
        int *endOffset) const override
    {
        offset = resolved(offset);
        const bool byItem = boundaryType == QAccessible::WordBoundary
            || boundaryType == QAccessible::SentenceBoundary;
        // At the end of the text, the word or sentence that ends there, as the line is.
        if (byItem && offset == characterCount() && offset > 0)
            --offset;
        return QAccessibleTextInterface::textAtOffset(offset, boundaryType, startOffset, endOffset);
    }

    QRect characterRect(int offset) const override
    {
        const QString character = text(offset, offset + 1);
        if (character.isEmpty())
            return QRect();
        // The caret's rectangle is where the field draws its text, aligned and scrolled; a
        // character lies as far from it as the text between them is wide.
        const QFontMetrics metrics(field()->font());
        const QRect caret = field()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const QString all = field()->text();
        const int x = caret.center().x() + metrics.horizontalAdvance(all.left(offset))
            - metrics.horizontalAdvance(all.left(field()->cursorPosition()));
        const QRect rect(x, caret.top(), metrics.horizontalAdvance(character), caret.height());
        return rect.translated(field()->mapToGlobal(QPoint(0, 0)));
    }

    int offsetAtPoint(const QPoint &point) const override
    {
        return field()->cursorPositionAt(field()->mapFromGlobal(point));
    }

    void scrollToSubstring(int startIndex, int endIndex) override
    {
        field()->setCursorPosition(endIndex);
        field()->setCursorPosition(startIndex);
    }

    // Editable text

    void deleteText(int startOffset, int endOffset) override
    {
        field()->setText(field()->text().remove(startOffset, endOffset - startOffset));
    }

    void insertText(int offset, const QString &text) override
    {
        field()->setText(field()->text().insert(offset, text));
    }

    void replaceText(int startOffset, int endOffset, const QString &text) override
    {
        field()->setText(field()->text().replace(startOffset, endOffset - startOffset, text));
    }

private:
    TextField *field() const { return static_cast<TextField *>(widget()); }

    // By convention -2 stands for the caret and -1 for the end of the text.
    int resolved(int offset) const
    {
        if (offset == -2)
            return cursorPosition();
        if (offset == -1)
            return characterCount();
        return offset;
    }
};

QAccessibleInterface *accessibleField(const QString &className, QObject *object)
{
    if (className == QLatin1String(TextField::staticMetaObject.className()))
        return new AccessibleField(static_cast<TextField *>(object));
    return nullptr;
}

} // namespace

// The text is set here, not by QLineEdit: setting it tells assistive technologies, which would
// then describe the field as a plain line edit, before this constructor has made it a
// TextField.
TextField::TextField(const QString &text, QWidget *parent)
    : QLineEdit(parent)
{
    static const bool described = [] {
        QAccessible::installFactory(accessibleField);
        return true;
    }();
    Q_UNUSED(described);
    setText(text);
}
