/*
 * Registers ThreadManager for node templates by name alone, with no field loader.
 */
#include "shell/base/ShellBaseComponents.h"

#include "shell/base/ThreadManager.h"

#include "platform/core/Template.h"

void RegisterShellBaseComponents() {
    zp::ComponentRegistry::Global().Register<ThreadManager>("ThreadManager");
}
