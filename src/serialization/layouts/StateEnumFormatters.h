#pragma once
// Formatters of the enumerations of the server payloads and the player state,
// and of the lower layers' enumerations that the registry carries. Each lives
// in the formatter namespace that mirrors its enumeration's namespace. The
// application core, the map and the screens define the formatters of their own
// enumerations and fill the registry's open entries with them.
//
// The namespaces Tarvel::Formatters::Tarvel and ::Data hide the top-level names
// inside Tarvel::Formatters: code there that includes this header spells the
// top-level namespaces with a leading "::".
#include "data/records/PlayerParts.h"
#include "data/records/PlayerState.h"
#include "data/records/Property.h"
#include "data/records/ServerPayload.h"
#include "foundation/Define.h"
#include "foundation/LazyThreadSafetyMode.h"
#include "serialization/Formatter.h"

namespace Tarvel::Formatters {

class CostFormatter final : public EnumFormatter<::Cost> {};

}  // namespace Tarvel::Formatters

namespace Tarvel::Formatters::Data {

class AssetCategoryFormatter final : public EnumFormatter<::Data::AssetCategory> {};
class BannerCategoryFormatter final : public EnumFormatter<::Data::BannerCategory> {};
class BonusCategoryFormatter final : public EnumFormatter<::Data::BonusCategory> {};
class GachaCategoryFormatter final : public EnumFormatter<::Data::GachaCategory> {};
class PostTargetFormatter final : public EnumFormatter<::Data::PostTarget> {};
class TutorialCodeFormatter final : public EnumFormatter<::Data::TutorialCode> {};
class WagonStateFormatter final : public EnumFormatter<::Data::WagonState> {};

}  // namespace Tarvel::Formatters::Data

namespace Tarvel::Formatters::Tarvel {

class LazyThreadSafetyModeFormatter final : public EnumFormatter<::Tarvel::LazyThreadSafetyMode> {};
class TweenTransactionTypeFormatter final
    : public EnumFormatter<::Tarvel::Define::TweenTransactionType> {};

}  // namespace Tarvel::Formatters::Tarvel
