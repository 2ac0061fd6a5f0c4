#pragma once
// Start-up wiring of the application core into the layers below it.
namespace Tarvel {

// Installs what the application core provides below it: the game-table
// loaders and asset keys the player rules use (CoreServices), the displayed
// player's names for story texts (CoreEx::SetPlayerNames) and the registry
// entries of the core's enumerations; first it installs the serialiser's
// services. Called once at start-up, before any record is read; calling it
// again changes nothing.
void InstallCoreServices();
// The part of InstallCoreServices that lets widgets find their atlases by name
// in the downloaded bundles ("{name}.prefab") before the built-in ones.
void InstallWidgetAtlases();

// The client's start: adds the core's entry points (App.EntryPoint, then
// SwitchScene.EntryPoint) to those the engine runs once when it has loaded.
void AddEntryPoints();

}  // namespace Tarvel
