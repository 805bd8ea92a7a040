// Makes the economy's scene components known to node templates, so that the start scene can
// carry them: "WithdrawalData".
#pragma once

void RegisterEconomyComponents();
