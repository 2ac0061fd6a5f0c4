#pragma once
// What the serialiser provides to the layers below it, installed at start-up.
namespace Tarvel::Formatters {

// Installs the record codec the player rules encode and decode through
// (Tarvel::RecordCodec). Calling it again changes nothing.
void InstallServices();

}  // namespace Tarvel::Formatters
