// Compiled, not run: the layout table's lookup by role is done by the compiler. Built as it is,
// this file compiles; with -DLOOK_UP_A_CHOICE it asks for a row of an option array as though it
// were a control of its own, which must not compile (ctest expects that build to fail).

#include "window/Layout.h"

constexpr const layout::Control &total = layout::row(layout::Role::Total);
static_assert(total.name == u"Result");
static_assert(layout::row(layout::Role::RollButton).tab == 20);

#ifdef LOOK_UP_A_CHOICE
// Where the program would use it, at run time: the lookup is still the compiler's.
int choiceTab()
{
    const layout::Control &choice = layout::row(layout::Role::DieChoice);
    return choice.tab;
}
#endif
