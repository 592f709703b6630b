#pragma once

#include <QAccessibleWidget>

class Form1;

/// The program's window as assistive technologies see it: a frame, a top-level window with a
/// title bar, named by its title. Screen readers read a frame's name as the title bar.
class AccessibleForm : public QAccessibleWidget
{
public:
    explicit AccessibleForm(Form1 *window);

    /// Describes every Form1 made from now on as a frame; before its controls are made, so that
    /// nothing has asked for the window's description yet.
    static void install();
};
