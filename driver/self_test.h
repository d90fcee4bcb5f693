// The whole run of the tool, from reading the configuration to the wait
// for Enter; returns the exit status.
#pragma once

int runSelfTest();
