// Registers the board's components for node templates ("Config").
#pragma once

void RegisterBoardComponents();
