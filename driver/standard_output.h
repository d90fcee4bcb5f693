// Whether the process was given a standard output at all.
#pragma once

// False when the process started without one: descriptor 1 closed on
// Linux, no standard output handle on Windows (a process without a console,
// as a scheduler or a service may start it). Such a caller reads no report
// and judges the run by its exit status alone.
bool standardOutputPresent();
