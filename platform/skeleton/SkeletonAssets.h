#pragma once
// Atlases and skeleton data as engine assets.
//
// An "atlas" entry (the atlas layout JSON, see Atlas.h) decodes to an
// AtlasAsset whose pages are the texture entries of the same source named by
// the layout. A "bytes" entry holding skeleton JSON (see SkeletonData.h) decodes to
// SkeletonData; its regions come from the atlases listed in its "atlases"
// member, by entry name in the same source (by default the atlas named as the
// skeleton entry itself).
namespace platform::skeleton {

// Registers both decoders (again is harmless).
void RegisterAssetTypes();

}  // namespace platform::skeleton
