#pragma once
// What the program sets on the application object before its first window.

namespace marvane {

// The application's name "MERKON", and no display name: the platform would append a
// display name to every caption ("Graph setup — Marvane"), while each caption must read
// exactly as the program gives it.
void ConfigureApplication();

}  // namespace marvane
