// SIGTERM (a desktop session ending), SIGINT and SIGHUP end the event loop as closing the main
// window does, so that the program shuts down in order instead of dying mid-way.
#pragma once

// Call first thing in the browser process, before anything on disk changes: from then on, to the
// end of the process, those signals are only remembered, however early they come.
void catchTerminationSignals();

// Call once an application object exists: a signal caught, before or after this call, ends its
// event loop. One that comes while the program shuts down changes nothing.
void quitOnTerminationSignals();

// The name of the termination signal that ended the event loop ("SIGTERM", ...), or empty when none came.
const char *terminationSignalName();
