#pragma once

class QString;
class QWidget;

/// The message box that stops a roll, over the window.
namespace failurebox {

/// Shows `message` in a warning box titled as `window` is, and returns once it is dismissed.
/// `ownTitleBar`: the window draws its own title bar, and the box takes one too.
void exec(QWidget &window, const QString &message, bool ownTitleBar);

} // namespace failurebox
