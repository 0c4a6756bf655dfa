// ge_zerlan05allemagne: level 5, Germany, and the prologue played before
// it.
//
// The prologue: once the treasures of the second, third and fourth
// countries are found, headquarters calls, the player combines them
// (scored by the minigame's wrong combinations in this play), the three
// items leave the bar, a second call sends the agents on. Story byte 10.
//
// Calls: ge_levelkit (calls, the ring, scoring, the story byte),
// ge_gameengine, ge_game (the combine-objects minigame), ge_cellular,
// ge_inventory, ge_cursor, ge_minigamecombinerobjets (its error counter).
#pragma once

// The prologue, run by the game flow on its own before the world map.
void ge_zerlan05allemagne_prologue();
