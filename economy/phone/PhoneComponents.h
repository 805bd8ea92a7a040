// The phone-fragment draw: its panel, registered by name with the panel manager, and the
// address picker its skin carries.
#pragma once

void RegisterPhoneComponents();
