#pragma once
// The reactive layer reports escaped errors through the process-wide error sink
// of the base layer (platform/base/ErrorSink.h).
#include "platform/base/ErrorSink.h"

namespace platform::rx {

using platform::DescribeException;
using platform::ErrorSink;
using platform::ReportError;
using platform::ReportException;
using platform::RunGuarded;
using platform::SetErrorSink;

}  // namespace platform::rx
