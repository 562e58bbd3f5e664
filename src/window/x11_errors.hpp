// Xlib's errors in the window's X connections, as SDL leaves them.
#pragma once

namespace dk::window {

// SDL wakes its own event wait by sending an X event to the window over a second
// connection. When the window is destroyed just after, a busy X server may take
// the destroy first and answer the late event with BadWindow, and Xlib's default
// handler ends the program with exit code 1. Installs a handler that lets that
// one error go and hands every other to the handler before it (Xlib's default).
// Call before SDL's video starts: SDL keeps the handler it finds and puts it back
// when its video ends, just before it closes that second connection, where the
// error is read. Does nothing where there is no Xlib.
void ForgiveLateWakeUps();

}  // namespace dk::window
