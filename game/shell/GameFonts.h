#pragma once

// The fonts the game names and the installed fonts that stand in for them where the assets do
// not carry the files: the language fonts of `Game::fontFile` and the system font names of
// the older layouts. The game context registers them with the framework's font resolver when
// it is created; main thread.
namespace GameFonts {

void registerAliases();

}  // namespace GameFonts
