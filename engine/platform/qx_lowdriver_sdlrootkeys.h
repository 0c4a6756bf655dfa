// The keys an installed keyboard takes from the whole X desktop: the Super
// keys and Alt+Tab, grabbed on the root window so that, typed into any
// window, they come to the program, whose window system layer drops them
// (they belong to no window of its own): they do nothing. The program's own
// window takes them too while it has the focus (its keyboard grab).
#pragma once

struct _XDisplay;

// Grabs the keys on the display's root window. The X server refuses a key
// that another client (as a rule the window manager) grabbed first: that
// key stays with it, and the first refusal of the process is said through
// say, naming the keys refused.
void qx_rootkeys_take(_XDisplay* display, void (*say)(const char* text));

// Gives back what qx_rootkeys_take grabbed, and the keyboard when it is
// held (the server also drops the grabs of a client whose connection ends).
void qx_rootkeys_give(_XDisplay* display);

// An event of the X connection (an XEvent). A grab of a key on the root
// window holds the keyboard only until that key is released: another key
// pressed meanwhile (the second Super key, or the one a key sender adds)
// would see its release go to the focused window. So a taken key pressed
// holds the whole keyboard, on the root window, until every key pressed
// since is up; those keys do nothing anywhere.
void qx_rootkeys_event(_XDisplay* display, const void* event);
