#include "backend/BackendState.h"

#include "backend/HttpWithdrawal.h"

void ResetBackendState() {
    // What the backend told an earlier game of this process is not this run's.
    HttpWithdrawal::HttpOK = 0;
}
