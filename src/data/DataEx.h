#pragma once
// DataEx: static functions over the records, in namespace Tarvel::DataEx. They are
// grouped by the records they serve; this header gathers every group.
#include "data/DataExAssets.h"
#include "data/DataExAvatar.h"
#include "data/DataExMap.h"
#include "data/DataExRecords.h"
#include "data/DataExRows.h"
