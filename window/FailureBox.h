#pragma once

class QString;
class QWidget;

/// The message box that stops a roll, over the window.
namespace failurebox {

/// Shows `message` in a warning box titled as `window` is, and returns once it is dismissed.
void exec(QWidget &window, const QString &message);

} // namespace failurebox
