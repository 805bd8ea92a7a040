// Kept for the sign-in feature; it holds nothing yet.
#pragma once

#include "platform/core/Component.h"

class SignInData : public zp::Component {};
