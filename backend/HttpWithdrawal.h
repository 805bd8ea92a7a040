// The game's client of its own backend: the request pipeline (plain GET, keyed GET, encrypted
// POST) and every backend operation, with the start-up sequence that raises HttpOK.
#pragma once

#include "shell/base/Singleton.h"

class HttpWithdrawal : public SingletonGetMono<HttpWithdrawal> {
public:
    // Start-up answers received so far; the loading screen waits for 6.
    static inline int HttpOK = 0;
};
