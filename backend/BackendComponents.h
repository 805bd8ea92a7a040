// Registers the backend client's scene components with the template loader.
#pragma once

void RegisterBackendComponents();
