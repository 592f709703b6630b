#pragma once

/// Ends the process with `status` once the sound device has been let go (a cue still closing
/// gets two seconds at most), with the output written out, and without taking down anything
/// else: no destructor, no exit handler, none of the toolkit's window-system teardown, which can
/// crash or hang on a connection that is being closed. Call it when the event loop has returned
/// and the window is closed: the process holds nothing the system does not free at its end.
[[noreturn]] void endProcess(int status);
