// In the test programs a layout part that a screen binds and the layout lacks
// fails the running test (the client only logs it).
#include <gtest/gtest.h>

#include "ui/framework/Find.h"

namespace {

const bool kMissingPartsFail = (Tarvel::UI::SetMissingPartHandler([](const std::string& what) {
                                    ADD_FAILURE() << "layout part missing: " << what;
                                }),
                                true);

}  // namespace
