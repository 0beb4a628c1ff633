#pragma once

// Makes the game's scenes known to the framework's scene registry under their names ("game":
// a new run of the game scene; "record" and "collection": the record scene on its records or
// its collection tab), so the host's --scene NAME and the first-scene choice of the
// application delegate can start them. Safe to call more than once. Main thread.
void registerGameScenes();
