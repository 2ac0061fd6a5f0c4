#pragma once
// Makes the farm map usable by templates: names the engine layer "Map" (the
// first unnamed layer from 8 on, unless a layer already has that name; the
// same for "Snapshot") and registers the map's components by name: "Map",
// "Area", "Piece", "MapSprite" (the drag sprite), the map objects, the walkers ("Player", "Hero"),
// "Transport", "TransportController", "Gateway" and "Snapshot", and what the
// templates are made of besides (colliders, skeletons, "ParticleSystem"). Call
// once at start-up (again is harmless) before map templates are instantiated.
namespace Tarvel::Map {

void RegisterComponents();

// Installs what the map provides below it: the registry entries of the map's
// enumerations; first it installs the application core's services
// (InstallCoreServices). Called once at start-up, before any record is read;
// calling it again changes nothing.
void InstallServices();

}  // namespace Tarvel::Map
