// SIGTERM (a desktop session ending), SIGINT and SIGHUP end the event loop as closing the main
// window does, so that the program shuts down in order instead of dying mid-way.
#pragma once

// Call once the application object exists. From then on, to the end of the process, those signals
// only ask the event loop to end: one that comes while the program shuts down changes nothing.
void quitOnTerminationSignals();
