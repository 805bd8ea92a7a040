// Makes the shell's base components known to node templates, so that the start scene can
// carry them: "ThreadManager".
#pragma once

void RegisterShellBaseComponents();
